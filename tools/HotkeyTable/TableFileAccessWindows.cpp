#include "tools/HotkeyTable/TableFileAccess.h"
#include "tools/HotkeyTable/WholeFile.h"

#include "actions/TableFile.h"
#include "app/Startup.h"
#include "table/TableCodec.h"

#include <windows.h>


namespace {

// The program holds its single-instance mutex for as long as it runs.
bool ProgramRuns(const std::string&)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, SingleInstanceMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The program's save says nothing when it fails, so the file is read back.
std::string SaveTable(const std::string& tablePath, const HotkeyTable& table)
{
    ProgramFolder = FolderOf(tablePath);
    SaveHotkeyTable(table);
    const std::vector<uint8_t> expected = EncodeHotkeyTable(table);
    std::string written;
    if (!ReadWhole(tablePath, written) || written != std::string(expected.begin(), expected.end()))
        return "the file or its folder cannot be written (is it read-only?)";
    return "";
}

} // namespace

TableTextFiles RealTableTextFiles()
{
    return TableTextFiles{ReadWhole, WriteWhole, ProgramRuns, SaveTable};
}
