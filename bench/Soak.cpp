// A week of use in minutes: Hotkey.exe started as a user starts it, then
// slot events, kills of its key source, dropped hooks, pauses and table
// changes, interleaved; the handles, GUI objects and private bytes of the
// program and of its key source are read before, a tenth in and after (with
// what Linux tells of their Wine processes, as Wine answers 0 for those), and
// the keys are tried once more at the end. Writes a Markdown section.
//
//   soak PROGRAM_DIR OUTPUT.md COMMIT [quick]
//       PROGRAM_DIR holds Hotkey.exe, HotkeyRC.dll and HotkeyKeys.exe as
//       shipped; the table is written there first. "quick" does a hundredth.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "bench/BenchFolders.h"
#include "platform/ProgramNames.h"
#include "table/TableCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Counts {
    int slotEvents = 100000;
    int kills = 200;
    int droppedHooks = 200;
    int pauses = 1000;  // each a pause and its resume
    int tableChanges = 1000;
};

// The table: slot events alternate between the two normal moves, the Fn
// rows keep the key source's hook in, and the last Fn row is the one whose
// check box the table changes toggle.
constexpr int RightSlot = 0;  // Ctrl+Alt+A
constexpr int LeftSlot = 1;   // Ctrl+Alt+B
constexpr int FnOneSlot = FirstFnSlot;  // Fn+1, moves down
constexpr int ToggledSlot = FirstFnSlot + 2;
constexpr int NormalRows = 2;
constexpr int FnRows = 3;
constexpr int Step = 3;

// The keeper counts a key source that ran less than 10 s as failed (as it
// does one it ended for not attaching) and gives up after three in a row:
// after two, a kill waits until the one running is older than 10 s, on the
// soak's own clock, which starts when it attached, after the keeper started it.
constexpr double KeeperShortRunSeconds = 10;
constexpr double LongRunSeconds = 10.5;
constexpr int ShortKillsInARow = 2;
constexpr double ComebackSeconds = 30;  // a key source not back by then is not coming
constexpr int FailuresBeforeStopping = 10;  // of one kind, in a row
constexpr double SettleSeconds = 5;

// Noise: what a program may move by without leaking.
constexpr long HandleNoise = 5;
constexpr long GuiObjectNoise = 5;
constexpr double PrivateNoiseShare = 0.05;
constexpr double PrivateNoiseFloorBytes = 256 * 1024;

constexpr UINT TrayCallbackMessage = WM_USER + 1;  // TTrayIcon's, icon number 1
const char* const TrayWindowClass = "TTrayIconWindow";
// The system's class of popup menus, #32768, by its atom.
const char* const MenuWindowAtom = reinterpret_cast<const char*>(uintptr_t(0x8000));
constexpr int PauseItemPosition = 3;  // Show, Start with Windows, Pause hotkeys
constexpr int ProbeHotkeyId = 0x50AC;

double Now()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

bool WaitFor(const std::function<bool()>& condition, double seconds, DWORD pauseMs = 1)
{
    for (const double begin = Now(); Now() - begin < seconds; Sleep(pauseMs))
        if (condition())
            return true;
    return condition();
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Thousands(long long value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return (value < 0 ? "-" : "") + digits;
}

// ---------------------------------------------------------------- the window moved

// A plain window of the soak's own, on a thread of its own: the program's
// moves of it are sent to that thread, which must be free to take them.
class OwnWindow {
public:
    OwnWindow()
    {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(ready_, 10000);
    }
    ~OwnWindow()
    {
        if (window_)
            PostMessageA(window_, WM_CLOSE, 0, 0);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        CloseHandle(ready_);
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // A bare Alt left over from a typed hotkey would open the system menu
        // and hold this thread in its loop.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU)
            return 0;
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static DWORD WINAPI Run(LPVOID self)
    {
        auto& own = *static_cast<OwnWindow*>(self);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.lpszClassName = "SoakWindow";
        RegisterClassA(&windowClass);
        own.window_ = CreateWindowExA(0, "SoakWindow", "Soak", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 500, 320, 200,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetEvent(own.ready_);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return 0;
    }

    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
};

RECT Bounds(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool BringToFront(HWND window)
{
    if (GetForegroundWindow() == window)
        return true;
    SetForegroundWindow(window);
    return WaitFor([window] { return GetForegroundWindow() == window; }, 2);
}

// True once `moved` holds for the window's place, within the deadline. Each
// look is a request to the Wine server: a pause between looks leaves it free
// for the programs measured.
bool UntilMoved(HWND window, const std::function<bool(const RECT&)>& moved, double deadline)
{
    for (const double begin = Now(); Now() - begin < deadline;) {
        if (moved(Bounds(window)))
            return true;
        for (const double look = Now(); Now() - look < 50e-6;) {
        }
    }
    return moved(Bounds(window));
}

bool IsExtendedKey(WORD key)
{
    return key == VK_APPS || key == VK_RCONTROL || key == VK_RMENU;
}

void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
}

void SendKeys(std::initializer_list<WORD> keys, bool up)
{
    std::vector<WORD> order(keys);
    if (up)
        std::reverse(order.begin(), order.end());
    for (WORD key : order)
        SendKey(key, up);
}

// A key as the system would post it to a window's queue.
void PostKey(HWND window, WORD key)
{
    const LPARAM scan = LPARAM(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(window, WM_KEYDOWN, key, scan | 1);
    PostMessageA(window, WM_KEYUP, key, scan | 1 | LPARAM(0xC0000000u));
}

// ---------------------------------------------------------------- the programs

HWND WindowOf(DWORD processId, const char* windowClass, bool visible)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, windowClass, nullptr); window;
         window = FindWindowExA(nullptr, window, windowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && (!visible || IsWindowVisible(window)))
            return window;
    }
    return nullptr;
}

// How many times the key source of this window put its hook in; -1 when
// it did not answer.
LRESULT HookInstalls(HWND keySource)
{
    DWORD_PTR installs = 0;
    if (!keySource ||
        !SendMessageTimeoutA(keySource, KeySourceHookInstallsMessage, 0, 0, SMTO_ABORTIFHUNG, 2000, &installs))
        return -1;
    return LRESULT(installs);
}

struct KeySource {
    DWORD id = 0;
    HWND window = nullptr;
    HANDLE process = nullptr;
    double attachedAt = 0;  // on the soak's clock
};

// A key source other than `previous` that has attached: its hook is in,
// which it puts in only for the Fn rows of the program's table.
bool FindAttachedKeySource(DWORD previous, KeySource& found)
{
    HWND window = FindWindowA(KeySourceWindowClassName, nullptr);
    DWORD id = 0;
    if (!window || !GetWindowThreadProcessId(window, &id) || id == previous || HookInstalls(window) < 1)
        return false;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process)
        return false;
    found = KeySource{id, window, process, Now()};
    return true;
}

