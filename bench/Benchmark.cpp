// Measures the program against floors built the same way, interleaved in one
// run, and writes the figures as ratios to a Markdown file with a chart.
//
//   benchmark batch BENCH_DIR SAMPLES.txt [quick]
//       One batch of measurements, appended to SAMPLES.txt as "name value"
//       lines. BENCH_DIR holds two\ (Hotkey.exe, HotkeyRC.dll, HotkeyKeys.exe,
//       run with a table of two normal and two Fn rows), full\ (the same with
//       a 100-row table) and floors\ (BareWindow.exe, DesignFloor.exe with
//       HotkeyRC.dll, BareKeySource.exe). "quick" takes a tenth of the
//       samples, to try a change.
//   benchmark report BENCH_DIR OUTPUT.md CHART.mvg CHART_NAME COMMIT SAMPLES.txt...
//       The figures of all batches, with each batch's ratios to show how
//       stable they are, and the chart as Magick vector graphics.
#include <windows.h>
#include <psapi.h>

#include "table/TableCodec.h"
#include "bench/FloorStep.h"
#include "bench/BenchFolders.h"
#include "platform/ProgramNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Per batch. A percentile is shown only where every batch has at least
// TailSamples samples beyond it: 2000 keys a path give p95, 20000 hook
// calls p99.
struct Counts {
    int startRounds = 50;  // each of the four programs
    int warmBlocks = 20;   // for the program and the floor in turn
    int warmEventsPerBlock = 100;
    int keyBlocks = 4;     // each with the program started afresh
    int keyEventsPerBlock = 500;  // on each of the two key paths
    int heldRuns = 10;
    double idleSeconds = 60;
};
constexpr double TailSamples = 100;
constexpr double LookPauseSeconds = 50e-6;
constexpr int Step = 3;
const char* const BareKeySourceClass = "BareKeySource";

using Samples = std::map<std::string, std::vector<double>>;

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

bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    for (const double begin = Now(); Now() - begin < seconds; Sleep(1))
        if (condition())
            return true;
    return condition();
}

// ---------------------------------------------------------------- programs

struct Program {
    std::string exe;
    std::string folder;
    const char* windowClass;
};

struct Running {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    double shown = -1;  // seconds from the start until the window was shown
    double idle = -1;   // ... until the program first waited for input
};

HWND ShownWindowOf(DWORD processId, const char* windowClass)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, windowClass, nullptr); window;
         window = FindWindowExA(nullptr, window, windowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

bool Launch(const std::string& exe, const std::string& folder, PROCESS_INFORMATION& process,
            const std::string& arguments = "")
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    return CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process) != 0;
}

// Starts a program and polls until its window is shown and it waits for
// input; `shown` runs once the window is seen.
Running Start(const Program& program, const std::function<void()>& shown = nullptr)
{
    Running running;
    const double begin = Now();
    if (!Launch(program.exe, program.folder, running.process))
        return running;
    while (Now() - begin < 30 && (running.shown < 0 || running.idle < 0)) {
        if (running.shown < 0 && (running.window = ShownWindowOf(running.process.dwProcessId, program.windowClass))) {
            running.shown = Now() - begin;
            if (shown)
                shown();
        }
        if (running.idle < 0 && WaitForInputIdle(running.process.hProcess, 0) == 0)
            running.idle = Now() - begin;
        if (running.shown < 0 || running.idle < 0)
            Sleep(1);
    }
    return running;
}

void EndProcess(PROCESS_INFORMATION& process)
{
    if (!process.hProcess)
        return;
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    process = PROCESS_INFORMATION{};
}

bool WaitForNoKeySource(double seconds = 10)
{
    return WaitFor([] { return FindWindowA(KeySourceWindowClassName, nullptr) == nullptr; }, seconds);
}

// Key sources found running 3 s after their program ended, and ended then.
int KeySourcesLeftRunning = 0;

// The key source Hotkey.exe started ends with it; the next start must find
// none, as a user's start does. One left running is asked to end, and
// counted.
void Stop(Running& running, const std::string& keySourceFolder = "")
{
    if (!running.process.hProcess)
        return;
    PostMessageA(running.window, WM_CLOSE, 0, 0);
    EndProcess(running.process);
    if (keySourceFolder.empty() || WaitForNoKeySource(3))
        return;
    ++KeySourcesLeftRunning;
    PROCESS_INFORMATION stop{};
    if (Launch(keySourceFolder + KeySourceFileName, keySourceFolder, stop, "--stop"))
        EndProcess(stop);
    WaitForNoKeySource();
}

// The bare key source beside the design floor, as the key source beside
// the program.
struct BareKeys {
    PROCESS_INFORMATION process{};

    bool Launched(const std::string& folder) { return Launch(folder + "BareKeySource.exe", folder, process); }
    bool Start(const std::string& folder)
    {
        return Launched(folder) && WaitFor([] { return FindWindowA(BareKeySourceClass, nullptr) != nullptr; }, 10);
    }
    void Stop()
    {
        if (HWND window = FindWindowA(BareKeySourceClass, nullptr))
            PostMessageA(window, WM_CLOSE, 0, 0);
        EndProcess(process);
    }
};

double PeakWorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!process || !GetProcessMemoryInfo(process, &counters, sizeof counters))
        return 0;
    return double(counters.PeakWorkingSetSize);
}

// The process of the window of `windowClass`, opened to read its figures.
HANDLE ProcessOfWindow(const char* windowClass)
{
    HWND window = FindWindowA(windowClass, nullptr);
    DWORD id = 0;
    if (window)
        GetWindowThreadProcessId(window, &id);
    return id ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id) : nullptr;
}

double PeakWorkingSetOfWindow(const char* windowClass)
{
    HANDLE process = ProcessOfWindow(windowClass);
    const double peak = PeakWorkingSet(process);
    if (process)
        CloseHandle(process);
    return peak;
}

