// The seam toward the key source outside the program: the four hooks that
// announce which slots are armed, and the listener thread that relays 2-byte
// slot records read from a handle as slot events.
#pragma once

#include "platform/Seam.h"
#include "table/HotkeyTable.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

bool RegisterNormalHotkey(const HotkeySlot& slot, int slotIndex);
bool RegisterFnHotkey(const HotkeySlot& slot, int slotIndex);
bool UnregisterNormalHotkey(int slotIndex);
bool UnregisterFnHotkey(int fnPosition);  // slot index minus 95
// The hook pair of the slot's kind, by its index.
bool ArmSlot(const HotkeySlot& slot, int slotIndex);
bool DisarmSlot(int slotIndex);

// Sees every hook call (name and index) before it runs; empty in the program.
extern CallSeam<void(const std::string& hook, int index)> KeySourceHookSpy;
// When set and true for a slot, RegisterFnHotkey reports failure, as a key
// source does for an Fn key it keeps for itself; empty in the program.
extern CallSeam<bool(const HotkeySlot& slot, int slotIndex)> RegisterFnHotkeyRefusal;

// Listener state, process-wide.
extern HANDLE KeySourceEvent;
extern HANDLE KeySourceHandle;
extern volatile LONG KeySourceStop;
extern DWORD KeySourceListenerThreadId;
// The main window the listener posts to.
extern std::atomic<HWND> KeySourceTargetWindow;

constexpr int KeySourceBufferSize = 200;

// Ends when its event cannot be waited on.
DWORD WINAPI KeySourceListener(LPVOID event);

// True once the key source process that the block names has ended; it is
// then forgotten. False while it runs, when none is named, and when the
// system will not let the program look (a key source of a higher integrity
// level is not ended for that).
bool KeySourceProcessEnded();
// The process id that KeySourceProcessEnded last found ended and took out
// of the block (the key source itself takes it out when asked to end).
DWORD KeySourceFoundEnded();

enum class ProcessLook { Running, Gone, Unknown };
// Opens a process to wait on it and read its file name; a seam, so a test
// can be refused as Windows refuses a process running as administrator.
extern CallSeam<HANDLE(DWORD processId)> OpenKeySourceProcess;
// A process id that names no process, or one that is no key source any more
// (the id was used again), is Gone; Unknown when it cannot be opened.
// `opened` receives the open handle of a running key source, when asked for.
ProcessLook LookAtKeySourceProcess(DWORD processId, HANDLE* opened = nullptr);
// Running as administrator, the program lets the slot events of a key
// source running without reach its main window (the system drops messages
// from a lower integrity level otherwise). Not otherwise: a program that is
// not elevated needs no such door.
void LetSlotEventsThrough(HWND mainWindow);
bool RunsElevated();

// Posts one slot event per whole 2-byte record; a trailing odd byte is dropped.
void PostKeySourceRecords(HWND window, const unsigned char* records, DWORD byteCount);
