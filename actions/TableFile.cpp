#include "actions/TableFile.h"

#include "actions/KeySource.h"
#include "platform/ProgramPlace.h"
#include "table/TableCodec.h"

#include <cstring>
#include <vector>

HotkeyTable* Table = nullptr;
TableHeader* Header = nullptr;
HotkeySlot* Slots = nullptr;
PathRecord* Paths = nullptr;

bool TableSaved = false;

const char* const TableFileName = "Hotkey.tbl";
const char* const TableBackupFileName = "Hotkey.tbl.bak";
const char* const TableTempFileName = "Hotkey.tbl.tmp";
const char* const TaskCodeFileName = "Taskcode.bin";

namespace {

TableFileSystem RealFileSystem;

// The largest file that says anything: every normal slot and 100 texts.
constexpr DWORD MeaningfulTableFileSize = 16 + 16 * MaxNormalCount + 80 + FileTextSize * PathRecordCount;

HANDLE OpenTableFileForLoad()
{
    HANDLE file = CreateFileA(TableFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    // A read-only table is still the user's table.
    return CreateFileA(TableFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::vector<uint8_t> ReadMeaningfulBytes(HANDLE file)
{
    std::vector<uint8_t> bytes(MeaningfulTableFileSize);
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (total == bytes.size() || !ReadFile(file, bytes.data() + total, DWORD(bytes.size()) - total, &got, nullptr) ||
            got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return bytes;
}

void UnregisterWrittenHotkeys(const HotkeyTable& table)
{
    for (int j = 0; j < NormalSlotCount; ++j)
        if (table.Slots[j].Modifier != 0)
            DisarmSlot(j);
    for (int k = 0; k < FnSlotCount; ++k)
        if (table.Slots[FirstFnSlot + k].Enabled != 0)
            DisarmSlot(FirstFnSlot + k);
}

bool WriteAndReplace(TableFileSystem& fs, HANDLE temp, const std::vector<uint8_t>& bytes, const std::string& tempName,
                     const std::string& finalName)
{
    bool ok = fs.Write(temp, bytes.data(), DWORD(bytes.size())) && fs.Flush(temp);
    ok = fs.Close(temp) && ok;
    return ok && fs.Replace(tempName, finalName);
}

}  // namespace

TableFileSystem* SaveFileSystem = &RealFileSystem;

void SetTableReferences(HotkeyTable* table)
{
    Table = table;
    Header = table ? &table->Header : nullptr;
    Slots = table ? table->Slots : nullptr;
    Paths = table ? table->Paths : nullptr;
}

HANDLE TableFileSystem::Create(const std::string& name)
{
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool TableFileSystem::Write(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool TableFileSystem::Flush(HANDLE file)
{
    return FlushFileBuffers(file) != 0;
}

bool TableFileSystem::Close(HANDLE file)
{
    return CloseHandle(file) != 0;
}

bool TableFileSystem::Replace(const std::string& from, const std::string& to)
{
    // A table the user marked read-only stays as it is (not every file
    // system refuses the replace by itself).
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool TableFileSystem::Remove(const std::string& name)
{
    return DeleteFileA(name.c_str()) != 0;
}

int LoadHotkeyTable(HotkeyTable& table)
{
    HANDLE file = OpenTableFileForLoad();
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const std::vector<uint8_t> bytes = ReadMeaningfulBytes(file);
    CloseHandle(file);
    const TableLoadOutcome outcome = DecodeHotkeyTable(bytes.data(), bytes.size(), table);
    if (outcome == TableLoadOutcome::Rejected || outcome == TableLoadOutcome::Repaired)
        CopyFileA(TableFileName, TableBackupFileName, FALSE);
    return (outcome == TableLoadOutcome::Clean || outcome == TableLoadOutcome::Repaired) ? 1 : 0;
}

void SaveHotkeyTable(const HotkeyTable& table)
{
    TableFileSystem& fs = *SaveFileSystem;
    const std::string finalName = ProgramFolder + TableFileName;
    const std::string tempName = ProgramFolder + TableTempFileName;
    HANDLE temp = fs.Create(tempName);
    if (temp == INVALID_HANDLE_VALUE)
        return;
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    UnregisterWrittenHotkeys(table);
    if (!WriteAndReplace(fs, temp, bytes, tempName, finalName))
        fs.Remove(tempName);
}

void SaveTableOnce()
{
    if (TableSaved || !Table)
        return;
    SaveHotkeyTable(*Table);
    TableSaved = true;
}

int ReadTaskCode()
{
    ProgramFolder = ModulePath;
    const size_t room = sizeof ModulePath - 1 - std::strlen(ModulePath);
    // A folder too long to name the file leaves the listener unstarted.
    if (std::strlen(TaskCodeFileName) > room)
        return 0;
    std::strcat(ModulePath, TaskCodeFileName);
    HANDLE file = CreateFileA(ModulePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    unsigned char buffer[KeySourceBufferSize];
    const DWORD size = GetFileSize(file, nullptr);
    DWORD got = 0;
    // Only a file that fits the buffer whole counts.
    const bool read = size != 0 && size != INVALID_FILE_SIZE && size <= sizeof buffer &&
                      ReadFile(file, buffer, size, &got, nullptr) && got == size;
    CloseHandle(file);
    if (!read)
        return 0;
    KeySourceEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, KeySourceListener, KeySourceEvent, 0, &KeySourceListenerThreadId);
    if (thread)
        CloseHandle(thread);
    return 1;
}
