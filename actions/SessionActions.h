// Log off, shut down and reboot after a question; start Explorer, the
// default browser (with or without an address) or a stored program.
#pragma once

#include "platform/Seam.h"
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
// The command line of a Run Browser action: the command without outer
// blanks, quoted when it was cut after ".EXE" (a path with blanks starts the
// right program), and the address as one quoted argument. Empty when there
// is no browser command: nothing is to be started then.
std::string BrowserCommandLine(const std::string& command, const std::string* address);
// Explorer by its full path, so no program folder is searched for it.
std::string ExplorerCommandLine(const std::string& windowsFolder);
// The command line a Run Program text falls back to: an existing file's
// path with blanks is quoted, so "C:\Program Files\..." is not cut at the
// first blank; any other text (a program with arguments) goes as it stands.
std::string ProgramCommandLine(const std::string& text, bool isExistingFile);
// The warning for a Run Program that could not be started, naming it.
std::string ProgramNotStartedMessage(const std::string& program, bool fileExists);

// The system calls of this unit.
struct SessionSystem {
    CallSeam<BOOL(UINT flags)> EndSession;
    CallSeam<void()> EnableShutdownPrivilege;
    CallSeam<bool(const std::string& commandLine)> StartProcess;
    CallSeam<bool(const std::string& file)> ShellOpen;       // false when it failed
    CallSeam<bool(std::string& value)> ReadBrowserRegistry;  // false when the key cannot be opened
};
extern SessionSystem Session;
