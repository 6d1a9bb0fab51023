/*
 * Does the file work of the table commands on Linux through POSIX calls, gathered into one
 * TableTextFiles. Reading, writing and saving each return "" on success and otherwise a reason in
 * words. Text and table are both written through ReplaceWhole; SaveTable first encodes the table
 * and refuses a read-only target. ProgramRuns searches /proc for a process that maps the
 * Hotkey.exe next to the table.
 */
#include "tabletool/TableFileAccess.h"

#include "table/TableCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string FolderOf(const std::string& path)
{
    // The slash stays on the result, so a file name can be appended directly: "a/b.tbl" gives
    // "a/", and a bare name gives "./".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool MapsFile(const std::string& mapsPath, const std::string& file)
{
    std::ifstream maps(mapsPath);
    std::string line;
    while (std::getline(maps, line)) {
        // The path stands last on a maps line, so only the line's end is compared. A maps file
        // that cannot be opened yields no lines and counts as not mapping the program.
        if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
            return true;
    }
    return false;
}

// Wine maps a running program's executable into its process: a Hotkey.exe
// beside the table that some process maps is running from that folder.
bool ProgramRuns(const std::string& tablePath)
{
    // The kernel lists resolved paths, so links and relative parts are resolved before comparing.
    // With no Hotkey.exe beside the table the path is empty and nothing can be running from there.
    const std::string program = RealPath(FolderOf(tablePath) + "Hotkey.exe");
    if (program.empty())
        return false;
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // The space in front makes the whole path match: "/x/Hotkey.exe" must not be found at the
        // end of "/home/x/Hotkey.exe".
        if (MapsFile(std::string("/proc/") + entry->d_name + "/maps", " " + program)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so each round goes on from done. A call
        // interrupted by a signal is simply repeated.
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Why a file cannot be made or opened, in words: a missing folder is said
// as such, not as the system's bare "No such file or directory".
std::string Reason(const std::string& path, int error)
{
    if (IsFolder(path))
        return "it is a folder";
    // ENOENT covers both a missing file and a missing folder, so the folder is tested first and
    // named if it is the one missing.
    if (error == ENOENT && !IsFolder(FolderOf(path)))
        return "the folder " + FolderOf(path) + " does not exist";
    if (error == ENOENT)
        return "it does not exist";
    return std::strerror(error);
}

std::string ReadWhole(const std::string& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return Reason(path, errno);
    // Opening a folder with O_RDONLY succeeds on Linux, so the test is still needed after a good
    // open.
    if (IsFolder(path)) {
        close(fd);
        return "it is a folder";
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Kept before close, which may overwrite errno.
            const int error = errno;
            close(fd);
            return std::strerror(error);
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    close(fd);
    return "";
}

// A temporary file beside the target, flushed, then renamed over it in one
// step: a failure leaves the target as it was.
std::string ReplaceWhole(const std::string& path, const std::string& tempPath, const char* data, size_t size)
{
    if (IsFolder(path))
        return "it is a folder";
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return Reason(path, errno);
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    // Taken before close, so that the reason for a failed write or flush is not overwritten.
    const int writeError = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tempPath.c_str(), path.c_str()) == 0)
        return "";
    // If ok still holds, the rename failed and errno has its reason. The text is made before
    // unlink can change errno.
    const std::string reason = std::strerror(ok ? errno : writeError);
    unlink(tempPath.c_str());
    return reason;
}

std::string WriteText(const std::string& path, const std::string& text)
{
    return ReplaceWhole(path, path + ".tmp", text.data(), text.size());
}

// As the program saves; a read-only table stays as it is.
std::string SaveTable(const std::string& tablePath, const HotkeyTable& table)
{
    struct stat existing {};
    // rename asks for write permission on the folder, not on the file it replaces, so without this
    // test a read-only table would be replaced all the same.
    if (stat(tablePath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) == 0)
        return "it is read-only";
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    return ReplaceWhole(tablePath, FolderOf(tablePath) + "Hotkey.tbl.tmp", reinterpret_cast<const char*>(bytes.data()),
                        bytes.size());
}

} // namespace

TableTextFiles RealTableTextFiles()
{
    return TableTextFiles{ReadWhole, WriteText, ProgramRuns, SaveTable, Windows1252CodePage()};
}

std::vector<std::string> ToolArguments(int argc, char** argv)
{
    // Needs argc of at least 1; with exactly 1 the range is empty and there are no arguments.
    return std::vector<std::string>(argv + 1, argv + argc);
}

void WriteToolOutput(const std::string& text, bool err)
{
    FILE* stream = err ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
