/*
 * Gives the tests scratch files, waits with a deadline, window lookups and child processes that
 * end with their objects. The file helpers widen UTF-8 paths with WidePath before the system sees
 * them. ShortPathNames fills a map that a plain function reads in place of the system call, so the
 * object built last decides the names. Both process classes hold their handles until destruction;
 * a zeroed info_ marks a failed start, and the members that wait or terminate test for it first.
 * PumpUntil suits waits on the calling thread's own windows, since WaitUntil leaves messages
 * unhandled.
 */
#include "tests/support/TestSupport.h"

#include "platform/FilePaths.h"
#include "platform/ProgramNames.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>

// The name joins the hint, the process id and a running number, as in hk-main-1234-1, so test
// programs running side by side stay apart.
std::string MakeScratchFolder(const std::string& hint)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static unsigned counter = 0;
    for (;;) {
        const std::string folder = std::string(temp) + "hk-" + hint + "-" + std::to_string(GetCurrentProcessId()) +
                                   "-" + std::to_string(++counter);
        // Creation fails when the folder exists, perhaps left by an earlier process with the same
        // id; the next number is then tried, so the folder returned is a new one.
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder + "\\";
    }
}

// A file that cannot be opened gives no bytes, just like an empty one; FileExists tells the two
// apart.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* in = _wfopen(WidePath(path).c_str(), L"rb");
    if (!in)
        return bytes;
    uint8_t buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(in);
    return bytes;
}

// An existing file is replaced whole. A failure to open is not reported, so a test notices it when
// it looks for the file.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* out = _wfopen(WidePath(path).c_str(), L"wb");
    if (!out)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