// CPU time of a program's main thread, where all its windows live. Wine
// reports no times for another process as a whole, but does for a thread.
double CpuSeconds(HANDLE thread)
{
    if (!thread)
        return 0;
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(thread, &created, &ended, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& time) {
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The thread of the window of `windowClass`, for its CPU time.
HANDLE ThreadOfWindow(const char* windowClass)
{
    HWND window = FindWindowA(windowClass, nullptr);
    const DWORD thread = window ? GetWindowThreadProcessId(window, nullptr) : 0;
    return thread ? OpenThread(THREAD_QUERY_INFORMATION, FALSE, thread) : nullptr;
}

// ---------------------------------------------------------------- the tables

HotkeySlot MoveSlot(uint8_t modifier, uint8_t scanCode, uint8_t action)
{
    return MakeSlot(modifier, scanCode, action, Step);
}

constexpr uint8_t ScanCodeA = 30;
constexpr uint8_t ScanCodeB = 48;

// Slot 0 (Ctrl+Alt+A) moves the window right and slot 1 (Ctrl+Alt+B) left;
// the first two Fn slots do the same with Fn+A and Fn+B. `full` fills the
// other 93 normal slots and the three other Fn slots as well.
void WriteTable(const std::string& folder, bool full)
{
    auto table = std::make_unique<HotkeyTable>();
    table->Slots[0] = MoveSlot(ModCtrlAlt, ScanCodeA, ActMoveRight);
    table->Slots[1] = MoveSlot(ModCtrlAlt, ScanCodeB, ActMoveLeft);
    int used = 2;
    for (uint8_t scanCode = 2; full && used < NormalSlotCount; ++scanCode)
        table->Slots[used++] = MoveSlot(scanCode <= 88 ? ModCtrlShift : ModAltShift,
                                        uint8_t(scanCode <= 88 ? scanCode : scanCode - 87), ActMoveDown);
    table->Header.NormalCount = uint32_t(used);
    table->Slots[FirstFnSlot] = MoveSlot(FnModifier, ScanCodeA, ActMoveRight);
    table->Slots[FirstFnSlot + 1] = MoveSlot(FnModifier, ScanCodeB, ActMoveLeft);
    for (int i = 2; full && i < FnSlotCount; ++i)
        table->Slots[FirstFnSlot + i] = MoveSlot(FnModifier, uint8_t(2 + i), ActMoveUp);
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(*table);
    std::ofstream(folder + "Hotkey.tbl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ---------------------------------------------------------------- events

LONG Left(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.left;
}

void BringToFront(HWND window)
{
    SetForegroundWindow(window);
    WaitFor([window] { return GetForegroundWindow() == window; }, 1);
    Sleep(50);
}

// Each look is a request to the Wine server: a pause between looks leaves
// it free for the programs measured.
void PauseBetweenLooks()
{
    for (const double look = Now(); Now() - look < LookPauseSeconds;) {
    }
}

// Seconds from `cause` until the window has moved; -1 when it did not
// within the deadline.
double UntilMoved(HWND window, const std::function<void()>& cause, double deadline)
{
    const LONG before = Left(window);
    const double begin = Now();
    cause();
    while (Left(window) == before) {
        if (Now() - begin > deadline)
            return -1;
        PauseBetweenLooks();
    }
    return Now() - begin;
}

// A slot event posted from this process to `receiver`, as a key source
// posts it, until the foreground window `target` has moved.
double SlotEventLatency(HWND receiver, HWND target, int slot)
{
    const double latency =
        UntilMoved(target, [receiver, slot] { PostMessageA(receiver, WM_USER, 0, slot); }, 2);
    PostMessageA(receiver, WM_USER, 1, slot);
    Sleep(15);
    return latency;
}

void SendKeys(std::initializer_list<WORD> keys, bool up)
{
    for (WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (key == VK_APPS ? KEYEVENTF_EXTENDEDKEY : 0);
        SendInput(1, &input, sizeof input);
    }
}

// The two ways a key reaches the program: a combination registered with the
// system (Ctrl+Alt+letter), and the stand-in Fn key (the Applications key)
// held with a letter, which only a keyboard hook sees.
enum class KeyPath { Registered, StandIn };

const char* PathName(KeyPath path)
{
    return path == KeyPath::Registered ? "reg" : "hook";
}

void PressKeys(KeyPath path, WORD letter)
{
    if (path == KeyPath::Registered)
        SendKeys({VK_LCONTROL, VK_LMENU, letter}, false);
    else
        SendKeys({VK_APPS, letter}, false);
}

void ReleaseKeys(KeyPath path, WORD letter)
{
    if (path == KeyPath::Registered)
        SendKeys({letter, VK_LMENU, VK_LCONTROL}, true);
    else
        SendKeys({letter, VK_APPS}, true);
}

// A (slot 0, right) or B (slot 1, left) typed with SendInput on `path`,
// from the letter's key-down until the window has moved.
double KeyLatency(HWND window, KeyPath path, int slot)
{
    const WORD letter = slot == 0 ? 'A' : 'B';
    const double latency = UntilMoved(window, [path, letter] { PressKeys(path, letter); }, 1);
    ReleaseKeys(path, letter);
    Sleep(15);
    return latency;
}

// The key source (or its floor) has found its target and took up both paths.
bool WaitForKeys(HWND window)
{
    for (const double begin = Now(); Now() - begin < 10;) {
        bool all = true;
        for (KeyPath path : {KeyPath::Registered, KeyPath::StandIn})
            all = KeyLatency(window, path, 0) > 0 && KeyLatency(window, path, 1) > 0 && all;
        if (all)
            return true;
    }
    return false;
}

// The held key: Ctrl+Alt+letter held for a second as the X server's own
// keys, typed by the run's key helper (hotkey.sh) on request: under Wine a
// key held with SendInput is let go in the key state while still held.
// The steps a second while held, and the seconds from the release until
// the last step.
struct Held {
    double stepsPerSecond = 0;
    double releaseToLastStep = -1;
};

class XKeys {
public:
    explicit XKeys(const std::string& benchDir) : dir_(benchDir) {}
    bool Available() const { return GetFileAttributesA((dir_ + "keys.run").c_str()) != INVALID_FILE_ATTRIBUTES; }
    bool Ask(const std::string& request) const
    {
        const std::string draft = dir_ + "keys.draft";
        DeleteFileA((dir_ + "keys.done").c_str());
        std::ofstream(draft) << request;
        return MoveFileExA(draft.c_str(), (dir_ + "keys.request").c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
    bool Typed() const
    {
        const std::string done = dir_ + "keys.done";
        return WaitFor([&done] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5);
    }

private:
    std::string dir_;
};

Held HoldKey(const XKeys& keys, HWND window, int slot)
{
    const std::string letter = slot == 0 ? "a" : "b";
    const int key = slot == 0 ? 'A' : 'B';
    const LONG before = Left(window);
    Held held;
    if (!keys.Ask("down " + letter) || !keys.Typed())
        return held;
    const double begin = Now();
    WaitFor([&] { return Now() - begin >= 1.0; }, 2);
    // The release is when the system's key state says so, as the key
    // source reads it.
    if (!keys.Ask("up " + letter) || !WaitFor([key] { return !(GetAsyncKeyState(key) & 0x8000); }, 5))
        return held;
    const double released = Now();
    held.stepsPerSecond = std::abs(double(Left(window) - before)) / Step / (released - begin);
    // The last step is the last change of place seen within 300 ms.
    LONG last = Left(window);
    double lastChange = released;
    while (Now() - released < 0.3) {
        const LONG now = Left(window);
        if (now != last) {
            last = now;
            lastChange = Now();
        }
        PauseBetweenLooks();
    }
    held.releaseToLastStep = lastChange - released;
    return keys.Typed() ? held : Held{};
}

// ---------------------------------------------------------------- hook times

// The hook of the window of `windowClass` times itself from now on.
bool StartHookTimes(const char* windowClass)
{
    HWND window = FindWindowA(windowClass, nullptr);
    DWORD_PTR answer = 0;
    return window && SendMessageTimeoutA(window, HookTimesMessage, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer);
}

std::vector<double> ReadHookTimes(const char* windowClass)
{
    std::vector<double> seconds;
    HWND window = FindWindowA(windowClass, nullptr);
    const LRESULT count = window ? SendMessageA(window, HookTimesMessage, 1, 0) : 0;
    for (LRESULT i = 0; i < count; ++i)
        seconds.push_back(double(SendMessageA(window, HookTimesMessage, 2, i)) / 1e9);
    return seconds;
}

// ---------------------------------------------------------------- one batch

struct Bench {
    std::string dir;
    Counts counts;
    Program bare, floor, two, full;
    Samples samples;
    int misses = 0;

    Bench(const std::string& benchDir, const Counts& batchCounts)
        : dir(benchDir),
          counts(batchCounts),
          bare{benchDir + "floors\\BareWindow.exe", benchDir + "floors\\", "BareWindow"},
          floor{benchDir + "floors\\DesignFloor.exe", benchDir + "floors\\", "DesignFloor"},
          two{benchDir + "two\\Hotkey.exe", benchDir + "two\\", MainWindowClassName},
          full{benchDir + "full\\Hotkey.exe", benchDir + "full\\", MainWindowClassName}
    {
    }

    void Add(const std::string& name, double value) { samples[name].push_back(value); }

    // The peak working set of a program and of the key source beside it,
    // once that one has its window and has settled.
    double PeakWithKeySource(HANDLE process, const char* keySourceClass)
    {
        if (!WaitFor([keySourceClass] { return FindWindowA(keySourceClass, nullptr) != nullptr; }, 10))
            ++misses;
        Sleep(300);
        return PeakWorkingSet(process) + PeakWorkingSetOfWindow(keySourceClass);
    }

    // One start of a program, with the key source beside it where it has
    // one: Hotkey.exe starts its own once the window is up, the design
    // floor gets the bare one as soon as its window is seen.
    void StartOnce(const char* name, Program& program)
    {
        const bool isFloor = &program == &floor;
        BareKeys bareKeys;
        Running running = Start(program, [&] {
            if (isFloor)
                bareKeys.Launched(floor.folder);
        });
        if (running.shown >= 0 && running.idle >= 0) {
            Add(std::string("start.shown.") + name, running.shown);
            Add(std::string("start.idle.") + name, running.idle);
            Sleep(200);  // the first paints
            const double memory =
                &program == &bare ? PeakWorkingSet(running.process.hProcess)
                                  : PeakWithKeySource(running.process.hProcess,
                                                      isFloor ? BareKeySourceClass : KeySourceWindowClassName);
            Add(std::string("memory.") + name, memory);
        } else {
            ++misses;
        }
        bareKeys.Stop();
        Stop(running, program.folder);
    }

    // Each round starts the four programs in a rotated order, one at a time.
    void StartUps()
    {
        const std::pair<const char*, Program*> programs[] = {
            {"bare", &bare}, {"floor", &floor}, {"two", &two}, {"full", &full}};
        for (int round = 0; round < counts.startRounds; ++round)
            for (int k = 0; k < 4; ++k) {
                const auto& [name, program] = programs[(round + k) % 4];
                WriteTable(two.folder, false);
                WriteTable(full.folder, true);
                StartOnce(name, *program);
            }
    }

    // Asks the running key source to end, as `HotkeyKeys.exe --stop` does;
    // the program's keeper then starts none until one attaches anew.
    void StopKeySource()
    {
        PROCESS_INFORMATION stop{};
        if (Launch(two.folder + KeySourceFileName, two.folder, stop, "--stop"))
            EndProcess(stop);
        WaitForNoKeySource();
    }

    // The key source as it runs on Windows: the one Hotkey.exe started is
    // asked to end and one without Wine's keep-alive and front-window
    // timers (--hook-as-windows) takes its place, attached to the program
    // (started by hand, as it stays until asked to end).
    // The program keeps a key source running: the one it starts again when
    // asked to end may come first, and ours then ends as the second. Tried
    // until ours is the one up.
    bool KeySourceAsOnWindows()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            StopKeySource();
            PROCESS_INFORMATION keys{};
            if (!Launch(two.folder + KeySourceFileName, two.folder, keys, "--fn-key apps --hook-as-windows"))
                return false;
            CloseHandle(keys.hThread);
            WaitFor([] { return FindWindowA(KeySourceWindowClassName, nullptr) != nullptr; }, 10);
            DWORD owner = 0;
            GetWindowThreadProcessId(FindWindowA(KeySourceWindowClassName, nullptr), &owner);
            const bool ours = owner == keys.dwProcessId && WaitForSingleObject(keys.hProcess, 0) == WAIT_TIMEOUT;
            CloseHandle(keys.hProcess);
            if (ours)
                return true;
        }
        return false;
    }

    // Both programs with their key sources, all idle.
    void IdleCpu(Running& bareRun, Running& floorRun, Running& twoRun)
    {
        if (!KeySourceAsOnWindows())
            ++misses;
        Sleep(3000);  // attached and settled
        HANDLE keys = ThreadOfWindow(KeySourceWindowClassName), bareKeys = ThreadOfWindow(BareKeySourceClass);
        if (!keys || !bareKeys)
            ++misses;
        const std::pair<const char*, HANDLE> threads[] = {{"idle.bare", bareRun.process.hThread},
                                                          {"idle.floor", floorRun.process.hThread},
                                                          {"idle.two", twoRun.process.hThread},
                                                          {"idle.keys", keys},
                                                          {"idle.barekeys", bareKeys}};
        double before[5];
        for (int i = 0; i < 5; ++i)
            before[i] = CpuSeconds(threads[i].second);
        const double begin = Now();
        Sleep(DWORD(counts.idleSeconds * 1000));
        const double minutes = (Now() - begin) / 60;
        for (int i = 0; i < 5; ++i)
            if (threads[i].second)
                Add(threads[i].first, (CpuSeconds(threads[i].second) - before[i]) / minutes);
        for (HANDLE thread : {keys, bareKeys})
            if (thread)
                CloseHandle(thread);
    }

    void Record(const std::string& name, double latency)
    {
        if (latency > 0)
            Add(name, latency);
        else
            ++misses;
    }

    // Blocks of slot events to the program and to the design floor in
    // turn, each moving the same foreground window of a third process (the
    // bare window), as a user's hotkey moves another program's window; and
    // the CPU time each spent per event.
    void WarmEvents(Running& floorRun, Running& twoRun, HWND target)
    {
        const double floorCpu = CpuSeconds(floorRun.process.hThread), twoCpu = CpuSeconds(twoRun.process.hThread);
        BringToFront(target);
        for (int block = 0; block < counts.warmBlocks; ++block) {
            for (int i = 0; i < counts.warmEventsPerBlock; ++i)
                Record("event.bare", SlotEventLatency(floorRun.window, target, i % 2));
            for (int i = 0; i < counts.warmEventsPerBlock; ++i)
                Record("event.two", SlotEventLatency(twoRun.window, target, i % 2));
        }
        const double events = counts.warmBlocks * counts.warmEventsPerBlock;
        Add("eventcpu.bare", (CpuSeconds(floorRun.process.hThread) - floorCpu) / events);
        Add("eventcpu.two", (CpuSeconds(twoRun.process.hThread) - twoCpu) / events);
    }

    // One block of keys on each path, then the held keys; `who` is "two"
    // (the key source and Hotkey.exe) or "bare" (the bare key source and
    // the design floor), `keysClass` the window whose hook times itself.
    void KeyBlock(const char* who, const char* keysClass, HWND target, bool withHeld)
    {
        BringToFront(target);
        if (!WaitForKeys(target)) {
            misses += 2 * counts.keyEventsPerBlock;
            return;
        }
        if (!StartHookTimes(keysClass))
            ++misses;
        for (KeyPath path : {KeyPath::Registered, KeyPath::StandIn})
            for (int i = 0; i < counts.keyEventsPerBlock; ++i)
                Record(std::string("key.") + PathName(path) + "." + who, KeyLatency(target, path, i % 2));
        for (double seconds : ReadHookTimes(keysClass))
            Add(std::string("hook.") + who, seconds);
        const XKeys keys(dir);
        for (int run = 0; withHeld && keys.Available() && run < counts.heldRuns; ++run) {
            const Held held = HoldKey(keys, target, run % 2);
            if (held.releaseToLastStep < 0) {
                ++misses;
                continue;
            }
            Add(std::string("held.steps.") + who, held.stepsPerSecond);
            Add(std::string("held.release.") + who, held.releaseToLastStep);
        }
    }

    // Blocks of keys through the key source (to the program) and through
    // the bare key source (to the design floor) in turn, each moving the
    // bare window in front. Two hooks at once would take each other's keys
    // and a combination is registered once, so the program (and with it its
    // key source) ends before the bare key source runs.
    void KeyEvents(HWND target)
    {
        for (int block = 0; block < counts.keyBlocks; ++block) {
            const bool withHeld = block == 0;
            WriteTable(two.folder, false);
            Running twoRun = Start(two);
            if (twoRun.window && WaitFor([] { return FindWindowA(KeySourceWindowClassName, nullptr) != nullptr; }, 10))
                KeyBlock("two", KeySourceWindowClassName, target, withHeld);
            else
                misses += 2 * counts.keyEventsPerBlock;
            Stop(twoRun, two.folder);
            BareKeys bareKeys;
            if (bareKeys.Start(floor.folder))
                KeyBlock("bare", BareKeySourceClass, target, withHeld);
            bareKeys.Stop();
        }
    }

    void WarmPrograms()
    {
        WriteTable(two.folder, false);
        Running bareRun = Start(bare);
        BareKeys bareKeys;
        Running floorRun = Start(floor, [&] { bareKeys.Launched(floor.folder); });
        Running twoRun = Start(two);
        if (bareRun.window && floorRun.window && twoRun.window) {
            IdleCpu(bareRun, floorRun, twoRun);
            WarmEvents(floorRun, twoRun, bareRun.window);
        } else {
            ++misses;
        }
        StopKeySource();
        Stop(twoRun, two.folder);
        bareKeys.Stop();
        if (bareRun.window && floorRun.window)
            KeyEvents(bareRun.window);
        Stop(floorRun);
        Stop(bareRun);
    }

    void Write(const std::string& file) const
    {
        std::ofstream out(file, std::ios::app);
        char line[128];
        for (const auto& [name, values] : samples)
            for (double value : values) {
                std::snprintf(line, sizeof line, "%s %.9g\n", name.c_str(), value);
                out << line;
            }
        out << "misses " << misses << "\n";
        out << "leftrunning " << KeySourcesLeftRunning << "\n";
    }
};


// ---------------------------------------------------------------- the report

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

Samples ReadSamples(const std::string& file)
{
    Samples samples;
    std::ifstream in(file);
    std::string name;
    double value;
    while (in >> name >> value)
        samples[name].push_back(value);
    return samples;
}

Samples Pooled(const std::vector<Samples>& batches)
{
    Samples pooled;
    for (const Samples& batch : batches)
        for (const auto& [name, values] : batch)
            pooled[name].insert(pooled[name].end(), values.begin(), values.end());
    return pooled;
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct RatioRow {
    std::string figure;
    std::string program;   // sample name of the program
    std::string floor;     // sample name of the floor
    std::string floorText;
    double fraction;       // the percentile compared
    double scale;          // to the unit shown
    const char* format;    // of one value in that unit
};

class Report {
public:
    Report(const std::vector<Samples>& batches) : batches_(batches), pooled_(Pooled(batches)) {}

    double Value(const Samples& samples, const std::string& name, double fraction) const
    {
        auto found = samples.find(name);
        return found == samples.end() ? 0 : Percentile(found->second, fraction);
    }

    double Ratio(const Samples& samples, const RatioRow& row) const
    {
        const double floorValue = Value(samples, row.floor, row.fraction);
        return floorValue > 0 ? Value(samples, row.program, row.fraction) / floorValue : 0;
    }

    // The mean of the batches' ratios: each batch compares figures measured
    // side by side, where pooling would mix the levels of different loads.
    double MeanRatio(const RatioRow& row) const
    {
        double sum = 0;
        for (const Samples& batch : batches_)
            sum += Ratio(batch, row);
        return batches_.empty() ? 0 : sum / double(batches_.size());
    }

    // The ratio over all batches, each batch's own, and their spread.
    std::string Line(const RatioRow& row, double& spread) const
    {
        std::string perBatch;
        double low = 1e9, high = 0;
        for (const Samples& batch : batches_) {
            const double ratio = Ratio(batch, row);
            perBatch += (perBatch.empty() ? "" : " / ") + Format("%.2f", ratio);
            low = std::min(low, ratio);
            high = std::max(high, ratio);
        }
        spread = high - low;
        return "| " + row.figure + " | " + Format(row.format, Value(pooled_, row.program, row.fraction) * row.scale) +
               " | " + Format(row.format, Value(pooled_, row.floor, row.fraction) * row.scale) + " " + row.floorText +
               " | **" + Format("%.2f", MeanRatio(row)) + "** | " + perBatch + " | " + Format("%.2f", spread) +
               " |\n";
    }

    // Every batch holds TailSamples samples beyond the percentile, of the
    // program and of the floor; a median of start-up rests on the starts.
    bool Reportable(const RatioRow& row) const
    {
        if (row.fraction <= 0.5 && (row.program.rfind("start.", 0) == 0 || row.program.rfind("memory.", 0) == 0))
            return true;
        for (const Samples& batch : batches_)
            for (const std::string& name : {row.program, row.floor}) {
                auto found = batch.find(name);
                const double size = found == batch.end() ? 0 : double(found->second.size());
                if (size * (1 - row.fraction) < TailSamples)
                    return false;
            }
        return true;
    }

    size_t Count(const std::string& name) const
    {
        auto found = pooled_.find(name);
        return found == pooled_.end() ? 0 : found->second.size();
    }

    const Samples& All() const { return pooled_; }
    const std::vector<Samples>& Batches() const { return batches_; }

private:
    std::vector<Samples> batches_;
    Samples pooled_;
};

std::vector<RatioRow> StartRows()
{
    const double ms = 1000;
    return {
        {"start-up to the main window shown, p50", "start.shown.two", "start.shown.bare", "(bare window)", 0.5, ms, "%.0f ms"},
        {"start-up to the main window shown, p50", "start.shown.two", "start.shown.floor", "(design floor)", 0.5, ms, "%.0f ms"},
        {"start-up to input idle, p50", "start.idle.two", "start.idle.bare", "(bare window)", 0.5, ms, "%.0f ms"},
        {"start-up to input idle, p50", "start.idle.two", "start.idle.floor", "(design floor)", 0.5, ms, "%.0f ms"},
        {"100-row table: start-up to shown, p50", "start.shown.full", "start.shown.two", "(2-row table)", 0.5, ms, "%.0f ms"},
        {"100-row table: start-up to input idle, p50", "start.idle.full", "start.idle.two", "(2-row table)", 0.5, ms, "%.0f ms"},
        {"100-row table: start-up to shown, p50", "start.shown.full", "start.shown.floor", "(design floor)", 0.5, ms, "%.0f ms"},
    };
}

std::vector<RatioRow> MemoryRows()
{
    const double mb = 1.0 / 1048576;
    return {
        {"peak working set with the key source, p50", "memory.two", "memory.floor",
         "(design floor with the bare key source)", 0.5, mb, "%.1f MB"},
        {"100-row table: peak working set with the key source, p50", "memory.full", "memory.floor",
         "(design floor with the bare key source)", 0.5, mb, "%.1f MB"},
        {"peak working set with the key source, p50", "memory.two", "memory.bare", "(bare window alone, for scale)",
         0.5, mb, "%.1f MB"},
    };
}

std::vector<RatioRow> LatencyRows()
{
    const double ms = 1000;
    std::vector<RatioRow> rows;
    const auto percentiles = {std::pair{"p50", 0.5}, {"p90", 0.9}, {"p95", 0.95}, {"p99", 0.99}};
    for (const auto& [label, fraction] : percentiles)
        rows.push_back({std::string("warm slot-event latency, ") + label, "event.two", "event.bare",
                        "(design floor, same calls)", fraction, ms, "%.3f ms"});
    for (const auto& [label, fraction] : percentiles)
        rows.push_back({std::string("key-to-action, registered hotkey, ") + label, "key.reg.two", "key.reg.bare",
                        "(bare program registering it, posting to the design floor)", fraction, ms, "%.3f ms"});
    for (const auto& [label, fraction] : percentiles)
        rows.push_back({std::string("key-to-action, stand-in Fn key, ") + label, "key.hook.two", "key.hook.bare",
                        "(bare hook posting to the design floor)", fraction, ms, "%.3f ms"});
    return rows;
}

std::vector<RatioRow> HookRows()
{
    const double us = 1e6;
    return {
        {"time inside the hook per key call, p50", "hook.two", "hook.bare", "(bare key source's hook)", 0.5, us,
         "%.1f us"},
        {"time inside the hook per key call, p99", "hook.two", "hook.bare", "(bare key source's hook)", 0.99, us,
         "%.1f us"},
    };
}

struct Goal {
    std::string text;
    double measured;
    double limit;
    std::string perBatch;  // the measured value of each batch
    int batchesMet;        // of batchesRun
    int batchesRun;
    std::string lever;     // what was tried where it is missed, and what it gave
};

std::string PerBatchRatios(const Report& report, const RatioRow& row)
{
    std::string text;
    for (const Samples& batch : report.Batches())
        text += (text.empty() ? "" : " / ") + Format("%.2f", report.Ratio(batch, row));
    return text;
}

int BatchesMet(const Report& report, const RatioRow& row, double limit)
{
    int met = 0;
    for (const Samples& batch : report.Batches())
        met += report.Ratio(batch, row) <= limit ? 1 : 0;
    return met;
}

// A figure of each batch on its own (not a ratio): its percentile.
Goal AbsoluteGoal(const Report& report, const std::string& text, const std::string& name, double fraction,
                  double scale, double limit, const std::string& lever = "")
{
    std::string perBatch;
    int met = 0;
    for (const Samples& batch : report.Batches()) {
        const double value = report.Value(batch, name, fraction) * scale;
        perBatch += (perBatch.empty() ? "" : " / ") + Format("%.1f", value);
        met += value <= limit ? 1 : 0;
    }
    return Goal{text, report.Value(report.All(), name, fraction) * scale, limit, perBatch, met,
                int(report.Batches().size()), lever};
}

// No symbol table and no debug sections (whose long names live in the
// symbols' string table, so a stripped file has none).
bool CarriesSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER))
        return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > bytes.size())
        return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    if (nt->FileHeader.PointerToSymbolTable != 0 || nt->FileHeader.NumberOfSymbols != 0)
        return true;
    const auto* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const std::string name(reinterpret_cast<const char*>(section->Name),
                               strnlen(reinterpret_cast<const char*>(section->Name), 8));
        if (name[0] == '/' || name.rfind(".debug", 0) == 0)
            return true;
    }
    return false;
}

