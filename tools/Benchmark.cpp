// Measures the program against floors built the same way, in one run, and
// writes the figures as ratios (medians of repeated runs) to a Markdown file.
//   benchmark RELEASE_DIR BARE_WINDOW_EXE OUTPUT.md
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Compares Hotkey.exe with a bare window program by starting each in turn, sending it key events
// and watching its left edge move. main writes a one-hotkey table, starts the key source once, and
// in each run measures and stops the bare program and then Hotkey.exe. Each figure collects one
// sample per run in its own vector, and the medians go into a Markdown table. The helpers pass a
// Started along, which holds open process handles from StartAndWait until Stop.
constexpr int Runs = 7;
// WriteTable puts this into the table as the step of slot 0, and main divides the distance moved
// by it, so both must use the same value.
constexpr int Step = 3;

double Now()
{
    // Asked once, at the first call, since the frequency does not change while the system runs.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Both are made double before the division; whole numbers would drop the fraction of a second.
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// Takes a copy, so sorting leaves the caller's samples in run order.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Seven samples give index 3, the true middle. An even count would give the upper of the two
    // middle values, and an empty vector must not be passed.
    return values[values.size() / 2];
}

// The window stays null when none was shown in time. The seconds stay 0 when the process could not
// be started, and come to about 30 when the wait ran out.
struct Started {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    double seconds = 0;
};

// Carries the question into the EnumWindows callback and the answer back, through its LPARAM.
struct WindowSearch {
    DWORD processId;
    const char* className;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match; TRUE moves on to the next window.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    // The owner is checked because another process may have a window of the same class. The window
    // must also be visible, so start-up counts until it is shown and not just created.
    if (owner == search->processId && std::string(name) == search->className && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts a program and waits until its window of the class is shown.
Started StartAndWait(const std::string& exe, const std::string& folder, const char* className)
{
    Started started;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Quoted so that a path with spaces stays one argument. It is a string of its own because
    // CreateProcess takes the command line through a writable pointer.
    std::string line = "\"" + exe + "\"";
    // Taken before CreateProcess, so creating the process is part of the start-up time.
    const double begin = Now();
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &started.process))
        return started;
    while (Now() - begin < 30) {
        WindowSearch search{started.process.dwProcessId, className, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            started.window = search.found;
            break;
        }
        // Leaves the processor to the starting program between looks, at the price of about a
        // millisecond or more in the measured time.
        Sleep(1);
    }
    started.seconds = Now() - begin;
    return started;
}

