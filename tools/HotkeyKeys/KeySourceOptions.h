// The key source's command line:
//   HotkeyKeys.exe [--fn-key KEY] [--stop]
// (and switches that are not for users: --with-program, given by Hotkey.exe
// when it starts the key source, and --drop-hook, --desktop-switched and
// --hook-as-windows for tests)
// KEY names the stand-in for the Fn key: a name from the list below or a
// virtual-key number (decimal or 0x hexadecimal, 1..254).
#pragma once

#include <string>
#include <vector>

struct KeySourceOptions {
    unsigned FnStandIn = 0;    // virtual key; 0: Fn slots are left to a vendor driver
    bool Stop = false;         // ask the running key source to end
    bool WithProgram = false;  // started by Hotkey.exe: end when that program ends
    bool DropHook = false;     // tests only: the running one loses its hook unnoticed
    bool DesktopSwitched = false;  // tests only: the running one acts as on a desktop switch
    // Tests only: the hook's thread is kept as Windows needs it, so no timer
    // keeps it awake under Wine either.
    bool HookAsWindows = false;
};

// Sent to the key source's window by the benchmark: wParam 0 starts timing
// the hook afresh, 1 returns the number of hook calls timed, 2 the time of
// call lParam in nanoseconds.
constexpr unsigned HookTimesMessage = 0x8000 + 3;  // WM_APP + 3
// Tests only, sent to the key source's window: answers how many times the
// attached key source woke for nothing but to keep its hook alive.
constexpr unsigned KeySourceIdleWakesMessage = 0x8000 + 7;  // WM_APP + 7

extern const char* const KeySourceUsage;

// The virtual key a stand-in name or number gives; 0 when it names none.
unsigned StandInKeyFromText(const std::string& text);

// Reads the arguments after the program's name; false (with the reason in
// error) for an unknown option or a bad key.
bool ParseKeySourceOptions(const std::vector<std::string>& args, KeySourceOptions& options, std::string& error);