// ---------------------------------------------------------------- figures

struct Figures {
    bool opened = false;
    bool handlesAnswered = false;
    bool memoryAnswered = false;
    bool linuxRead = false;
    DWORD processId = 0;
    double handles = 0, gdi = 0, user = 0, privateBytes = 0, workingSet = 0;
    double anonymousBytes = 0, fileDescriptors = 0;  // of the Wine process, from Linux
};

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower((unsigned char)c)); });
    return text;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Under Wine, the Linux process of a program: its command line starts with
// the Windows path it was started by. Empty when there is none (Windows).
std::string LinuxProcessFolder(const std::string& exePath)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return "";
    std::string found;
    do {
        if (!std::isdigit((unsigned char)entry.cFileName[0]))
            continue;
        const std::string folder = std::string("Z:\\proc\\") + entry.cFileName + "\\";
        const std::string line = FileText(folder + "cmdline");
        if (LowerCase(line.substr(0, line.find('\0'))) == LowerCase(exePath))
            found = folder;
    } while (found.empty() && FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// Wine answers 0 for a process's handles, GUI objects and private bytes;
// Linux tells the anonymous memory and the open file descriptors of its process.
void ReadLinuxFigures(const std::string& exePath, Figures& figures)
{
    const std::string folder = LinuxProcessFolder(exePath);
    const std::string status = folder.empty() ? "" : FileText(folder + "status");
    const size_t line = status.find("RssAnon:");
    if (line == std::string::npos)
        return;
    figures.anonymousBytes = std::strtod(status.c_str() + line + 8, nullptr) * 1024;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "fd\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        figures.fileDescriptors += entry.cFileName[0] != '.';
    while (FindNextFileA(find, &entry));
    FindClose(find);
    figures.linuxRead = true;
}

Figures ReadFigures(HANDLE process, const std::string& exePath)
{
    Figures figures;
    if (!process)
        return figures;
    figures.opened = true;
    figures.processId = GetProcessId(process);
    ReadLinuxFigures(exePath, figures);
    DWORD handles = 0;
    figures.handlesAnswered = GetProcessHandleCount(process, &handles) != 0;
    figures.handles = handles;
    figures.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    figures.user = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    figures.memoryAnswered =
        GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) != 0;
    figures.privateBytes = double(memory.PrivateUsage);
    figures.workingSet = double(memory.WorkingSetSize);
    return figures;
}

// The figures of both programs at one moment.
struct Snapshot {
    Figures program, keySource;
    bool taken = false;
};

// ---------------------------------------------------------------- the table

