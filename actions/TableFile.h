// The table file "Hotkey.tbl" and the task code file "Taskcode.bin" in the
// program folder, and the process-wide references to the one table block.
#pragma once

#include "platform/ProgramPlace.h"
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

// Reads "Hotkey.tbl" from the current directory into a zeroed table.
// 1 when the file was read, 0 when it was empty, missing or rejected. A
// rejected or repaired file is first copied byte for byte to the backup.
int LoadHotkeyTable(HotkeyTable& table);

// Writes the table to ProgramFolder + "Hotkey.tbl" through a temporary file
// that replaces it in one step, and tells the key source the hotkeys go.
void SaveHotkeyTable(const HotkeyTable& table);

// The only way the table is written: once per run.
void SaveTableOnce();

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

extern TableFileSystem* SaveFileSystem;
