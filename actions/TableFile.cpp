#include "actions/TableFile.h"

#include "actions/KeySource.h"
#include "platform/FilePaths.h"
#include "platform/ProgramPlace.h"
#include "table/TableCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

HotkeyTable* Table = nullptr;
TableHeader* Header = nullptr;
HotkeySlot* Slots = nullptr;
PathRecord* Paths = nullptr;

bool TableSaved = false;
TableLoadNotice LoadNotice = TableLoadNotice::None;
DWORD TableFileLeftAlone = 0;
std::string EarlierBackupName;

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

// False when a read fails: the bytes then say nothing about the table.
bool ReadMeaningfulBytes(HANDLE file, std::vector<uint8_t>& bytes)
{
    bytes.resize(MeaningfulTableFileSize);
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (total == bytes.size())
            break;
        if (!ReadFile(file, bytes.data() + total, DWORD(bytes.size()) - total, &got, nullptr))
            return false;
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return true;
}

// What the file held when loaded or last written, as the codec writes it.
std::vector<uint8_t> HeldFileBytes;

void NoteFileHolds(std::vector<uint8_t> bytes)
{
    HeldFileBytes = std::move(bytes);
}

// The header's window fields belong to the run, not to the user's table.
bool SameStoredTable(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    constexpr size_t RunFieldsBegin = 4;
    constexpr size_t RunFieldsEnd = 16;
    if (a.size() != b.size() || a.size() < RunFieldsEnd)
        return a == b;
    return std::equal(a.begin(), a.begin() + RunFieldsBegin, b.begin()) &&
           std::equal(a.begin() + RunFieldsEnd, a.end(), b.begin() + RunFieldsEnd);
}

// A failure always carries a reason, also from a stand-in that sets none.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

void LeaveFileAlone(DWORD reason, TableLoadNotice notice)
{
    TableFileLeftAlone = reason ? reason : ERROR_READ_FAULT;
    LoadNotice = notice;
}