void WriteTable(const std::string& folder)
{
    auto table = std::make_unique<HotkeyTable>();
    table->Slots[RightSlot] = MakeSlot(ModCtrlAlt, 30, ActMoveRight, Step);
    table->Slots[LeftSlot] = MakeSlot(ModCtrlAlt, 48, ActMoveLeft, Step);
    table->Header.NormalCount = NormalRows;
    table->Slots[FnOneSlot] = MakeSlot(FnModifier, 2, ActMoveDown, Step);
    table->Slots[FnOneSlot + 1] = MakeSlot(FnModifier, 3, ActMoveUp, Step);
    table->Slots[ToggledSlot] = MakeSlot(FnModifier, 4, ActMoveDown, Step);
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(*table);
    std::ofstream(folder + "Hotkey.tbl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The toggled slot's Enabled as the program last wrote the table; -1 while
// the file cannot be read (it is being replaced).
int EnabledInTableFile(const std::string& folder)
{
    const std::string bytes = FileText(folder + "Hotkey.tbl");
    if (bytes.empty())
        return -1;
    auto table = std::make_unique<HotkeyTable>();
    const TableLoadOutcome outcome = DecodeHotkeyTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *table);
    const bool read = outcome == TableLoadOutcome::Clean || outcome == TableLoadOutcome::Repaired;
    return read ? int(table->Slots[ToggledSlot].Enabled) : -1;
}

// ---------------------------------------------------------------- the soak

// What went wrong in a step; empty when it did what it should.
using Failure = std::string;

// Empty when `done` holds within `seconds`; else whether it came late (within
// ten seconds more) or not at all.
Failure Within(const std::function<bool()>& done, double seconds, const std::string& what, DWORD pauseMs = 5)
{
    if (WaitFor(done, seconds, pauseMs))
        return "";
    if (WaitFor(done, 10, pauseMs))
        return what + " only after more than " + Format("%.0f", seconds) + " s";
    return what + ": not within " + Format("%.0f", seconds + 10) + " s";
}

struct Task {
    explicit Task(int count) : total(count) {}

    int total;
    int done = 0;
    int failed = 0;
    int failedInARow = 0;
    bool stopped = false;
    std::map<Failure, int> failures;

    bool Left() const { return !stopped && done < total; }
    double Share() const { return total > 0 ? double(done) / total : 1; }
    void Count(const Failure& failure, int steps = 1)
    {
        done += steps;
        if (failure.empty()) {
            failedInARow = 0;
            return;
        }
        failed += steps;
        failures[failure] += steps;
        stopped = ++failedInARow >= FailuresBeforeStopping;
    }
};

struct Soak {
    std::string folder;
    OwnWindow own;
    LONG home = 0;
    PROCESS_INFORMATION program{};
    HWND mainWindow = nullptr;
    KeySource keys;
    int keySourcesStarted = 0;  // by the keeper, after the first
    int keySourcesEnded = 0;    // ... that did not attach in time, ended by it
    int shortKills = 0;         // failures in a row, as the keeper counts them
    std::vector<double> comebacks;  // seconds from a kill until the next had attached
    bool keeperGaveUp = false;  // no key source came back after a kill
    Failure stoppedBy;          // why the soak ended early, when it did
    bool programEnded = false;

    Task events, kills, drops, pauses, changes;
    Snapshot start, tenth, end;

    Soak(const std::string& programFolder, const Counts& counts)
        : folder(programFolder),
          events{counts.slotEvents},
          kills{counts.kills},
          drops{counts.droppedHooks},
          pauses{counts.pauses},
          changes{counts.tableChanges}
    {
        home = Bounds(own.Handle()).left;
    }

    ~Soak()
    {
        if (keys.process)
            CloseHandle(keys.process);
        if (program.hProcess) {
            CloseHandle(program.hThread);
            CloseHandle(program.hProcess);
        }
    }

    // As a user starts it: the key source is its own to start.
    bool Start()
    {
        WriteTable(folder);
        const std::string exe = folder + "Hotkey.exe";
        std::string line = "\"" + exe + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &program))
            return false;
        const DWORD id = program.dwProcessId;
        return WaitFor([&] { return (mainWindow = WindowOf(id, MainWindowClassName, true)) != nullptr; }, 30, 10) &&
               WaitForInputIdle(program.hProcess, 30000) == 0 &&
               WaitFor([&] { return FindAttachedKeySource(0, keys); }, 30, 10) &&
               WaitFor([&] { return WindowOf(id, TrayWindowClass, false) != nullptr; }, 30, 10);
    }

    void Stop()
    {
        if (!program.hProcess)
            return;
        PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(program.hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(program.hProcess, 1);
    }

    bool ProgramRuns()
    {
        programEnded = programEnded || WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0;
        return !programEnded;
    }

    // ------------------------------------------------ slot events

    // One key-down and its key-up, toward home, until the window moved that
    // way. The key-up goes right behind the key-down: no repeat tick comes
    // between two queued events, so each pair is one step and none is left
    // to move the window after the next pair has read its place.
    Failure SlotEventPair()
    {
        HWND window = own.Handle();
        if (!BringToFront(window))
            return "the soak's window did not come to the front";
        const LONG before = Bounds(window).left;
        const bool right = before <= home;
        PostMessageA(mainWindow, WM_USER, 0, right ? RightSlot : LeftSlot);
        PostMessageA(mainWindow, WM_USER, 1, right ? RightSlot : LeftSlot);
        const auto moved = [&](const RECT& now) { return right ? now.left > before : now.left < before; };
        if (UntilMoved(window, moved, 2))
            return "";
        return UntilMoved(window, moved, 10) ? "moved only after more than 2 s" : "did not move within 12 s";
    }

    void SlotEvents(int pairs)
    {
        for (int i = 0; i < pairs && events.Left(); ++i)
            events.Count(SlotEventPair(), 2);
    }

    // ------------------------------------------------ kills

    bool KillAllowed() const { return shortKills < ShortKillsInARow || Now() - keys.attachedAt >= LongRunSeconds; }

    // Ends the key source as a crash would, and waits until the keeper has
    // started another and it has attached; slot events go on meanwhile, as
    // they need no key source.
    Failure Kill()
    {
        const bool shortRun = Now() - keys.attachedAt < KeeperShortRunSeconds;
        TerminateProcess(keys.process, 1);
        WaitForSingleObject(keys.process, 5000);
        CloseHandle(keys.process);
        const DWORD killed = keys.id;
        keys = KeySource{};
        shortKills = shortRun ? shortKills + 1 : 0;
        std::vector<DWORD> started;
        const double begin = Now();
        while (!FindAttachedKeySource(killed, keys)) {
            NoteStarted(killed, started);
            if (!ProgramRuns())
                return stoppedBy = "Hotkey.exe ended";
            if (Now() - begin > ComebackSeconds)
                return stoppedBy = NoComeback(killed);
            if (events.Left())
                SlotEvents(5);
            else
                Sleep(20);
        }
        comebacks.push_back(keys.attachedAt - begin);
        const int ended = int(std::count_if(started.begin(), started.end(), [&](DWORD id) { return id != keys.id; }));
        keySourcesStarted += 1 + ended;
        keySourcesEnded += ended;
        shortKills += ended;
        return "";
    }

    // None attached in time: none runs (the keeper gave up), or one runs
    // without its hook (it serves nothing).
    Failure NoComeback(DWORD killed)
    {
        std::vector<DWORD> running;
        NoteStarted(killed, running);
        keeperGaveUp = running.empty();
        if (keeperGaveUp)
            return "no key source ran " + Format("%.0f", ComebackSeconds) + " s after the kill";
        return "a key source ran " + Format("%.0f", ComebackSeconds) + " s after the kill, its hook put in " +
               std::to_string(HookInstalls(FindWindowA(KeySourceWindowClassName, nullptr))) +
               " times (-1: no answer)";
    }

    // The key sources the keeper started, by their processes: one ended
    // before it made its window counts as well.
    static void NoteStarted(DWORD killed, std::vector<DWORD>& started)
    {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
            const DWORD id = entry.th32ProcessID;
            if (LowerCase(entry.szExeFile) == LowerCase(KeySourceFileName) && id != killed &&
                std::find(started.begin(), started.end(), id) == started.end())
                started.push_back(id);
        }
        CloseHandle(snapshot);
    }

    // ------------------------------------------------ dropped hooks

    // The key source loses its hook as Windows drops a slow one, unnoticed;
    // keys typed then reach its raw input alone, and it puts the hook back.
    Failure DropHook()
    {
        const LRESULT before = HookInstalls(keys.window);
        if (before < 1 || !PostMessageA(keys.window, KeySourceDropHookMessage, 0, 0))
            return "the key source did not answer";
        BringToFront(own.Handle());
        Sleep(300);  // the hook's last call lies well behind
        return Within(
            [&] {
                SendKeys({VK_SHIFT}, false);
                SendKeys({VK_SHIFT}, true);
                return WaitFor([&] { return HookInstalls(keys.window) > before; }, 0.3, 5);
            },
            5, "the hook back", 0);
    }

    // ------------------------------------------------ pause and resume

    HWND OpenMenu() const
    {
        HWND tray = WindowOf(program.dwProcessId, TrayWindowClass, false);
        if (!tray || !PostMessageA(tray, TrayCallbackMessage, 1, WM_RBUTTONUP))
            return nullptr;
        HWND menu = nullptr;
        WaitFor([&] { return (menu = WindowOf(program.dwProcessId, MenuWindowAtom, true)) != nullptr; }, 5);
        return menu;
    }

    // The tray menu's "Pause hotkeys", chosen with the keys as a user may:
    // the menu's loop takes them from the program's queue.
    Failure ChoosePause() const
    {
        HWND menu = OpenMenu();
        if (!menu)
            return "the tray menu did not open within 5 s";
        for (int i = 0; i < PauseItemPosition; ++i)
            PostKey(menu, VK_DOWN);
        PostKey(menu, VK_RETURN);
        const DWORD id = program.dwProcessId;
        if (WaitFor([id] { return WindowOf(id, MenuWindowAtom, true) == nullptr; }, 3))
            return "";
        PostKey(menu, VK_ESCAPE);
        return "the tray menu stayed open";
    }

    // Paused, the key source lets go of its registered hotkeys: another
    // program may register Ctrl+Alt+A then, and does so here only a moment.
    static bool Ctrl_Alt_A_IsFree()
    {
        if (!RegisterHotKey(nullptr, ProbeHotkeyId, MOD_CONTROL | MOD_ALT, 'A'))
            return false;
        UnregisterHotKey(nullptr, ProbeHotkeyId);
        return true;
    }

    // Resumed, it registers them again and then puts its hook back in.
    Failure PauseAndResume()
    {
        Failure failure = ChoosePause();
        if (!failure.empty())
            return "pause: " + failure;
        if (!WaitFor(Ctrl_Alt_A_IsFree, 3, 5))
            return "pause: " + NotFollowed(true, Ctrl_Alt_A_IsFree, "Ctrl+Alt+A let go");
        const LRESULT before = HookInstalls(keys.window);
        failure = ChoosePause();
        if (!failure.empty())
            return "resume: " + failure;
        const auto hookBack = [&] { return HookInstalls(keys.window) > before; };
        if (!WaitFor(hookBack, 3, 5))
            return "resume: " + NotFollowed(false, hookBack, "the hook back");
        return Ctrl_Alt_A_IsFree() ? "resume: Ctrl+Alt+A not taken back" : "";
    }

    // The key source did not follow a pause or a resume in 3 s: late, or not
    // at all; then whether the program is in the state chosen (paused, it
    // takes no slot event) and whether the key source follows once told
    // again, as the program tells it. The program is left unpaused.
    Failure NotFollowed(bool pause, const std::function<bool()>& followed, const std::string& what)
    {
        if (WaitFor(followed, 10, 5))
            return what + " only after more than 3 s";
        const bool paused = !SlotEventPair().empty();
        Failure failure = what + ": not within 13 s, the program " + (paused ? "paused" : "not paused");
        if (paused == pause) {
            PostMessageA(keys.window, KeySourceSlotsChangedMessage, 0, 0);
            failure += WaitFor(followed, 3, 5) ? ", and told again the key source followed"
                                               : ", and told again the key source still did not follow";
        }
        if (paused)
            ChoosePause();
        return failure;
    }

    // ------------------------------------------------ table changes

    // The Fn list, in front: the list view of the program that holds the Fn rows.
    HWND FnList() const
    {
        HWND list = nullptr;
        EnumChildWindows(
            mainWindow,
            [](HWND child, LPARAM found) {
                char name[64] = {};
                GetClassNameA(child, name, sizeof name);
                if (std::string(name) != WC_LISTVIEWA || SendMessageA(child, LVM_GETITEMCOUNT, 0, 0) != FnRows)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            LPARAM(&list));
        return list;
    }

    static bool RowChecked(HWND list, int row)
    {
        return (SendMessageA(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) >> 12) == 2;
    }

    // The space key on the focused last row toggles its check box, as a
    // user's does; the program writes the table and tells its key source.
    Failure ToggleRow()
    {
        HWND list = FnList();
        if (!list)
            return "the Fn list was not found";
        const bool wasChecked = RowChecked(list, FnRows - 1);
        PostKey(list, VK_END);
        PostKey(list, VK_SPACE);
        const Failure failure = Within([&] { return RowChecked(list, FnRows - 1) != wasChecked; }, 3, "the check box");
        if (!failure.empty())
            return failure;
        return Within([&] { return EnabledInTableFile(folder) == int(!wasChecked); }, 3, "the table file");
    }

    // ------------------------------------------------ the rounds

    // The kind furthest behind its share, not ahead of the kills'; nullptr
    // when each is done or waits for them.
    Task* NextWork()
    {
        const double ceiling = kills.Left() ? kills.Share() + 1.0 / kills.total : 1;
        Task* next = nullptr;
        for (Task* task : {&events, &drops, &pauses, &changes})
            if (task->Left() && task->Share() <= ceiling && (!next || task->Share() < next->Share()))
                next = task;
        return next;
    }

    void Do(Task& task)
    {
        if (&task == &events)
            SlotEvents(100);
        else if (&task == &drops)
            drops.Count(DropHook());
        else if (&task == &pauses)
            pauses.Count(PauseAndResume());
        else
            changes.Count(ToggleRow());
    }

    bool ATenthOfEachDone() const
    {
        for (const Task* task : {&events, &kills, &drops, &pauses, &changes})
            if (task->Left() && task->Share() < 0.1)
                return false;
        return true;
    }

    // Kills as soon as the keeper's pacing allows, the rest in between. A
    // tenth in, the figures are read once more: growth that stops there is
    // the programs settling, growth after it is a leak.
    void Run()
    {
        while (ProgramRuns() && stoppedBy.empty() &&
               (events.Left() || kills.Left() || drops.Left() || pauses.Left() || changes.Left())) {
            if (!tenth.taken && ATenthOfEachDone())
                tenth = TakeSnapshot();
            else if (kills.Left() && KillAllowed())
                kills.Count(Kill());
            else if (Task* next = NextWork())
                Do(*next);
            else if (events.Left())
                SlotEvents(5);
            else
                Sleep(50);
        }
        if (!ProgramRuns() && stoppedBy.empty())
            stoppedBy = "Hotkey.exe ended";
    }

    // Idle a while, with the key source running then attached twice as long
    // ago, so that each is read at about the same age.
    Snapshot TakeSnapshot()
    {
        const double until = std::max(Now() + SettleSeconds, keys.attachedAt + 2 * SettleSeconds);
        Sleep(DWORD((until - Now()) * 1000));
        return Snapshot{ReadFigures(program.hProcess, folder + "Hotkey.exe"),
                        ReadFigures(keys.process, folder + KeySourceFileName), true};
    }

    // ------------------------------------------------ the keys at the end

    // Ctrl+Alt+A typed: a hotkey the key source registered with the system.
    bool RegisteredKeyWorks()
    {
        HWND window = own.Handle();
        if (!BringToFront(window))
            return false;
        const LONG before = Bounds(window).left;
        SendKeys({VK_CONTROL, VK_MENU, 'A'}, false);
        const bool moved = UntilMoved(window, [&](const RECT& now) { return now.left > before; }, 3);
        SendKeys({VK_CONTROL, VK_MENU, 'A'}, true);
        return moved;
    }

    // The Applications key held with 1: the Fn hotkey the hook serves.
    bool HookedKeyWorks()
    {
        HWND window = own.Handle();
        if (!BringToFront(window))
            return false;
        const LONG before = Bounds(window).top;
        SendKeys({VK_APPS, '1'}, false);
        const bool moved = UntilMoved(window, [&](const RECT& now) { return now.top > before; }, 3);
        SendKeys({VK_APPS, '1'}, true);
        return moved;
    }
};

