// Log off, shut down and reboot after a question; start Explorer, the
// default browser (with or without an address) or a stored program.
#pragma once

#include "table/HotkeyTable.h"

#include <windows.h>

#include <functional>
#include <string>

extern std::string BrowserCommand;

void RunSessionAction(const HotkeySlot& slot);
void RunLaunchAction(const HotkeySlot& slot);
void RunBrowser(int pathIndex);

// The question a session action asks, and the flags it ends the session with.
std::string SessionQuestion(unsigned action);
UINT SessionExitFlags(unsigned action);

// The browser command made from the registry's open command: upper case,
// cut after the first ".EXE" (quotes then turned into blanks), one
// leading blank dropped.
std::string BrowserCommandFromRegistry(const std::string& registryText);
// The command line of a Run Browser action. A command cut after ".EXE" is
// quoted, so a path with blanks starts the right program.
std::string BrowserCommandLine(const std::string& command, const std::string* address);

// The system calls of this unit, replaceable by tests.
struct SessionSystem {
    std::function<BOOL(UINT flags)> EndSession;
    std::function<void()> EnableShutdownPrivilege;
    std::function<bool(const std::string& commandLine)> StartProcess;
    std::function<bool(const std::string& file)> ShellOpen;       // false when it failed
    std::function<bool(std::string& value)> ReadBrowserRegistry;  // false when the key cannot be opened
};
extern SessionSystem Session;
void UseRealSessionSystem();
