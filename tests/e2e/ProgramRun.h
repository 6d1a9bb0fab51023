// Hotkey.exe started as its own process in a scratch program folder, driven
// only from outside: window messages, its files, its memory figures.
#pragma once

#include "tests/support/TestSupport.h"

#include <windows.h>

#include <memory>
#include <string>

// How a run is set up: the program's command line, and whether its key
// source lies beside it (as in the release folder).
struct RunSetup {
    std::string Arguments;
    bool WithKeySource = true;
};

// The test, the program and its key sources on a desktop of their own: its
// foreground window, its keyboard input, its hooks and hotkeys are theirs
// alone, whatever else runs in the session (each suite names its own, so
// that nothing one left running meets the next). Children inherit it.
void EnterPrivateDesktop(const char* name);

bool MutexExists(const char* name);

class ProgramRun {
public:
    // Copies the release program (its skin module and key source) into a
    // new folder, with the given table file bytes when not empty.
    explicit ProgramRun(const std::vector<uint8_t>& table = {}, RunSetup setup = {});
    ~ProgramRun();

    bool Start();                 // starts it and waits for the main window
    HWND MainWindow() const { return main_; }
    const std::string& Folder() const { return folder_; }
    bool Running() const { return process_ && process_->Running(); }
    // Asks it to close and waits for the end; true when it ended in time.
    bool Close(DWORD timeoutMs = 20000);
    SIZE_T WorkingSet() const;
    SIZE_T PeakWorkingSet() const;
    ChildProcess* Process() const { return process_.get(); }

private:
    std::string folder_;
    RunSetup setup_;
    std::unique_ptr<ChildProcess> process_;
    HWND main_ = nullptr;
};

// The release folder (where Hotkey.exe lies), with a trailing backslash.
std::string ReleaseFolder();
