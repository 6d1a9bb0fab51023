// Helpers shared by the Windows test suites: scratch folders, whole-file
// reads and writes, polling with a deadline, and the program under test.
// Paths are UTF-8, as in the program (platform/FilePaths.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A new empty folder under the temporary folder, with a trailing backslash.
std::string MakeScratchFolder(const std::string& hint);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
std::vector<std::string> FilesIn(const std::string& folder);

// The volume's short (8.3) names replaced for the rest of the test: each
// long path given has that short name, every other path none (UTF-8 paths).
class ShortPathNames {
public:
    explicit ShortPathNames(std::map<std::string, std::string> names);
    ShortPathNames(const ShortPathNames&) = delete;
    ShortPathNames& operator=(const ShortPathNames&) = delete;
};

// A folder name that no ANSI code page but UTF-8 writes whole: Cyrillic,
// with a Georgian letter that no legacy code page has.
extern const char* const NonAnsiFolderName;

// Polls until the condition holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Handles the calling thread's messages while waiting.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Brings a window to the front, asking again until it is there (5 s at most).
bool BringToFront(HWND window);

// The folder of the running test program, with a trailing backslash.
std::string TestProgramFolder();

// The longest text of a dialog's static controls (a message box's message).
std::string LongestStaticText(HWND dialog);

// The release Hotkey.exe as a Windows path.
std::string ReleaseHotkeyExe();

// A started program: its process, ended by the destructor if still running.
class ChildProcess {
public:
    ChildProcess(const std::string& exe, const std::string& folder, const std::string& arguments = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    bool Running() const;
    // Waits for the end; true with the exit code when it came in time.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;
    // Ends it at once, as a crash or a task manager would, and waits for the end.
    void Kill();

private:
    PROCESS_INFORMATION info_{};
};

// HotkeyKeys.exe of the release folder, started with its arguments; asked to
// end (else ended at once) with the object.
class KeySourceProcess {
public:
    explicit KeySourceProcess(const std::string& arguments = "");
    ~KeySourceProcess();
    KeySourceProcess(const KeySourceProcess&) = delete;
    KeySourceProcess& operator=(const KeySourceProcess&) = delete;

    bool Running() const;
    DWORD Id() const { return info_.dwProcessId; }
    HWND Window() const;
    // True with the exit code when it ended in time.
    bool Ended(DWORD timeoutMs, DWORD& exitCode) const;

private:
    PROCESS_INFORMATION info_{};
};

// The id of a process that has ended; its handle is kept for the run of the
// tests, so that the system gives the id to no other process meanwhile.
DWORD EndedProcessId();

// The first visible-or-not top-level window of a process with this class.
HWND FindProcessWindow(DWORD processId, const char* className, const char* title = nullptr);

// The running processes that a process started from files of this name.
std::set<DWORD> RunningChildrenNamed(DWORD parentId, const wchar_t* fileName);
