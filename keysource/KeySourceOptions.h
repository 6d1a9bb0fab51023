// The key source's command line:
//   HotkeyKeys.exe [--fn-key KEY] [--stop]
// (and switches that are not for users: --with-program, given by Hotkey.exe
// when it starts the key source, and --drop-hook, --desktop-switched,
// --hook-as-windows, --as-build HEX and --out-of-reach NAME for tests)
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
    // Tests only: the key source names this build in the block instead of
    // its own, as a key source of another build would.
    bool AsOtherBuild = false;
    unsigned OtherBuild = 0;
    // Tests only: windows of the program with this file name count as
    // running with more rights than the key source, as an administrator's do.
    std::string OutOfReachProgram;
};

extern const char* const KeySourceUsage;

// Reads the arguments after the program's name; false (with the reason in
// error) for an unknown option or a bad key.
bool ParseKeySourceOptions(const std::vector<std::string>& args, KeySourceOptions& options, std::string& error);