std::string FileSizeText(const std::string& path, double& bytes)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    bytes = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? double(data.nFileSizeLow) : 0;
    return Format("%.0f", bytes / 1024) + " KB";
}

// What was tried for a goal, told where it is missed (kept up to date by
// hand with the levers pulled).
const char* const StartUpLever =
    "the design floor adds its tray icon as the program does (on the first timer message once the shown window "
    "is idle), so neither start pays the shell's round trip before it is shown. The lever left is the hidden "
    "application window beside the main window; tried: a build without it started 1.02x and 1.04x the design "
    "floor where this build started 1.12x and 1.13x (two rounds of 12 starts each, interleaved, on an idle "
    "machine). It stays: it owns the main window and through it the dialogs, which is the documented way to keep "
    "a window off the taskbar while it stays in Alt+Tab; without it the main window shows a taskbar button, or "
    "with the tool-window style leaves Alt+Tab, and the tray's minimize loses the window it animates to.";
const char* const MemoryLever =
    "the key source asks the system whether a full-screen program, a full-screen Direct3D program or the "
    "presentation mode is on (SHQueryUserNotificationState) at each change of the front window, which loads "
    "the shell's library into it; the bare key source asks nothing. Tried: a key source without that question "
    "gave 47.0 MB and 1.08x where this one gave 48.0 MB and 1.10x (a trial batch, the memory ratios hold to "
    "the hundredth between batches), so the shell's library is the difference. It stays: the window geometry "
    "shows a full-screen program without a frame, but not the presentation mode a notebook's user switches on "
    "with a framed program in front.";