// ---------------------------------------------------------------- the section

struct FigureRow {
    const char* name;
    double Figures::*value;
    bool (*Answered)(const Figures&);
    bool (*WithinNoise)(double start, double end);
    const char* unit;  // "" for counts
};

bool HandlesAnswered(const Figures& figures)
{
    return figures.handlesAnswered;
}

bool GuiAnswered(const Figures& figures)
{
    return figures.opened;
}

bool MemoryAnswered(const Figures& figures)
{
    return figures.memoryAnswered;
}

bool LinuxRead(const Figures& figures)
{
    return figures.linuxRead;
}

bool HandlesWithinNoise(double start, double end)
{
    return end - start <= HandleNoise;
}

bool GuiWithinNoise(double start, double end)
{
    return end - start <= GuiObjectNoise;
}

bool BytesWithinNoise(double start, double end)
{
    return end - start <= std::max(start * PrivateNoiseShare, PrivateNoiseFloorBytes);
}

const FigureRow FigureRows[] = {
    {"handles", &Figures::handles, HandlesAnswered, HandlesWithinNoise, ""},
    {"GDI objects", &Figures::gdi, GuiAnswered, GuiWithinNoise, ""},
    {"USER objects", &Figures::user, GuiAnswered, GuiWithinNoise, ""},
    {"private bytes", &Figures::privateBytes, MemoryAnswered, BytesWithinNoise, " KB"},
    {"working set (for reference)", &Figures::workingSet, MemoryAnswered, BytesWithinNoise, " KB"},
    {"Linux: anonymous resident memory", &Figures::anonymousBytes, LinuxRead, BytesWithinNoise, " KB"},
    {"Linux: open file descriptors", &Figures::fileDescriptors, LinuxRead, HandlesWithinNoise, ""},
};

