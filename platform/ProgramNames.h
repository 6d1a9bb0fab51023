// The names that Hotkey.exe, its key source HotkeyKeys.exe, the table tool
// and the programs that test and measure them must agree on. Each is spelt
// here once; a stored file or another build may rely on every one of them.
#pragma once

// Hotkey.exe: one instance per session, found by its main window.
constexpr const char* SingleInstanceMutexName = "VexaHotkeyMutex";
constexpr const char* MainWindowClassName = "THotkeyForm";
constexpr const char* MainWindowCaption = "HotkeyForm";

// The key source: its file beside Hotkey.exe, its one instance per session,
// its hidden window and the block of armed slots the main window publishes.
constexpr const char* KeySourceFileName = "HotkeyKeys.exe";
constexpr const char* KeySourceInstanceMutexName = "Local\\HotkeyKeysInstance";
constexpr const char* KeySourceWindowClassName = "THotkeyKeysWindow";
constexpr const char* KeySourceBlockBaseName = "Local\\HotkeyKeySourceSlots";

// The messages the key source's window takes from other processes, all in
// one list so that no two share a number. WM_APP is 0x8000.
enum KeySourceWindowMessage : unsigned {
    // From a second HotkeyKeys.exe started by a test: the running one loses
    // its hook unnoticed, or acts as on a desktop switch.
    KeySourceDropHookMessage = 0x8000 + 1,
    KeySourceDesktopSwitchedMessage = 0x8000 + 2,
    // From the benchmark: wParam 0 starts timing the hook afresh, 1 returns
    // the number of hook calls timed, 2 the time of call lParam in nanoseconds.
    HookTimesMessage = 0x8000 + 3,
    // The key source's own: the program it serves has ended.
    KeySourceProgramEndedMessage = 0x8000 + 4,
    // The key source's own: send the masking key after the hook returned.
    KeySourceSendMaskKeyMessage = 0x8000 + 5,
    // From Hotkey.exe as its main window (wParam) goes.
    KeySourceProgramEndsMessage = 0x8000 + 6,
    // From the tests: how many times the attached key source woke for
    // nothing but to keep its hook alive.
    KeySourceIdleWakesMessage = 0x8000 + 7,
    // From Hotkey.exe: the armed slots in the block changed.
    KeySourceSlotsChangedMessage = 0x8000 + 8,
    // From the tests: how many times the key source put its hook in.
    KeySourceHookInstallsMessage = 0x8000 + 9,
    // The key source's own: the stand-in was tapped alone; give the tap back.
    KeySourceReplayStandInMessage = 0x8000 + 10,
    // The key source's own: another window came to the front.
    KeySourceFrontChangedMessage = 0x8000 + 11,
};

// Posted by the key source to the main window when what it tells of itself
// in the block changed (the front program out of its hook's reach).
constexpr unsigned MainWindowKeySourceStateMessage = 0x8000 + 16;
