/*
 * Backs the table tool's file operations with POSIX calls and hands them out as one TableTextFiles
 * value. The running check looks through /proc for a process that maps the Hotkey.exe beside the
 * table. The save encodes the table, writes it to a temporary file and renames that over the old
 * one, returning an empty string for success or the reason as text.
 */
#include "tools/HotkeyTable/TableFileAccess.h"
#include "tools/HotkeyTable/WholeFile.h"

#include "table/TableCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::string FolderOf(const std::string& path)
{
    // The slash stays in the result so a file name can be appended directly: "a/Hotkey.tbl" gives
    // "a/", and a bare "Hotkey.tbl" gives "./".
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
        // Compares only the end of the line, since the path comes last in a maps line, after the
        // addresses and other fields.
        if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
            return true;
    }
    return false;
}

// Wine maps a running program's executable into its process: a Hotkey.exe
// beside the table that some process maps is running from that folder.
bool ProgramRuns(const std::string& tablePath)
{
    // The maps files list resolved absolute paths, so links and relative parts must go first; an
    // empty result means there is no such Hotkey.exe to run.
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
        // The leading space pins the start of the path: " /t/Hotkey.exe" does not match a line
        // ending in "/old/t/Hotkey.exe".
        if (MapsFile(std::string("/proc/") + entry->d_name + "/maps", " " + program)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so each round continues from what is done; an
        // interrupted call is simply repeated.
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// As the program saves: a temporary file beside the table, flushed, then
// renamed over it in one step; a read-only table stays as it is.
std::string SaveTable(const std::string& tablePath, const HotkeyTable& table)
{
    struct stat existing {};
    // Checked by hand because rename needs write permission on the folder, not on the file it
    // replaces.
    if (stat(tablePath.c_str(), &existing) == 0 && (existing.st_mode & S_IWUSR) == 0)
        return "it is read-only";
    const std::string tempPath = FolderOf(tablePath) + "Hotkey.tbl.tmp";
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Kept before close and unlink, which can both change errno.
    const int writeError = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tempPath.c_str(), tablePath.c_str()) == 0)
        return "";
    const std::string reason = std::strerror(ok ? errno : writeError);
    unlink(tempPath.c_str());
    return reason;
}

} // namespace

TableTextFiles RealTableTextFiles()
{
    return TableTextFiles{ReadWhole, WriteWhole, ProgramRuns, SaveTable};
}