std::string FigureText(const FigureRow& row, double value)
{
    return *row.unit ? Thousands((long long)(value / 1024)) + row.unit : Thousands((long long)value);
}

std::string Verdict(const FigureRow& row, const Snapshot& start, const Snapshot& tenth, const Snapshot& end,
                    Figures Snapshot::*program)
{
    const Figures &first = start.*program, &middle = tenth.*program, &last = end.*program;
    if (!row.Answered(first) || !row.Answered(last))
        return "not answered";
    const double before = first.*row.value, after = last.*row.value;
    if (before == 0 && after == 0)
        return "Wine answers 0";
    if (row.WithinNoise(before, after))
        return "no growth beyond noise";
    if (row.Answered(middle) && row.WithinNoise(middle.*row.value, after))
        return "**grew beyond noise**, in the first tenth only";
    return "**grew beyond noise**, also after the first tenth";
}

void WriteFigures(std::ostream& out, const char* name, const Soak& soak, Figures Snapshot::*program)
{
    const Figures &first = soak.start.*program, &middle = soak.tenth.*program, &last = soak.end.*program;
    auto value = [](const FigureRow& row, const Figures& figures) {
        return row.Answered(figures) ? FigureText(row, figures.*row.value) : "-";
    };
    for (const FigureRow& row : FigureRows) {
        const double growth = last.*row.value - first.*row.value;
        out << "| " << name << " | " << row.name << " | " << value(row, first) << " | " << value(row, middle) << " | "
            << value(row, last) << " | "
            << (row.Answered(first) && row.Answered(last) ? (growth > 0 ? "+" : "") + FigureText(row, growth) : "-")
            << " | " << Verdict(row, soak.start, soak.tenth, soak.end, program) << " |\n";
    }
}