const char* const WarmLever =
    "a move reads the desktop's bounds once until the monitors change (WM_DISPLAYCHANGE) instead of at every "
    "key press: four system metrics, about 0.8 ms a press under Wine, which had taken this ratio from 1.05 to "
    "1.55 in a trial batch once the moves were bounded; after it, 0.89-1.06 in trial batches. Left: the check "
    "that the window in front is not the desktop (its title), one request to the Wine server more than the "
    "floor makes.";
const char* const KeyLever =
    "the key source posts the slot event first and then sends its masking key (for Alt combinations: a front "
    "program that sees Alt pressed and released with no key between opens its menu), two key events through the "
    "system right when the program acts, which the bare key source does not send. Tried: a key source sending no "
    "mask gave 1.07x and 0.96x (p50) where this one gave 1.09x and 1.21x in the same short trial batches, so the "
    "mask is the difference. A mask sent at the first look at the key (10 ms on) instead was built and dropped: "
    "with the look that much sooner, a second press of the same hotkey whose key-up the key state did not show "
    "yet was taken for a repeat (an end-to-end test's quick double press). The mask stays at the press: a menu "
    "opened by a hotkey is worse than a few milliseconds.";
const char* const HookPathLever =
    "the key source's hook does more per key than the bare hook: its matcher keeps the held keys and the last "
    "key's repeat timing (for key-ups the hook never sees) and asks the system's key state of held modifiers. "
    "Tried: a key source without its raw-input watch for a lost hook (a second message per key on its thread) "
    "gave 1.02x and 1.13x (p50) where this one gave 0.98x and 1.06x in the same short trial batches: not the "
    "cost, so the watch stays. The rest follows the machine's load more than the hook.";