// An earlier backup is the first original of an earlier damage: it moves
// aside under a name that sorts by the time it was made,
// "Hotkey.tbl.YYYYMMDD-HHMMSS.bak", before the new backup takes its place.
// "" when there was none; false when it could not be moved.
bool KeepEarlierBackup(std::string& keptName)
{
    keptName.clear();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Nothing to keep; a folder in the backup's place is no backup, and the
    // copy over it then fails.
    if (!GetFileAttributesExA(TableBackupFileName, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    FILETIME local{};
    SYSTEMTIME time{};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &time);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", unsigned(time.wYear), unsigned(time.wMonth),
                  unsigned(time.wDay), unsigned(time.wHour), unsigned(time.wMinute), unsigned(time.wSecond));
    // A second one of the same second takes a letter, which sorts after it.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::string name = std::string(TableFileName) + "." + stamp;
        if (letter != 'a')
            name += letter;
        name += ".bak";
        if (MoveFileExA(TableBackupFileName, name.c_str(), 0)) {
            keptName = name;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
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

DWORD WriteAndReplace(TableFileSystem& fs, HANDLE temp, const std::vector<uint8_t>& bytes, const std::string& tempName,
                      const std::string& finalName)
{
    DWORD error = 0;
    if (!fs.Write(temp, bytes.data(), DWORD(bytes.size())) || !fs.Flush(temp))
        error = LastErrorOr(ERROR_WRITE_FAULT);
    if (!fs.Close(temp) && !error)
        error = LastErrorOr(ERROR_WRITE_FAULT);
    if (!error && !fs.Replace(tempName, finalName))
        error = LastErrorOr(ERROR_WRITE_FAULT);
    return error;
}

// The table file written through its temporary file; `created` tells
// whether the temporary file could be made at all.
TableSaveResult WriteThroughTemporary(const HotkeyTable& table, bool& created)
{
    created = false;
    if (TableFileLeftAlone)
        return TableSaveResult{false, TableFileLeftAlone, true};
    TableFileSystem& fs = *SaveFileSystem.Get();
    const std::string finalName = ProgramFolder + TableFileName;
    const std::string tempName = ProgramFolder + TableTempFileName;
    HANDLE temp = fs.Create(tempName);
    if (temp == INVALID_HANDLE_VALUE)
        return TableSaveResult{false, LastErrorOr(ERROR_CANNOT_MAKE)};
    created = true;
    std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    const DWORD error = WriteAndReplace(fs, temp, bytes, tempName, finalName);
    if (error) {
        fs.Remove(tempName);
        return TableSaveResult{false, error};
    }
    NoteFileHolds(std::move(bytes));
    return TableSaveResult{true, 0};
}

}  // namespace

Seam<TableFileSystem*> SaveFileSystem{&RealFileSystem};

void SetTableReferences(HotkeyTable* table)
{
    Table = table;
    Header = table ? &table->Header : nullptr;
    Slots = table ? table->Slots : nullptr;
    Paths = table ? table->Paths : nullptr;
}

HANDLE TableFileSystem::Create(const std::string& name)
{
    return CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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
    const DWORD attributes = GetFileAttributesW(WidePath(to).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags) != 0;
}

bool TableFileSystem::Remove(const std::string& name)
{
    return DeleteFileW(WidePath(name).c_str()) != 0;
}

int LoadHotkeyTable(HotkeyTable& table)
{
    LoadNotice = TableLoadNotice::None;
    TableFileLeftAlone = 0;
    EarlierBackupName.clear();
    NoteFileHolds(EncodeHotkeyTable(table));
    const bool noTableYet =
        GetFileAttributesA(TableFileName) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    if (noTableYet)
        LoadNotice = TableLoadNotice::FirstStart;
    HANDLE file = OpenTableFileForLoad();
    if (file == INVALID_HANDLE_VALUE) {
        // A file that exists but cannot be opened is still the user's.
        const DWORD reason = GetLastError();
        if (GetFileAttributesA(TableFileName) != INVALID_FILE_ATTRIBUTES)
            LeaveFileAlone(reason, TableLoadNotice::Unreadable);
        return 0;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadMeaningfulBytes(file, bytes);
    const DWORD readError = GetLastError();
    CloseHandle(file);
    if (!read) {
        LeaveFileAlone(readError, TableLoadNotice::Unreadable);
        return 0;
    }
    const TableLoadOutcome outcome = DecodeHotkeyTable(bytes.data(), bytes.size(), table);
    if (outcome == TableLoadOutcome::Rejected || outcome == TableLoadOutcome::Repaired) {
        if (KeepEarlierBackup(EarlierBackupName) && CopyFileA(TableFileName, TableBackupFileName, TRUE))
            LoadNotice = TableLoadNotice::Repaired;
        else
            LeaveFileAlone(GetLastError(), TableLoadNotice::BackupFailed);
    }
    NoteFileHolds(EncodeHotkeyTable(table));
    return (outcome == TableLoadOutcome::Clean || outcome == TableLoadOutcome::Repaired) ? 1 : 0;
}

TableSaveResult WriteTableFile(const HotkeyTable& table)
{
    bool created = false;
    return WriteThroughTemporary(table, created);
}

TableSaveResult SaveHotkeyTable(const HotkeyTable& table)
{
    bool created = false;
    const TableSaveResult result = WriteThroughTemporary(table, created);
    if (created)
        UnregisterWrittenHotkeys(table);
    return result;
}

TableSaveResult SaveTableOnce()
{
    if (TableSaved || !Table)
        return TableSaveResult{true, 0};
    const TableSaveResult result = SaveHotkeyTable(*Table);
    TableSaved = true;
    return result;
}

bool TableDiffersFromFile(const HotkeyTable& table)
{
    return !SameStoredTable(EncodeHotkeyTable(table), HeldFileBytes);
}

std::string TableFilePath()
{
    return ProgramFolder + TableFileName;
}

int ReadTaskCode()
{
    ProgramFolder = ModulePath;
    const size_t room = sizeof ModulePath - 1 - std::strlen(ModulePath);
    // A folder too long to name the file leaves the listener unstarted.
    if (std::strlen(TaskCodeFileName) > room)
        return 0;
    std::strcat(ModulePath, TaskCodeFileName);
    HANDLE file = CreateFileW(WidePath(ModulePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    // Without its event the listener would never wait.
    if (!KeySourceEvent)
        return 0;
    HANDLE thread = CreateThread(nullptr, 0, KeySourceListener, KeySourceEvent, 0, &KeySourceListenerThreadId);
    if (thread)
        CloseHandle(thread);
    return 1;
}