void Stop(Started& started)
{
    PostMessageA(started.window, WM_CLOSE, 0, 0);
    // A program that does not close within ten seconds is ended, so that it cannot run on into the
    // next measurement. Both handles are closed either way, so the Started must not be used after
    // this.
    if (WaitForSingleObject(started.process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(started.process.hProcess, 1);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
}

// The peak covers the whole life of the process, so it is read after the moves. If the call fails,
// the zeroed counters give 0.
SIZE_T PeakWorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

LONG Left(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.left;
}

// Time from posting a key-down until the window has moved.
double EventLatency(HWND window, WPARAM released, LPARAM slot, HWND keyUpTarget)
{
    // Brought to the front and given 50 ms to settle before the clock starts, so that neither
    // counts as latency.
    SetForegroundWindow(window);
    Sleep(50);
    const LONG before = Left(window);
    const double begin = Now();
    PostMessageA(window, WM_USER, released, slot);
    // Spins without a Sleep, which would add a delay of the order being measured. If the window
    // never moves, the result is about 5 seconds.
    while (Left(window) == before && Now() - begin < 5)
        ;
    const double elapsed = Now() - begin;
    // The clock is already read, so this post costs nothing in the figure. The program gets a
    // key-up to end the held key; the bare window moves once per message and needs none.
    if (keyUpTarget)
        PostMessageA(keyUpTarget, WM_USER, 1, slot);
    Sleep(50);
    return elapsed;
}

// Sends one key at a time in the order given, so the caller lists the modifiers first to press and
// last to release.
void SendKeys(std::initializer_list<WORD> keys, bool up)
{
    for (WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
    }
}

// Time from injecting the key-down of slot 0 (Ctrl+Alt+A) until the window
// has moved, through the key source HotkeyKeys.exe; 0 when it never moved.
double KeyLatency(HWND window)
{
    SetForegroundWindow(window);
    Sleep(50);
    const LONG before = Left(window);
    const double begin = Now();
    SendKeys({VK_LCONTROL, VK_LMENU, 'A'}, false);
    while (Left(window) == before && Now() - begin < 1)
        ;
    const double elapsed = Now() - begin;
    // Sent even when the window did not move, otherwise Ctrl and Alt would stay down for whatever
    // runs next.
    SendKeys({'A', VK_LMENU, VK_LCONTROL}, true);
    Sleep(50);
    // Looks again after the release, so a window that moved only after the one-second limit gives
    // about 1 and not 0.
    return Left(window) == before ? 0 : elapsed;
}

// The key source looks for a new program about once a second.
void WaitForKeySource(HWND window)
{
    // Presses the key until one press moves the window, and drops the times. A press without
    // effect takes about 1.1 seconds with its pauses, so about ten are tried before giving up,
    // with no error reported.
    for (const double begin = Now(); Now() - begin < 10;)
        if (KeyLatency(window) > 0)
            return;
}

// The table for the program: slot 0 (Ctrl+Alt+A) moves right by Step.
void WriteTable(const std::string& folder)
{
    // Zeroed, so whatever is not set below is 0. Slot 0 begins at byte 16, after the header.
    unsigned char bytes[112] = {};
    bytes[0] = 1;                 // one normal hotkey
    bytes[16] = 8;                // Ctrl+Alt
    bytes[17] = 30;               // A
    bytes[18] = 3;                // Move Window To Right
    bytes[24] = 1;                // enabled
    // Fills the low byte alone, so Step must stay below 256.
    bytes[28] = Step;             // step
    // Binary mode keeps a byte of value 10 from being written as two. The temporary stream closes
    // here, so the file is complete before the program starts.
    std::ofstream((folder + "Hotkey.tbl").c_str(), std::ios::binary).write(reinterpret_cast<char*>(bytes), sizeof bytes);
}

std::string Folder(const std::string& path)
{
    // Keeps the last backslash: C:\b\Bare.exe gives C:\b\. Without a backslash, npos + 1 wraps to
    // 0 and the result is empty.
    return path.substr(0, path.rfind('\\') + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: benchmark RELEASE_DIR BARE_WINDOW_EXE OUTPUT.md\n");
        return 2;
    }
    const std::string release = std::string(argv[1]) + "\\";
    const std::string bareExe = argv[2];
    const std::string program = release + "Hotkey.exe";
    WriteTable(release);
    // Started once for all the runs, so each new Hotkey.exe has to be found by it again.
    Started keySource;
    STARTUPINFOA keySourceStartup{};
    keySourceStartup.cb = sizeof keySourceStartup;
    std::string keySourceLine = "\"" + release + "HotkeyKeys.exe\"";
    CreateProcessA(nullptr, keySourceLine.data(), nullptr, nullptr, FALSE, 0, nullptr, release.c_str(),
                   &keySourceStartup, &keySource.process);

    std::vector<double> programStart, bareStart, programMemory, bareMemory, programLatency, bareLatency, rates;
    std::vector<double> keyLatency;
    for (int run = 0; run < Runs; ++run) {
        // The two programs take turns within a run, so a slow change in the load of the machine
        // falls on both.
        Started bare = StartAndWait(bareExe, Folder(bareExe), "BareWindow");
        bareStart.push_back(bare.seconds);
        bareLatency.push_back(EventLatency(bare.window, 0, 0, nullptr));
        // Must come before Stop, which closes the handle.
        bareMemory.push_back(double(PeakWorkingSet(bare.process.hProcess)));
        Stop(bare);

        Started hotkey = StartAndWait(program, release, "THotkeyForm");
        programStart.push_back(hotkey.seconds);
        programLatency.push_back(EventLatency(hotkey.window, 0, 0, hotkey.window));
        // Without this wait, the sample below could be a 0 from a key source that has not yet
        // found the new program.
        WaitForKeySource(hotkey.window);
        keyLatency.push_back(KeyLatency(hotkey.window));
        // Steps per second while the key is held.
        SetForegroundWindow(hotkey.window);
        Sleep(50);
        const LONG before = Left(hotkey.window);
        PostMessageA(hotkey.window, WM_USER, 0, 0);
        const double begin = Now();
        Sleep(1000);
        PostMessageA(hotkey.window, WM_USER, 1, 0);
        // The time really held, since Sleep may last longer than the 1000 ms asked for.
        const double held = Now() - begin;
        Sleep(100);
        // Distance over step gives the number of steps: 300 units at 3 each over 1.0 second is 100
        // steps per second.
        rates.push_back(double(Left(hotkey.window) - before) / Step / held);
        programMemory.push_back(double(PeakWorkingSet(hotkey.process.hProcess)));
        Stop(hotkey);
    }
    DeleteFileA((release + "Hotkey.tbl").c_str());
    // The key source was not started through StartAndWait, so its window is looked up here for
    // Stop to post WM_CLOSE to.
    keySource.window = FindWindowA("THotkeyKeysWindow", nullptr);
    Stop(keySource);

    const double start = Median(programStart), startFloor = Median(bareStart);
    const double memory = Median(programMemory), memoryFloor = Median(bareMemory);
    const double latency = Median(programLatency), latencyFloor = Median(bareLatency);
    const double rate = Median(rates);
    const double keyToAction = Median(keyLatency);
    std::ofstream out(argv[3]);
    out << "# Performance figures\n\n"
        << "Measured side by side in one run by `tools/Benchmark.cpp` under Wine on the build machine; each\n"
        << "figure is the median of " << Runs << " runs, given as a ratio to its floor built the same way.\n"
        << "Absolute times depend on the machine and are shown only to read the ratios.\n\n"
        << "| figure | Hotkey.exe | floor | ratio |\n|---|---|---|---|\n";
    // Shared by the rows, so each is written out before the next one is formatted. A row longer
    // than 255 characters would be cut.
    char row[256];
    std::snprintf(row, sizeof row, "| start-up to the main window shown | %.1f ms | %.1f ms (bare Win32 window program) | %.2f |\n",
                  start * 1000, startFloor * 1000, start / startFloor);
    out << row;
    std::snprintf(row, sizeof row, "| peak working set | %.1f MB | %.1f MB (the same bare program) | %.2f |\n",
                  memory / 1048576, memoryFloor / 1048576, memory / memoryFloor);
    out << row;
    std::snprintf(row, sizeof row,
                  "| slot-event latency (posted by another process until the window moved) | %.3f ms | %.3f ms "
                  "(bare cross-process post and SetWindowPlacement) | %.2f |\n",
                  latency * 1000, latencyFloor * 1000, latency / latencyFloor);
    out << row;
    // The floor here is the program's own slot-event latency, so the ratio shows what the way
    // through the key source adds.
    std::snprintf(row, sizeof row,
                  "| key-to-action latency (key injected with SendInput until the window moved, through "
                  "HotkeyKeys.exe) | %.3f ms | %.3f ms (the slot-event latency above) | %.2f |\n",
                  keyToAction * 1000, latency * 1000, keyToAction / latency);
    out << row;
    // The floor is the fixed 100 and not a measurement, and here a higher ratio is better: 98
    // steps a second give 0.98.
    std::snprintf(row, sizeof row, "| steps per second while a move key is held | %.1f | 100 (design: one step per 10 ms) | %.2f |\n",
                  rate, rate / 100);
    out << row;
    out << "\nA 10 ms timer gives about 100 ticks a second under Wine; real Windows gives about 64, so the\n"
        << "held-key rate there is lower by design of the system timer, not of the program.\n";
    std::printf("%s", "benchmark written\n");
    return 0;
}