const char* const IdleLever =
    "measured as the key source runs on Windows (--hook-as-windows): attached, it waits on the program's "
    "process and sets no timer. Under Wine it must fetch a message every 4 s, or Wine takes its thread for hung "
    "and passes the next key by its hook, and it looks at the front window every 200 ms, as Wine raises no "
    "front-window events for other processes.";
const char* const HookLever =
    "the hook only matches and posts; each post and each CallNextHookEx is a request to the Wine server, whose "
    "queue the benchmark's own look for the moved window shares, so the tail follows that queue more than the "
    "hook's own work.";
const char* const KeySourceSizeLever =
    "the key source is built for size (-Os; 115 KB to 89 KB) and without the C++ library's wide-string code "
    "(it hashes the front program's file name in place).";
const char* const ProgramSizeLever =
    "Hotkey.exe no longer links the C++ library's name demangler (its own handler tells an uncaught fault in a "
    "message box; 45 KB) and its picture decoder is built without SIMD code, whose tables included the encoder's "
    "(175 KB; the largest skin decodes in 0.8 ms instead of 0.4 ms).";

// ---------------------------------------------------------------- the chart

struct Curve {
    std::string samples;
    const char* label;
    const char* colour;
};

// One panel: the cumulative distribution of each curve's samples in ms.
void ChartPanel(std::ostream& out, const Samples& all, int left, const char* title,
                const std::vector<Curve>& curves, double scale)
{
    const int top = 40, width = 340, height = 260;
    double high = 0;
    for (const Curve& curve : curves)
        if (all.count(curve.samples))
            high = std::max(high, Percentile(all.at(curve.samples), 0.99) * scale);
    high = high > 0 ? high * 1.25 : 1;  // the last hundredth runs off to the right
    out << "stroke gray fill none stroke-width 1\nrectangle " << left << "," << top << " " << left + width << ","
        << top + height << "\n";
    out << "stroke none fill black font-size 13\ntext " << left << "," << top - 12 << " \"" << title << "\"\n";
    out << "font-size 11\n";
    for (int tick = 0; tick <= 4; ++tick) {
        const int x = left + width * tick / 4;
        out << "text " << x - 10 << "," << top + height + 16 << " \"" << Format(high < 10 ? "%.1f" : "%.0f", high * tick / 4)
            << "\"\n";
        const int y = top + height - height * tick / 4;
        out << "text " << left - 30 << "," << y + 4 << " \"" << Format("%.2f", tick / 4.0) << "\"\n";
    }
    out << "text " << left + width / 2 - 40 << "," << top + height + 32 << " \"milliseconds\"\n";
    int legend = 0;
    for (const Curve& curve : curves) {
        if (!all.count(curve.samples))
            continue;
        std::vector<double> values = all.at(curve.samples);
        std::sort(values.begin(), values.end());
        out << "stroke " << curve.colour << " stroke-width 2 fill none\npolyline";
        for (size_t i = 0; i < values.size(); ++i) {
            const double x = left + std::min(values[i] * scale / high, 1.0) * width;
            const double y = top + height - height * double(i + 1) / double(values.size());
            out << " " << Format("%.1f", x) << "," << Format("%.1f", y);
        }
        // Top left: a share rising to the right leaves that corner empty.
        out << "\nstroke none fill " << curve.colour << "\ntext " << left + 10 << "," << top + 18 + 14 * legend++
            << " \"" << curve.label << "\"\n";
    }
}