std::string DoneText(const Task& task)
{
    std::string text = Thousands(task.done) + " of " + Thousands(task.total);
    if (task.stopped)
        text += ", stopped after " + std::to_string(FailuresBeforeStopping) + " failures in a row";
    return text;
}

// The count, and what went wrong how often.
std::string FailedText(const Task& task)
{
    std::string text = Thousands(task.failed);
    const char* separator = ": ";
    for (const auto& [failure, count] : task.failures) {
        text += separator + failure + " (" + Thousands(count) + ")";
        separator = "; ";
    }
    return text;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct EndChecks {
    bool tried = false;
    bool slotEvent = false, registeredKey = false, hookedKey = false;
};

std::string Acted(const EndChecks& checks, bool acted)
{
    return !checks.tried ? "not tried" : acted ? "yes" : "**no**";
}

void WriteWorkDone(std::ostream& out, const std::string& commit, const Soak& soak)
{
    out << "## A week in minutes\n\n"
        << "A soak run, not a test: `./hotkey.sh bench soak` (`bench/Soak.cpp`) under Wine on a private\n"
        << "display, of the release build of commit `" << commit << "`, copied into a folder of its own with a\n"
        << "table of " << NormalRows << " normal and " << FnRows << " Fn hotkeys (the Fn rows put the key source's "
        << "hook in, the Applications key\nstanding in for Fn). `Hotkey.exe` was started as a user starts it and "
        << "started its own key\nsource. Then, interleaved (each step takes the kind furthest behind its share; a kill "
        << "as soon as\nthe keeper's pacing allows it, slot events while the keeper brings the next key source):\n\n"
        << "| what | done | failed |\n|---|---|---|\n"
        << "| slot events (key-down and key-up pairs posted together to the main window, each moving a window of "
           "the soak's own a step left or right within 2 s) | "
        << DoneText(soak.events) << " | " << FailedText(soak.events) << " |\n"
        << "| key source kills (`TerminateProcess`; each waited until the keeper had started another and it had "
           "attached) | "
        << DoneText(soak.kills) << " | " << FailedText(soak.kills) << " |\n"
        << "| dropped hooks (`KeySourceDropHookMessage`; keys typed then until the key source had put its hook "
           "back, within 5 s) | "
        << DoneText(soak.drops) << " | " << FailedText(soak.drops) << " |\n"
        << "| pauses and resumes (the tray menu's \"Pause hotkeys\", chosen with the keys; paused, the key source "
           "lets Ctrl+Alt+A go; resumed, it takes it and its hook back; each within 3 s) | "
        << DoneText(soak.pauses) << " | " << FailedText(soak.pauses) << " |\n"
        << "| table changes (the space key on an Fn row toggles its check box; the program writes the table "
           "file; each within 3 s) | "
        << DoneText(soak.changes) << " | " << FailedText(soak.changes) << " |\n\n";
}

void WriteFigureTable(std::ostream& out, const Soak& soak)
{
    out << "Figures of `Hotkey.exe` and of its key source, each read idle: after start-up, once a tenth of\n"
        << "each kind was done, and at the end. Growth that stops within the first tenth is the programs\n"
        << "settling; growth after it would be a leak. The key source was started anew after each kill, so\n"
        << "its columns compare different processes: the one running at the start (process "
        << soak.start.keySource.processId << "), after the\ntenth (process " << soak.tenth.keySource.processId
        << ") and at the end ("
        << (soak.end.taken ? "process " + std::to_string(soak.end.keySource.processId) + ", the last of the " +
                                 std::to_string(soak.keySourcesStarted) + " the keeper started\nafter the first"
                           : "not read, as the soak stopped early")
        << "). Noise, chosen: up to " << HandleNoise
        << " handles or file descriptors, " << GuiObjectNoise << " GDI or USER objects, and\n"
        << Format("%.0f", PrivateNoiseShare * 100) << "% of the memory read first (at least "
        << Format("%.0f", PrivateNoiseFloorBytes / 1024) << " KB); the goal is no growth beyond it.\n"
        << "\"Wine answers 0\" marks a figure Wine gives as 0 at both ends, which says nothing either way.\n"
        << "The working set is shown for reference only. The two rows marked Linux are read from Linux, of\n"
        << "the Wine process that runs each program (`RssAnon` in `/proc/PID/status`, the entries of\n"
        << "`/proc/PID/fd`): its private memory as Linux holds it and the files, sockets and pipes it holds\n"
        << "open, where Wine gives no figure.\n\n"
        << "| program | figure | start | after a tenth | end | growth | verdict |\n|---|---|---|---|---|---|---|\n";
    WriteFigures(out, "Hotkey.exe", soak, &Snapshot::program);
    WriteFigures(out, "HotkeyKeys.exe", soak, &Snapshot::keySource);
    out << "\n";
}

// The tray menu's other choices write Hotkey.ini or the Run value: a wrong
// item chosen by the soak's keys would show there.
std::string OtherMenuChoices(const std::string& folder)
{
    std::string lines;
    std::istringstream ini(FileText(folder + "Hotkey.ini"));
    for (std::string line; std::getline(ini, line);)
        if (!line.empty() && line[0] != ';' && line[0] != '\r')
            lines += (lines.empty() ? "" : ", ") + ("`" + line.substr(0, line.find('\r')) + "`");
    char value[512] = {};
    DWORD size = sizeof value;
    const bool runValue = RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                       "Hotkey", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS;
    if (lines.empty() && !runValue)
        return "none was made (no `Hotkey.ini`, no Run value)";
    return "**" + (lines.empty() ? std::string("no `Hotkey.ini`") : "`Hotkey.ini` holds " + lines) +
           (runValue ? ", and the Run value is set" : ", no Run value") + "**";
}

void WriteKeeperAndKeys(std::ostream& out, const Soak& soak, const EndChecks& checks, double seconds)
{
    if (!soak.stoppedBy.empty())
        out << "**The soak stopped early: " << soak.stoppedBy << (soak.keeperGaveUp ? ": the keeper gave up" : "")
            << ".** ";
    if (!soak.keeperGaveUp && !soak.comebacks.empty())
        out << "The keeper never gave up: after each kill a new key source had attached within "
            << Format("%.1f", *std::max_element(soak.comebacks.begin(), soak.comebacks.end())) << " s (median "
            << Format("%.1f", Median(soak.comebacks)) << " s; "
            << std::count_if(soak.comebacks.begin(), soak.comebacks.end(), [](double s) { return s > 10; })
            << " took longer than 10 s). ";
    if (soak.keySourcesEnded > 0)
        out << soak.keySourcesEnded << " of the key sources it started did not attach within its 10 s and were "
            << "ended by it\n(it counts each as a failure; the kills were paced for that too). ";
    const int failures = soak.events.failed + soak.drops.failed + soak.pauses.failed + soak.changes.failed;
    if (failures == 0)
        out << "The keys never stopped: every slot event moved the window, every\ndropped hook came back, every "
               "pause and resume and every table change took effect.\n";
    else
        out << "Some steps failed, as counted above.\n";
    out << "Other choices of the tray menu than \"Pause hotkeys\": " << OtherMenuChoices(soak.folder) << ".\n";
    out << "\nAt the end, with the last key source: a slot event acted: " << Acted(checks, checks.slotEvent)
        << "; Ctrl+Alt+A typed with `SendInput`\n(a hotkey the key source registered) acted: "
        << Acted(checks, checks.registeredKey)
        << "; the Applications key with 1 (the Fn hotkey its\nhook serves) acted: " << Acted(checks, checks.hookedKey)
        << "; each within 3 s.\n\n"
        << "Wall time: " << int(seconds) / 60 << " min " << int(seconds) % 60 << " s (load average "
        << FileText("Z:\\proc\\loadavg").substr(0, 4) << " at the end, on " << std::thread::hardware_concurrency()
        << " cores).\n";
}

int RunSoak(const std::string& folder, const std::string& output, const std::string& commit, bool quick)
{
    const double begin = Now();
    Counts counts;
    if (quick)
        counts = Counts{counts.slotEvents / 100, counts.kills / 100, counts.droppedHooks / 100, counts.pauses / 100,
                        counts.tableChanges / 100};
    Soak soak(folder, counts);
    SetCursorPos(0, 0);  // the tray menu opens where the pointer is: off its items
    if (!soak.Start()) {
        std::fprintf(stderr, "soak: Hotkey.exe did not come up with its key source within 30 s\n");
        soak.Stop();
        return 1;
    }
    soak.start = soak.TakeSnapshot();
    soak.Run();
    EndChecks checks;
    if (soak.ProgramRuns() && soak.keys.process) {
        soak.end = soak.TakeSnapshot();
        checks.tried = true;
        checks.slotEvent = soak.SlotEventPair().empty();
        checks.registeredKey = soak.RegisteredKeyWorks();
        checks.hookedKey = soak.HookedKeyWorks();
    }
    soak.Stop();
    std::ofstream out(output);
    WriteWorkDone(out, commit, soak);
    WriteFigureTable(out, soak);
    WriteKeeperAndKeys(out, soak, checks, Now() - begin);
    std::printf("soak written to %s\n", output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 || (argc == 5 && std::string(argv[4]) == "quick"))
        return RunSoak(WithBackslash(argv[1]), argv[2], argv[3], argc == 5);
    std::fprintf(stderr, "usage: soak PROGRAM_DIR OUTPUT.md COMMIT [quick]\n");
    return 2;
}
