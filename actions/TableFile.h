// The table file "Hotkey.tbl" and the task code file "Taskcode.bin" in the
// program folder, and the process-wide references to the one table block.
// File names here are UTF-8 (platform/FilePaths.h).
#pragma once

#include "platform/ProgramPlace.h"
#include "platform/Seam.h"
#include "table/HotkeyTable.h"

#include <windows.h>

#include <string>

extern HotkeyTable* Table;       // the block, owned by the main window
extern TableHeader* Header;      // its header
extern HotkeySlot* Slots;        // its first slot
extern PathRecord* Paths;        // its first path record

// Points Header, Slots and Paths into a block (or at nothing).
void SetTableReferences(HotkeyTable* table);

extern bool TableSaved;

extern const char* const TableFileName;        // "Hotkey.tbl"
extern const char* const TableBackupFileName;  // "Hotkey.tbl.bak"
extern const char* const TableTempFileName;    // "Hotkey.tbl.tmp"
extern const char* const TaskCodeFileName;     // "Taskcode.bin"

// What the load found that the user is told once the main window is up.
enum class TableLoadNotice {
    None,
    Unreadable,       // the file exists but could not be opened or read
    Repaired,         // damaged or rejected; the original is the backup
    BackupFailed,     // damaged or rejected, and the backup could not be made
    FirstStart,       // there was no table yet: the program's first start here
};
extern TableLoadNotice LoadNotice;

// Where a repair moved the backup of an earlier damage ("" when there was
// none), so that a second damage never loses the first original.
extern std::string EarlierBackupName;

// The system's reason why this run never replaces the table file (it could
// not be read, or a damaged one could not be kept as the backup); 0 while
// the run may write it.
extern DWORD TableFileLeftAlone;

// Reads "Hotkey.tbl" from the current directory into a zeroed table.
// 1 when the file was read, 0 when it was empty, missing, unreadable or
// rejected. A rejected or repaired file is first copied byte for byte to the
// backup, an earlier backup moved aside first. Sets LoadNotice,
// TableFileLeftAlone and EarlierBackupName.
int LoadHotkeyTable(HotkeyTable& table);

struct TableSaveResult {
    bool Written = false;
    DWORD Error = 0;   // the system's reason when not written
    // Not tried: this run leaves the file alone (Error is then the reason
    // from the load, which may no longer hold).
    bool LeftAlone = false;
};

// Writes the table to ProgramFolder + "Hotkey.tbl" through a temporary file
// that replaces it in one step; the key source is not told. A checkpoint
// during the run uses it alone.
TableSaveResult WriteTableFile(const HotkeyTable& table);

// The end-of-run save: writes the table and, when the file could be
// created, tells the key source the hotkeys go.
TableSaveResult SaveHotkeyTable(const HotkeyTable& table);

// The end-of-run save, once per run; written (with nothing to do) when
// there is no table or it was saved before.
TableSaveResult SaveTableOnce();

// Whether the table differs from what the file held when it was loaded or
// last written (the window handles of the run do not count).
bool TableDiffersFromFile(const HotkeyTable& table);

// The full name of the table file, as the save writes it.
std::string TableFilePath();

// Reads "Taskcode.bin" (1 to 200 bytes) from the program folder and, when it
// could, starts the key source listener. 1 when the listener was started.
int ReadTaskCode();

// The file operations of a save, so that a test can make any one of them fail.
class TableFileSystem {
public:
    virtual ~TableFileSystem() = default;
    virtual HANDLE Create(const std::string& name);
    virtual bool Write(HANDLE file, const void* data, DWORD size);
    virtual bool Flush(HANDLE file);
    virtual bool Close(HANDLE file);
    virtual bool Replace(const std::string& from, const std::string& to);
    virtual bool Remove(const std::string& name);
};

extern Seam<TableFileSystem*> SaveFileSystem;