void WriteChart(const std::string& file, const Samples& all)
{
    std::ofstream out(file);
    out << "viewbox 0 0 1240 360\nfill white\nrectangle 0,0 1240,360\nfont DejaVu-Sans\n";
    ChartPanel(out, all, 60, "Start-up to the main window shown (share of starts)",
               {{"start.shown.bare", "bare window", "gray"},
                {"start.shown.floor", "design floor", "green"},
                {"start.shown.two", "Hotkey.exe, 2 rows", "blue"},
                {"start.shown.full", "Hotkey.exe, 100 rows", "red"}},
               1000);
    ChartPanel(out, all, 475, "Warm slot-event latency (share of events)",
               {{"event.bare", "design floor", "gray"}, {"event.two", "Hotkey.exe", "blue"}}, 1000);
    ChartPanel(out, all, 890, "Key-to-action latency (share of keys)",
               {{"key.reg.bare", "registered, floor", "gray"},
                {"key.reg.two", "registered, Hotkey", "blue"},
                {"key.hook.bare", "stand-in, floor", "green"},
                {"key.hook.two", "stand-in, Hotkey", "red"}},
               1000);
}

// ---------------------------------------------------------------- the file

void WriteRatioTable(std::ostream& out, const Report& report, const std::vector<RatioRow>& rows, double& worstSpread)
{
    out << "| figure | Hotkey.exe | floor | ratio | ratio per batch | spread |\n|---|---|---|---|---|---|\n";
    std::string left;
    for (const RatioRow& row : rows) {
        if (!report.Reportable(row)) {
            left += (left.empty() ? "" : ", ") + row.figure;
            continue;
        }
        double spread = 0;
        out << report.Line(row, spread);
        worstSpread = std::max(worstSpread, spread);
    }
    out << "\n";
    if (!left.empty())
        out << "Left out, as some batch has fewer than " << Format("%.0f", TailSamples)
            << " samples beyond the percentile: " << left << ".\n\n";
}

// Met when met in at least two of three batches (a majority of them).
bool Met(const Goal& goal)
{
    return goal.batchesRun ? goal.batchesMet * 3 >= goal.batchesRun * 2 : goal.measured <= goal.limit;
}

void WriteGoals(std::ostream& out, const std::vector<Goal>& goals)
{
    out << "## Goals\n\nA goal measured per batch is met when it holds in at least two thirds of the batches.\n\n"
        << "| goal | measured | per batch | met |\n|---|---|---|---|\n";
    std::string reasons;
    for (const Goal& goal : goals) {
        const std::string batches =
            goal.batchesRun ? goal.perBatch + " (" + std::to_string(goal.batchesMet) + " of " +
                                  std::to_string(goal.batchesRun) + ")"
                            : "-";
        out << "| " << goal.text << " | " << Format("%.3f", goal.measured) << " | " << batches << " | "
            << (Met(goal) ? "yes" : "**no**") << " |\n";
        if (!Met(goal))
            reasons += "- " + goal.text + ": " + (goal.lever.empty() ? "missed." : goal.lever) + "\n";
    }
    out << "\n";
    if (!reasons.empty())
        out << "Goals missed in this run, and what was tried:\n\n" << reasons << "\n";
}

std::string LoadText(const Report& report)
{
    std::string text;
    for (const Samples& batch : report.Batches()) {
        auto found = batch.find("load");
        if (found != batch.end() && !found->second.empty())
            text += (text.empty() ? "" : ", ") + Format("%.1f", found->second.front());
    }
    return text;
}

void WriteIntroduction(std::ostream& out, size_t batchCount, const std::string& commit)
{
    out << "# Performance figures\n\n"
        << "Written by `./hotkey.sh bench` (`bench/Benchmark.cpp`) under Wine on a private display, of the\n"
        << "build of commit `" << commit << "`. It is written again with every change to the programs' code. Every\n"
        << "figure is a ratio to a floor measured in the same run, interleaved with the program: absolute\n"
        << "times depend on the machine and on what else runs, and are shown only to read the ratios.\n"
        << "The run is " << batchCount << " batches, the Wine desktop restarted before each. \"ratio\" is the mean of\n"
        << "the batches' ratios, \"ratio per batch\" shows how stable it is, \"spread\" is the largest minus\n"
        << "the smallest; the two absolute columns are over all batches, only to read the ratios by. A\n"
        << "percentile is shown only where every batch has at least " << Format("%.0f", TailSamples)
        << " samples beyond it (p99 needs\n"
        << "10,000); the medians of start-up rest on the starts of each batch, as counted below.\n\n"
        << "The floors, built and stripped as the release is: a bare Win32 window (`bench/BareWindow.cpp`);\n"
        << "the design floor (`bench/DesignFloor.cpp`): a plain window with only what the design needs\n"
        << "(the three skin pictures decoded, the picture buttons, two check-box report list views with two\n"
        << "rows each, the combo box, the notification-area icon added as the program adds it: on the first\n"
        << "timer message once the shown window is idle) and nothing else; and the bare key source\n"
        << "(`bench/BareKeySource.cpp`): a hidden window that registers Ctrl+Alt+A and Ctrl+Alt+B with the\n"
        << "system and reads the key state every 10 ms while one is held for its key-up, and a low-level\n"
        << "keyboard hook that takes the Applications key and, while it is held, A and B; both post the same\n"
        << "slot events to the design floor. On a slot event the program and the design floor move the\n"
        << "foreground window with the same calls: " << FloorStepCalls() << ".\n"
        << "In the latency figures the window moved is the bare window, in front, of a third process, as a\n"
        << "user's hotkey moves another program's window. Key-to-action runs keys typed with `SendInput`\n"
        << "(from the letter's key-down until the window moved) on each of the two paths a key takes: a\n"
        << "normal hotkey (Ctrl+Alt+A or B) registered with the system by `HotkeyKeys.exe`, and the stand-in\n"
        << "Fn key (the Applications key held with A or B), which only its hook sees; each against the bare\n"
        << "key source doing the same on the same path.\n\n";
}

