/*
 * Runs the release program as a separate process in a scratch folder and observes it from outside.
 * The constructor fills the folder, Start launches the copy and keeps the window it finds, and
 * Close posts to that window, so Start has to come first. The memory figures are asked of Windows
 * by process id, and the destructor gives a run that is still going five seconds to end.
 */
#include "tests/e2e/ProgramRun.h"
#include "platform/ProgramNames.h"

#include <psapi.h>

#include <utility>

std::string ReleaseFolder()
{
    const std::string exe = ReleaseHotkeyExe();
    // The + 1 keeps the backslash; with none in the path, npos + 1 wraps to 0 and the result is
    // empty.
    return exe.substr(0, exe.rfind('\\') + 1);
}

ProgramRun::ProgramRun(const std::vector<uint8_t>& table, RunSetup setup)
    : folder_(MakeScratchFolder("run")), setup_(std::move(setup))
{
    CopyFileA((ReleaseFolder() + "Hotkey.exe").c_str(), (folder_ + "Hotkey.exe").c_str(), FALSE);
    CopyFileA((ReleaseFolder() + "HotkeyRC.dll").c_str(), (folder_ + "HotkeyRC.dll").c_str(), FALSE);
    if (setup_.WithKeySource)
        CopyFileA((ReleaseFolder() + "HotkeyKeys.exe").c_str(), (folder_ + "HotkeyKeys.exe").c_str(), FALSE);
    if (!table.empty())
        WriteWholeFile(folder_ + "Hotkey.tbl", table);
}

ProgramRun::~ProgramRun()
{
    if (Running())
        Close(5000);
}

bool ProgramRun::Start()
{
    process_ = std::make_unique<ChildProcess>(folder_ + "Hotkey.exe", folder_, setup_.Arguments);
    if (!process_->Started())
        return false;
    WaitUntil(
        [&] {
            main_ = FindProcessWindow(process_->Id(), MainWindowClassName, MainWindowCaption);
            return main_ && IsWindowVisible(main_);
        },
        30000);
    return main_ != nullptr;
}

bool ProgramRun::Close(DWORD timeoutMs)
{
    if (!process_)
        return false;
    PostMessageA(main_, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    return process_->WaitForExit(timeoutMs, exitCode);
}

namespace {
PROCESS_MEMORY_COUNTERS Counters(DWORD processId)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process) {
        GetProcessMemoryInfo(process, &counters, sizeof counters);
        CloseHandle(process);
    }
    // When the process cannot be opened the counters are still zeroed, so the caller reads 0, as
    // it does before Start.
    return counters;
}
}  // namespace

SIZE_T ProgramRun::WorkingSet() const
{
    return process_ ? Counters(process_->Id()).WorkingSetSize : 0;
}

SIZE_T ProgramRun::PeakWorkingSet() const
{
    return process_ ? Counters(process_->Id()).PeakWorkingSetSize : 0;
}

void EnterPrivateDesktop(const char* name)
{
    // The initializer runs on the first call only, so later names change nothing. SetThreadDesktop
    // fails for a thread that already has windows or hooks, so call this before making them.
    static HDESK desktop = [name] {
        HDESK created = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        SetThreadDesktop(created);
        return created;
    }();
    (void)desktop;
}

bool MutexExists(const char* name)
{
    HANDLE existing = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (!existing)
        return false;
    CloseHandle(existing);
    return true;
}