bool FileExists(const std::string& path)
{
    // A folder has attributes too, so this is true for folders as well as files.
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The pattern is the folder with "*" put straight after it, so the folder must end in a
    // backslash. Subfolders are listed along with the files.
    HANDLE search = FindFirstFileW(WidePath(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = Utf8Path(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

namespace {
std::map<std::wstring, std::wstring> ShortNames;

// Keeps the return values of GetShortPathNameW: the length without the terminator on success, the
// size needed with it when the buffer is too small. A name of 8 characters gives 9 for a buffer of
// 8, and 8 for a buffer of 9.
DWORD WINAPI ShortNameStandIn(LPCWSTR path, LPWSTR buffer, DWORD size)
{
    // The lookup is exact, so a path differing in case or in its slashes has no short name here.
    const auto found = ShortNames.find(path);
    if (found == ShortNames.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::wstring& name = found->second;
    if (!buffer || size <= name.size())
        return DWORD(name.size() + 1);
    name.copy(buffer, name.size());
    buffer[name.size()] = L'\0';
    return DWORD(name.size());
}
}  // namespace

ShortPathNames::ShortPathNames(std::map<std::string, std::string> names)
{
    // The map outlives the object, so names given by an earlier test have to go first.
    ShortNames.clear();
    for (const auto& [longPath, shortPath] : names)
        ShortNames[WidePath(longPath)] = WidePath(shortPath);
    // The class has no destructor to undo this; the runner's RestoreAllSeams does it when the test
    // ends.
    GetShortPathNameFunction.Replace(ShortNameStandIn);
}

const char* const NonAnsiFolderName = u8"Программы ქ";

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(10);
    }
    return true;
}

// Under Wine a change of the foreground asked from another process is now
// and then lost when another window was just activated; it is asked again,
// as a user clicks a second time.
bool BringToFront(HWND window)
{
    // Zero makes the first pass ask at once; later requests are at least 250 ms apart, to give
    // each one time to work.
    ULONGLONG lastAsked = 0;
    return PumpUntil(
        [&] {
            if (GetForegroundWindow() == window)
                return true;
            if (GetTickCount64() - lastAsked >= 250) {
                SetForegroundWindow(window);
                lastAsked = GetTickCount64();
            }
            return false;
        },
        5000);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    MSG msg;
    while (!condition()) {
        // The queue is emptied before the condition is looked at again, since handling a message
        // is often what makes it true. WM_QUIT is taken off like the others and does not end the
        // wait.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Tested ahead of the deadline, so a condition met by the last messages still counts.
        if (condition())
            break;
        if (GetTickCount64() > deadline)
            return false;
        // Wakes early for new input, and after 10 ms at the latest, so that conditions no message
        // announces are polled too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::string TestProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string folder = path;
    // The 1 added keeps the backslash. With no backslash, rfind gives npos, the sum wraps to 0 and
    // the result is empty.
    return folder.substr(0, folder.rfind('\\') + 1);
}

std::string LongestStaticText(HWND dialog)
{
    std::string longest;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        char text[512] = {};
        GetWindowTextA(child, text, sizeof text);
        // Class names are compared without regard to case, as the system does. Of two texts
        // equally long the first stays.
        if (lstrcmpiA(className, "Static") == 0 && std::string(text).size() > longest.size())
            longest = text;
    }
    return longest;
}

// HOTKEY_EXE may hold a Unix path: /build/Hotkey.exe becomes Z:\build\Hotkey.exe. Without the
// variable the bare name is returned, relative to the current folder.
std::string ReleaseHotkeyExe()
{
    const char* unixPath = std::getenv("HOTKEY_EXE");
    if (!unixPath)
        return "Hotkey.exe";
    std::string path = unixPath;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;  // Wine maps the Unix root to drive Z
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

ChildProcess::ChildProcess(const std::string& exe, const std::string& folder, const std::string& arguments)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces together as the first argument. The string is not const
    // because CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + WidePath(exe) + L"\"";
    if (!arguments.empty())
        commandLine += L" " + WidePath(arguments);
    const std::wstring wideFolder = WidePath(folder);
    if (!CreateProcessW(WidePath(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : wideFolder.c_str(), &startup, &info_))
        info_ = PROCESS_INFORMATION{};
}

ChildProcess::~ChildProcess()
{
    if (!info_.hProcess)
        return;
    if (Running()) {
        // Termination is only begun by this call; the wait lets the process really end before the
        // test goes on.
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// The handles stay open, so WaitForExit can still read the exit code 1 afterwards.
void ChildProcess::Kill()
{
    if (!info_.hProcess)
        return;
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 10000);
}

bool ChildProcess::Running() const
{
    // A wait of 0 ms asks for the state at once. The exit code would not do, as a program may
    // itself end with 259, the value of STILL_ACTIVE.
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// On false exitCode is left as it was, so it may be read only after true.
bool ChildProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const
{
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(info_.hProcess, &exitCode);
    return true;
}

namespace {
// Carries the search through the single LPARAM of EnumWindows; a null title accepts any title.
struct WindowSearch {
    DWORD processId;
    const char* className;
    const char* title;
    HWND found;
};

// TRUE moves on to the next window, FALSE ends the search at the first match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId)
        return TRUE;
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != search->className)
        return TRUE;
    if (search->title) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        if (std::string(title) != search->title)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}
}  // namespace

HWND FindProcessWindow(DWORD processId, const char* className, const char* title)
{
    WindowSearch search{processId, className, title, nullptr};
    // The result is not looked at, because a match ends the enumeration with FALSE just as an
    // error does; found stays null without a match.
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The id of a process that has ended; its handle is kept for the run of the
// tests, so that the system gives the id to no other process meanwhile.
DWORD EndedProcessId()
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION ended{};
    std::string commandLine = "cmd.exe /c exit";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &ended))
        return 0;
    WaitForSingleObject(ended.hProcess, 20000);
    CloseHandle(ended.hThread);
    return ended.dwProcessId;
}

KeySourceProcess::KeySourceProcess(const std::string& arguments)
{
    const std::string release = ReleaseHotkeyExe();
    // The key source is looked for beside the release program; when that is a bare name the folder
    // part is empty and the current folder serves.
    const std::string exe = release.substr(0, release.rfind('\\') + 1) + "HotkeyKeys.exe";
    std::string commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_))
        info_ = PROCESS_INFORMATION{};
}

KeySourceProcess::~KeySourceProcess()
{
    if (!info_.hProcess)
        return;
    if (Running()) {
        // WM_CLOSE lets the program shut down in its own way; it is terminated only if it still
        // runs 5 seconds later.
        PostMessageA(Window(), WM_CLOSE, 0, 0);
        if (WaitForSingleObject(info_.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(info_.hProcess, 1);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

bool KeySourceProcess::Running() const
{
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// Searched anew on each call, as the window appears some time after the start; null until then.
HWND KeySourceProcess::Window() const
{
    return FindProcessWindow(info_.dwProcessId, KeySourceWindowClassName);
}

bool KeySourceProcess::Ended(DWORD timeoutMs, DWORD& exitCode) const
{
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(info_.hProcess, &exitCode);
    return true;
}

std::set<DWORD> RunningChildrenNamed(DWORD parentId, const wchar_t* fileName)
{
    std::set<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parentId && _wcsicmp(entry.szExeFile, fileName) == 0)
            found.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    // One ended a moment ago may still be listed: only those that run count.
    for (auto it = found.begin(); it != found.end();) {
        // SYNCHRONIZE is the one right the wait needs. A process that cannot be opened counts as
        // ended.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, *it);
        const bool runs = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (process)
            CloseHandle(process);
        // erase returns the next element, which keeps the iterator valid while the set shrinks.
        it = runs ? std::next(it) : found.erase(it);
    }
    return found;
}