void WriteSizes(std::ostream& out, const std::string& benchDir, double& exeBytes, double& keysBytes,
                double& tableBytes, std::string& withSymbols)
{
    double bytes = 0;
    out << "| `Hotkey.exe` | " << FileSizeText(benchDir + "two\\Hotkey.exe", exeBytes) << " |\n"
        << "| `HotkeyKeys.exe` | " << FileSizeText(benchDir + "two\\HotkeyKeys.exe", keysBytes) << " |\n"
        << "| `HotkeyRC.dll` | " << FileSizeText(benchDir + "two\\HotkeyRC.dll", bytes) << " |\n"
        << "| `HotkeyTable.exe` | " << FileSizeText(benchDir + "two\\HotkeyTable.exe", tableBytes) << " |\n"
        << "| design floor program (for scale) | " << FileSizeText(benchDir + "floors\\DesignFloor.exe", bytes)
        << " |\n";
    for (const char* file : {"Hotkey.exe", "HotkeyKeys.exe", "HotkeyRC.dll", "HotkeyTable.exe"})
        if (CarriesSymbols(benchDir + "two\\" + file))
            withSymbols += (withSymbols.empty() ? "" : ", ") + std::string(file);
    out << "| release binaries carrying symbols | " << (withSymbols.empty() ? "none" : withSymbols) << " |\n\n";
}

void WriteHeldIdleAndSize(std::ostream& out, const Report& report, const std::string& benchDir, const Counts& counts,
                          double& exeBytes, double& keysBytes, double& tableBytes, std::string& withSymbols)
{
    const Samples& all = report.All();
    auto perMinute = [&](const char* name) { return Format("%.1f", report.Value(all, name, 0.5) * 1000) + " ms per minute"; };
    out << "## Held key, idle and size\n\n| figure | value |\n|---|---|\n"
        << "| steps per second while a registered move key is held, Hotkey.exe (design: one step per 10 ms) | "
        << Format("%.1f", report.Value(all, "held.steps.two", 0.5)) << " |\n"
        << "| steps per second while held, design floor with the bare key source | "
        << Format("%.1f", report.Value(all, "held.steps.bare", 0.5)) << " |\n"
        << "| from the key's release to the last step, Hotkey.exe, p50 / worst | "
        << Format("%.1f", report.Value(all, "held.release.two", 0.5) * 1000) << " / "
        << Format("%.1f", report.Value(all, "held.release.two", 1.0) * 1000) << " ms |\n"
        << "| from the key's release to the last step, floor, p50 / worst | "
        << Format("%.1f", report.Value(all, "held.release.bare", 0.5) * 1000) << " / "
        << Format("%.1f", report.Value(all, "held.release.bare", 1.0) * 1000) << " ms |\n"
        << "| idle CPU, Hotkey.exe (2 normal and 2 Fn rows) | " << perMinute("idle.two") << " |\n"
        << "| idle CPU, HotkeyKeys.exe (attached to it, as on Windows) | " << perMinute("idle.keys") << " |\n"
        << "| idle CPU, design floor | " << perMinute("idle.floor") << " |\n"
        << "| idle CPU, bare key source | " << perMinute("idle.barekeys") << " |\n"
        << "| idle CPU, bare window | " << perMinute("idle.bare") << " |\n"
        << "| CPU time per slot event, Hotkey.exe | " << Format("%.3f", report.Value(all, "eventcpu.two", 0.5) * 1000)
        << " ms |\n| CPU time per slot event, design floor | "
        << Format("%.3f", report.Value(all, "eventcpu.bare", 0.5) * 1000) << " ms |\n";
    WriteSizes(out, benchDir, exeBytes, keysBytes, tableBytes, withSymbols);
    out << "The held key is Ctrl+Alt+A or B typed with `SendInput`, held a second, " << counts.heldRuns
        << " times per batch for\nHotkey.exe with the key source it started and as many for the design floor "
        << "with the bare key\nsource; the last step is the last change of place seen within 300 ms of the "
        << "release. A 10 ms\ntimer gives about 100 ticks a second under Wine; real Windows gives about 64, so "
        << "the held-key\nrate there is lower by the system timer, not by the program. Idle CPU is the median "
        << "over the\nbatches of " << Format("%.0f", counts.idleSeconds)
        << " s each, all programs running, read from each program's main thread (their\n"
        << "resolution is 10 ms here: 0.0 means no tick was charged). The key source is measured as it runs\n"
        << "on Windows: the benchmark asks the one Hotkey.exe started to end and starts it again with\n"
        << "`--hook-as-windows`, which leaves out what only Wine needs (a message fetched every 4 s, as\n"
        << "Wine passes no key to the hook of a thread that fetched none for five seconds, and a look at the\n"
        << "front window every 200 ms, as Wine raises no front-window events for other processes).\n\n";
}

int WriteReport(const std::string& benchDir, const std::string& output, const std::string& chart,
                const std::string& chartName, const std::string& commit, const std::vector<std::string>& files)
{
    std::vector<Samples> batches;
    for (const std::string& file : files)
        batches.push_back(ReadSamples(file));
    const Report report(batches);
    const Samples& all = report.All();
    const Counts counts;
    std::ofstream out(output);
    WriteIntroduction(out, batches.size(), commit);
    double worstSpread = 0;
    out << "## Start-up\n\n" << Format("%.0f", double(report.Count("start.shown.two")))
        << " starts of each program, one at a time, in a rotated order. Shown: the main window is\n"
        << "visible; input idle: the program first waits for input (`WaitForInputIdle`). Hotkey.exe starts\n"
        << "as a user's start does: no key source runs before, and it starts its own `HotkeyKeys.exe` once\n"
        << "its window is up; the design floor gets the bare key source as soon as its window is seen.\n\n";
    WriteRatioTable(out, report, StartRows(), worstSpread);
    out << "## Memory\n\nPeak working set of Hotkey.exe plus the key source it started, against the design floor plus\n"
        << "the bare key source, each read once the key source's window is up and 300 ms have passed, in the\n"
        << "same starts.\n\n";
    WriteRatioTable(out, report, MemoryRows(), worstSpread);
    out << "## Latency\n\n" << report.Count("event.two") << " slot events to the running program after input idle ("
        << report.Count("event.bare") << " to the design floor), in blocks of " << counts.warmEventsPerBlock
        << " taking turns; " << report.Count("key.reg.two") << " registered hotkeys and " << report.Count("key.hook.two")
        << " stand-in keys through the key source (as many through the bare key source), in blocks of "
        << counts.keyEventsPerBlock << " a path taking turns, Hotkey.exe started afresh (with its key source) for each "
        << "of its blocks and ended before the bare key source's.\n\n";
    WriteRatioTable(out, report, LatencyRows(), worstSpread);
    out << "## The hook's time\n\nTaken inside both key sources the same way: QueryPerformanceCounter around the "
        << "hook's callback,\nkept only while the benchmark asks, over every key call of the key-to-action blocks "
        << "(" << report.Count("hook.two") << " calls in\nthe key source, " << report.Count("hook.bare")
        << " in the bare one; the key source's own masking keys are not timed).\n\n";
    WriteRatioTable(out, report, HookRows(), worstSpread);
    out << "![Distributions of start-up and latency, program against floors](" << chartName << ")\n\n";
    double exeBytes = 0, keysBytes = 0, tableBytes = 0;
    std::string withSymbols;
    WriteHeldIdleAndSize(out, report, benchDir, counts, exeBytes, keysBytes, tableBytes, withSymbols);

    auto goal = [&report](const char* text, const RatioRow& row, double limit, const std::string& lever = "") {
        return Goal{text, report.MeanRatio(row), limit, PerBatchRatios(report, row), BatchesMet(report, row, limit),
                    int(report.Batches().size()), lever};
    };
    auto ratio = [](const char* program, const char* floorName, double fraction) {
        return RatioRow{"", program, floorName, "", fraction, 1, ""};
    };
    auto fixed = [](const char* text, double measured, double limit, const char* lever = "") {
        return Goal{text, measured, limit, "", 0, 0, lever};
    };
    std::vector<Goal> goals = {
        goal("start-up to shown <= 1.05x the design floor (p50)", ratio("start.shown.two", "start.shown.floor", 0.5),
             1.05, StartUpLever),
        goal("start-up to input idle <= 1.05x the design floor (p50)", ratio("start.idle.two", "start.idle.floor", 0.5),
             1.05, StartUpLever),
        goal("100-row table start-up <= 1.15x the 2-row table (p50)", ratio("start.shown.full", "start.shown.two", 0.5),
             1.15),
        goal("peak working set with the key source <= 1.1x the design floor with the bare key source (p50)",
             ratio("memory.two", "memory.floor", 0.5), 1.1, MemoryLever),
        goal("warm slot-event latency p50 <= 1.05x the design floor (same calls)", ratio("event.two", "event.bare", 0.5),
             1.05, WarmLever),
        goal("registered hotkey: key-to-action p50 <= 1.05x its floor", ratio("key.reg.two", "key.reg.bare", 0.5), 1.05,
             KeyLever),
        goal("registered hotkey: key-to-action p95 <= 1.2x its floor", ratio("key.reg.two", "key.reg.bare", 0.95), 1.2,
             KeyLever),
        goal("stand-in Fn key: key-to-action p50 <= 1.05x the bare hook", ratio("key.hook.two", "key.hook.bare", 0.5),
             1.05, HookPathLever),
        goal("stand-in Fn key: key-to-action p95 <= 1.2x the bare hook", ratio("key.hook.two", "key.hook.bare", 0.95),
             1.2, HookPathLever),
        goal("time inside the hook per key call p99 <= 1.2x the bare hook's", ratio("hook.two", "hook.bare", 0.99), 1.2,
             HookLever),
        AbsoluteGoal(report, "release to the last step of a held key <= one 10 ms repeat tick (p50, in ms)",
                     "held.release.two", 0.5, 1000, 10),
        AbsoluteGoal(report, "idle CPU of HotkeyKeys.exe = 0 ms per minute", "idle.keys", 0.5, 1000, 0, IdleLever),
        AbsoluteGoal(report, "idle CPU of Hotkey.exe = 0 ms per minute", "idle.two", 0.5, 1000, 0),
    };
    goals.push_back(fixed("`Hotkey.exe` under 1 MB (in MB)", exeBytes / 1048576, 1.0, ProgramSizeLever));
    goals.push_back(fixed("`HotkeyKeys.exe` under 100 KB (in KB)", keysBytes / 1024, 99.999, KeySourceSizeLever));
    goals.push_back(fixed("`HotkeyTable.exe` under 1 MB (in MB)", tableBytes / 1048576, 1.0));
    goals.push_back(fixed("release binaries carrying symbols (count)",
                          double(std::count(withSymbols.begin(), withSymbols.end(), ',') + !withSymbols.empty()), 0));
    WriteGoals(out, goals);
    double misses = 0;
    for (const Samples& batch : batches)
        if (batch.count("misses"))
            misses += batch.at("misses").front();
    double leftRunning = 0;
    for (const Samples& batch : batches)
        if (batch.count("leftrunning"))
            leftRunning += batch.at("leftrunning").front();
    out << "## Stability\n\nThe largest spread of a ratio across the batches was " << Format("%.2f", worstSpread)
        << ". The machine's load average (1 minute) at the start of each batch: " << LoadText(report)
        << ". Samples that timed out and were left out: " << Format("%.0f", misses) << ". Key sources still\n"
        << "running 3 s after their Hotkey.exe had ended (each then asked to end with `--stop`, so that the next\n"
        << "start finds none): " << Format("%.0f", leftRunning) << " of " << report.Count("start.shown.two") + report.Count("start.shown.full")
        << " starts and the key blocks' starts.\n"
        << "On a machine of two cores shared with other builds and Wine test runs the spread follows the\n"
        << "load: memory ratios hold exactly, ratios of start-up medians move by a few hundredths to a few\n"
        << "tenths between batches, and tail percentiles of latency by tenths, as they measure the\n"
        << "machine's scheduling as much as the program.\n";
    WriteChart(chart, all);
    std::printf("benchmark written\n");
    return 0;
}

// Held keys alone, each told as it goes, to try a change to the held path.
int RunHeldTrial(const std::string& benchDir)
{
    Bench bench(benchDir, Counts{});
    WriteTable(bench.two.folder, false);
    Running bareRun = Start(bench.bare);
    Running twoRun = Start(bench.two);
    WaitFor([] { return FindWindowA(KeySourceWindowClassName, nullptr) != nullptr; }, 10);
    BringToFront(bareRun.window);
    std::printf("keys %s\n", WaitForKeys(bareRun.window) ? "work" : "do not work");
    const XKeys keys(benchDir);
    auto holds = [&](const char* who) {
        for (int run = 0; run < 4; ++run) {
            const Held held = HoldKey(keys, bareRun.window, run % 2);
            std::printf("%s held: %.1f steps/s, release to last step %.1f ms\n", who, held.stepsPerSecond,
                        held.releaseToLastStep * 1000);
        }
    };
    holds("program");
    Stop(twoRun);
    BareKeys bareKeys;
    Running floorRun = Start(bench.floor);
    bareKeys.Start(bench.floor.folder);
    BringToFront(bareRun.window);
    std::printf("floor keys %s\n", WaitForKeys(bareRun.window) ? "work" : "do not work");
    holds("floor");
    bareKeys.Stop();
    Stop(floorRun);
    Stop(bareRun);
    return 0;
}

int RunBatch(const std::string& benchDir, const std::string& samplesFile, bool quick)
{
    Counts counts;
    if (quick) {
        counts.startRounds = 5;
        counts.warmBlocks = 4;
        counts.warmEventsPerBlock = 50;
        counts.keyBlocks = 2;
        counts.keyEventsPerBlock = 100;
        counts.heldRuns = 2;
        counts.idleSeconds = 10;
    }
    Bench bench(benchDir, counts);
    bench.StartUps();
    bench.WarmPrograms();
    bench.Write(samplesFile);
    std::printf("batch done, %d samples left out\n", bench.misses);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "batch" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "quick")))
        return RunBatch(WithBackslash(argv[2]), argv[3], argc == 5);
    if (verb == "startups" && argc == 5) {
        Counts counts;
        counts.startRounds = std::atoi(argv[4]);
        Bench bench(WithBackslash(argv[2]), counts);
        bench.StartUps();
        bench.Write(argv[3]);
        return 0;
    }
    if (verb == "held" && argc == 3)
        return RunHeldTrial(WithBackslash(argv[2]));
    if (verb == "report" && argc >= 8)
        return WriteReport(WithBackslash(argv[2]), argv[3], argv[4], argv[5], argv[6],
                           std::vector<std::string>(argv + 7, argv + argc));
    std::fprintf(stderr,
                 "usage: benchmark batch BENCH_DIR SAMPLES.txt [quick]\n"
                 "       benchmark startups BENCH_DIR SAMPLES.txt ROUNDS   (start-ups alone, to try a change)\n"
                 "       benchmark held BENCH_DIR   (held keys alone, with the bench run's key helper)\n"
                 "       benchmark report BENCH_DIR OUTPUT.md CHART.mvg CHART_NAME COMMIT SAMPLES.txt...\n");
    return 2;
}
