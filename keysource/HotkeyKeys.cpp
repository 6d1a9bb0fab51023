// HotkeyKeys.exe, the key source: a low-level keyboard hook that turns the
// keys of the armed slots into slot events for the main window of
// Hotkey.exe. It learns the armed slots and the window from the block the
// main window publishes, and runs with or without the program: while no
// program runs it polls for the block about once a second; once attached it
// waits on the program's process and uses no time until a key comes. Started
// by the program (--with-program), it ends with it.
//
// Windows removes a low-level hook that was slow once, without notice, and
// hides the keys typed on the secure desktop from it. So the hook is put in
// again when raw keyboard input shows keys that it no longer sees, and after
// a resume or an unlock; held keys are let go on a desktop switch, and when
// their typematic repeats stop.
#include "actions/KeySourceBlock.h"
#include "keysource/KeyMatcher.h"
#include "keysource/KeySourceOptions.h"

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT_PTR PollTimerId = 1;
constexpr UINT_PTR SilenceTimerId = 2;
constexpr UINT_PTR KeepAwakeTimerId = 3;
constexpr UINT WaitingPollMs = 1000;   // no program: look for its block now and then
// Wine passes a low-level hook no key while the hooking thread has not
// fetched a message for five seconds, even when it waits in GetMessage (it
// counts as hung); Windows has no such rule. Under Wine alone, the attached
// key source fetches one empty timer message this often (--hook-as-windows
// lets a test see the key source as Windows runs it).
constexpr UINT WineKeepAwakeMs = 4500;
constexpr UINT SilenceCheckMs = 200;   // while a key is held on the keyboard
// Raw key-downs that arrive with no hook call between them: the hook is gone.
constexpr int UnseenKeyDownsForHookLoss = 2;
// Marks the masking key events we send, so the hook lets them pass.
constexpr ULONG_PTR MaskKeyMark = 0x484B4D4B;  // "HKMK"
// An unassigned virtual key: between Alt (Win) and its key-up, it keeps the
// system from taking the release for a bare tap that opens a menu.
constexpr WORD MaskVirtualKey = 0xE8;

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

private:
    HANDLE handle_;
};

// Posts KeySourceProgramEndedMessage to the window once the program's process ends:
// a wait in the thread pool, so the message loop stays as it is and nothing
// runs until then.
class ProgramEndWatch {
public:
    ProgramEndWatch() = default;
    ~ProgramEndWatch() { Stop(); }
    ProgramEndWatch(const ProgramEndWatch&) = delete;
    ProgramEndWatch& operator=(const ProgramEndWatch&) = delete;

    bool Start(HWND notified, HWND programWindow)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(programWindow, &processId);
        return StartForProcess(notified, processId);
    }
    bool StartForProcess(HWND notified, DWORD processId)
    {
        Stop();
        process_ = processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
        notified_ = notified;
        if (process_ && RegisterWaitForSingleObject(&wait_, process_, Ended, this, INFINITE, WT_EXECUTEONLYONCE))
            return true;
        Stop();
        return false;
    }
    void Stop()
    {
        if (wait_)
            UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);  // a callback under way finishes first
        wait_ = nullptr;
        if (process_)
            CloseHandle(process_);
        process_ = nullptr;
    }

private:
    static void CALLBACK Ended(void* context, BOOLEAN)
    {
        PostMessageA(static_cast<ProgramEndWatch*>(context)->notified_, KeySourceProgramEndedMessage, 0, 0);
    }

    HWND notified_ = nullptr;
    HANDLE process_ = nullptr;
    HANDLE wait_ = nullptr;
};

// The process that started this one: with --with-program, the program.
DWORD ParentProcessId()
{
    struct BasicInformation {
        LONG_PTR ExitStatus;
        void* PebBaseAddress;
        ULONG_PTR AffinityMask;
        LONG_PTR BasePriority;
        ULONG_PTR UniqueProcessId;
        ULONG_PTR InheritedFromUniqueProcessId;
    } information{};
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    ULONG length = 0;
    if (!query || query(GetCurrentProcess(), 0 /* ProcessBasicInformation */, &information, sizeof information,
                        &length) != 0)
        return 0;
    return DWORD(information.InheritedFromUniqueProcessId);
}

bool RunsUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The time the hook spends on each key, kept only while the benchmark asks.
class HookTimes {
public:
    void Start()
    {
        QueryPerformanceFrequency(&frequency_);
        nanoseconds_.clear();
        nanoseconds_.reserve(1 << 15);
        on_ = true;
    }
    bool On() const { return on_; }
    static LONGLONG Now()
    {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }
    void Add(LONGLONG begin)
    {
        if (nanoseconds_.size() < nanoseconds_.capacity())
            nanoseconds_.push_back(LRESULT((Now() - begin) * 1000000000 / frequency_.QuadPart));
    }
    LRESULT Answer(WPARAM question, LPARAM index)
    {
        if (question == 0)
            Start();
        if (question == 1)
            return LRESULT(nanoseconds_.size());
        if (question == 2 && index >= 0 && size_t(index) < nanoseconds_.size())
            return nanoseconds_[size_t(index)];
        return 0;
    }

private:
    bool on_ = false;
    LARGE_INTEGER frequency_{};
    std::vector<LRESULT> nanoseconds_;
};

class KeyboardHook {
public:
    explicit KeyboardHook(HOOKPROC procedure) : procedure_(procedure) { Install(); }
    ~KeyboardHook() { Remove(); }
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;
    bool Installed() const { return hook_ != nullptr; }

    // A fresh hook in place of one the system may have dropped; the new one
    // goes in first, so no key finds neither.
    bool Install()
    {
        HHOOK fresh = SetWindowsHookExA(WH_KEYBOARD_LL, procedure_, GetModuleHandleA(nullptr), 0);
        if (!fresh)
            return false;
        Remove();
        hook_ = fresh;
        return true;
    }
    void Remove()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    }

private:
    HOOKPROC procedure_;
    HHOOK hook_ = nullptr;
};

KeyStroke StrokeOf(const KBDLLHOOKSTRUCT& info)
{
    // Input injected with a virtual key alone carries no scan code.
    const unsigned scanCode = info.scanCode ? info.scanCode : MapVirtualKeyA(info.vkCode, MAPVK_VK_TO_VSC);
    return KeyStroke{info.vkCode,          scanCode, (info.flags & LLKHF_EXTENDED) != 0, (info.flags & LLKHF_UP) != 0,
                     unsigned(info.time), (info.flags & LLKHF_INJECTED) != 0};
}

// How long a held key may stay without a repeat: the keyboard's delay
// before the first repeat, one repeat period, and a margin for a busy system.
unsigned RepeatSilenceLimitMs()
{
    int delay = 1;   // 0..3: 250 ms steps from 250 ms
    DWORD speed = 31;  // 0..31: about 2.5 to 30 repeats a second
    SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    const unsigned delayMs = 250u * unsigned(std::min(std::max(delay, 0), 3) + 1);
    const double perSecond = 2.5 + 27.5 * double(std::min<DWORD>(speed, 31)) / 31.0;
    return delayMs + unsigned(1000.0 / perSecond) + 400u;
}

void SendMaskKey()
{
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = MaskVirtualKey;
        input.ki.dwExtraInfo = MaskKeyMark;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Raw keyboard input reaches the window whatever becomes of the hook.
bool WatchRawKeys(HWND window)
{
    RAWINPUTDEVICE keyboard{};
    keyboard.usUsagePage = 0x01;  // generic desktop
    keyboard.usUsage = 0x06;      // keyboard
    keyboard.dwFlags = RIDEV_INPUTSINK;
    keyboard.hwndTarget = window;
    return RegisterRawInputDevices(&keyboard, 1, sizeof keyboard) != FALSE;
}

bool IsRawKeyDown(LPARAM rawInput)
{
    RAWINPUT input{};
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(rawInput), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) ==
        UINT(-1))
        return false;
    return input.header.dwType == RIM_TYPEKEYBOARD && !(input.data.keyboard.Flags & RI_KEY_BREAK) &&
           input.data.keyboard.VKey != MaskVirtualKey;
}

std::vector<ArmedSlot> ArmedSlotsIn(const KeySourceBlock& block)
{
    std::vector<ArmedSlot> armed;
    for (int i = 0; i < SlotCount; ++i) {
        const SlotRecord record = block.Record(i);
        if (record.Armed && record.SlotIndex == i)
            armed.push_back(ArmedSlot{i, record.Modifier, record.ScanCode});
    }
    return armed;
}

bool SystemHoldsKey(unsigned virtualKey)
{
    return (GetAsyncKeyState(int(virtualKey)) & 0x8000) != 0;
}

class KeySource {
public:
    KeySource(HWND window, unsigned fnStandIn, bool withProgram, bool keepHookAwake)
        : window_(window),
          matcher_(fnStandIn, SystemHoldsKey),
          withProgram_(withProgram),
          keepHookAwake_(keepHookAwake),
          program_(withProgram ? ParentProcessId() : 0)
    {
        matcher_.SetRepeatSilenceLimit(RepeatSilenceLimitMs());
        // Started by a program that may end before this one attaches: it
        // then ends too, and never serves the next program's window.
        if (withProgram_)
            programEnd_.StartForProcess(window_, program_);
    }

    // True when the key is kept from every window.
    bool OnKey(const KBDLLHOOKSTRUCT& info)
    {
        if (block_.IsOpen() && block_.MainWindow() != target_)
            Reattach();  // the program published another window
        if (block_.IsOpen() && block_.Generation() != generation_)
            TakeArmedSlots();
        PostAll(matcher_.ExpireSilentKeys(info.time));
        const KeyVerdict verdict = matcher_.OnKey(StrokeOf(info));
        if (verdict.Post && !Post(verdict.Event)) {
            Reattach();  // the window is gone: the key belongs to the others again
            return false;
        }
        if (verdict.MaskMenu)
            PostMessageA(window_, KeySourceSendMaskKeyMessage, 0, 0);
        if (!silenceWatched_ && matcher_.HoldsKeyboardKeys()) {
            silenceWatched_ = true;
            SetTimer(window_, SilenceTimerId, SilenceCheckMs, nullptr);
        }
        return verdict.Swallow;
    }

    // A key held on the keyboard whose repeats stopped came up unseen.
    void CheckSilence()
    {
        PostAll(matcher_.ExpireSilentKeys(GetTickCount()));
        if (!matcher_.HoldsKeyboardKeys()) {
            silenceWatched_ = false;
            KillTimer(window_, SilenceTimerId);
        }
    }

    void Poll()
    {
        if (block_.IsOpen() && (!IsWindow(target_) || block_.MainWindow() != target_)) {
            Detach();
            if (withProgram_) {
                PostQuitMessage(0);  // its program has ended
                return;
            }
        }
        if (!block_.IsOpen())
            TryAttach();
    }

    // The window went while its process runs on (a program that made its
    // window anew): the block may already name the next one.
    void Reattach()
    {
        Detach();
        if (withProgram_)
            PostQuitMessage(0);  // its program's window is gone
        else
            TryAttach();
    }

    void OnProgramEnded()
    {
        if (withProgram_) {
            Detach();
            PostQuitMessage(0);
        } else if (block_.IsOpen()) {
            Reattach();
        }
    }

    void OnProgramWindowGoes(HWND mainWindow)
    {
        if (block_.IsOpen() && mainWindow == target_)
            Reattach();
    }

    // The key-ups owed when the real ones will not come.
    void ReleaseHeldKeys() { PostAll(matcher_.ReleaseAll()); }

    void Detach()
    {
        ReleaseHeldKeys();
        matcher_.Arm({});
        // Ended on purpose, not killed: the program then starts no other.
        if (block_.IsOpen())
            block_.ForgetKeySource(GetCurrentProcessId());
        block_ = KeySourceBlock{};
        target_ = nullptr;
        programEnd_.Stop();
        KillTimer(window_, KeepAwakeTimerId);
        SetTimer(window_, PollTimerId, WaitingPollMs, nullptr);
    }

private:
    bool ServesWindow(HWND mainWindow) const
    {
        if (!withProgram_)
            return true;
        DWORD owner = 0;
        GetWindowThreadProcessId(mainWindow, &owner);
        return owner == program_;
    }

    void TryAttach()
    {
        KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
        if (!block.IsOpen() || !IsWindow(block.MainWindow()) || !ServesWindow(block.MainWindow()))
            return;
        block_ = std::move(block);
        target_ = block_.MainWindow();
        // The program watches this process: should it end while a key is
        // held, the program stops the repeat itself.
        block_.NameKeySource(GetCurrentProcessId());
        TakeArmedSlots();
        EndRepeatsLeftBehind();
        // Attached, nothing needs a look until the program's process ends;
        // should that wait fail, the look goes on every second.
        if (!programEnd_.Start(window_, target_))
            return;
        KillTimer(window_, PollTimerId);
        if (keepHookAwake_)
            SetTimer(window_, KeepAwakeTimerId, WineKeepAwakeMs, nullptr);
    }

    // A key source that ended with a move key held never posted its key-up.
    void EndRepeatsLeftBehind()
    {
        for (int i = 0; i < SlotCount; ++i) {
            const SlotRecord record = block_.Record(i);
            if (record.Armed && record.Repeats && record.SlotIndex == i)
                Post(SlotEvent{i, 1});
        }
    }

    void TakeArmedSlots()
    {
        generation_ = block_.Generation();  // read first: a later change is seen next time
        matcher_.Arm(ArmedSlotsIn(block_));
    }

    bool Post(const SlotEvent& event)
    {
        return target_ && PostMessageA(target_, WM_USER, WPARAM(event.Released), LPARAM(event.SlotIndex));
    }

    void PostAll(const std::vector<SlotEvent>& events)
    {
        for (const SlotEvent& event : events)
            Post(event);
    }

    HWND window_;
    KeyMatcher matcher_;
    bool withProgram_;
    bool keepHookAwake_;  // the system passes no key to a hook whose thread fetched no message for a while
    DWORD program_;  // the program that started it, with --with-program
    bool silenceWatched_ = false;  // the silence timer runs
    KeySourceBlock block_;
    HWND target_ = nullptr;
    uint32_t generation_ = 0;
    ProgramEndWatch programEnd_;
};

KeySource* Running = nullptr;
KeyboardHook* Hook = nullptr;
// Raw key-downs since the hook was last called; the hook's own calls keep it
// at zero or one, as each key reaches both.
int KeyDownsUnseenByHook = 0;
DWORD LastHookCall = 0;
// A burst of keys may bring two raw key-downs between hook calls; a hook that
// is gone has not been called for a while.
constexpr DWORD HookQuietForLossMs = 250;

HookTimes TimesOfHook;
// Timer messages fetched only to keep the hook alive, for a test to read.
LRESULT IdleWakes = 0;

LRESULT HandleKey(int code, WPARAM wParam, LPARAM lParam)
{
    KeyDownsUnseenByHook = 0;
    LastHookCall = GetTickCount();
    const auto& info = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && Running && info.dwExtraInfo != MaskKeyMark && Running->OnKey(info))
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (!TimesOfHook.On())
        return HandleKey(code, wParam, lParam);
    const LONGLONG begin = HookTimes::Now();
    const LRESULT result = HandleKey(code, wParam, lParam);
    TimesOfHook.Add(begin);
    return result;
}

void ReinstallHook()
{
    KeyDownsUnseenByHook = 0;
    if (Hook)
        Hook->Install();
}

void OnRawInput(LPARAM rawInput)
{
    if (IsRawKeyDown(rawInput) && ++KeyDownsUnseenByHook >= UnseenKeyDownsForHookLoss &&
        GetTickCount() - LastHookCall > HookQuietForLossMs)
        ReinstallHook();
}

// The secure desktop took the keyboard: key-ups typed there never come.
void ReleaseOnDesktopSwitch()
{
    if (Running)
        Running->ReleaseHeldKeys();
}

void CALLBACK OnDesktopSwitch(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD)
{
    ReleaseOnDesktopSwitch();
}

LRESULT CALLBACK KeySourceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case KeySourceProgramEndedMessage:
        if (Running)
            Running->OnProgramEnded();
        return 0;
    case KeySourceProgramEndsMessage:
        if (Running)
            Running->OnProgramWindowGoes(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_TIMER:
        if (Running && wParam == PollTimerId)
            Running->Poll();
        if (Running && wParam == SilenceTimerId)
            Running->CheckSilence();
        if (wParam == KeepAwakeTimerId)
            ++IdleWakes;
        return 0;
    case WM_INPUT:
        OnRawInput(lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    case KeySourceDropHookMessage:
        if (Hook)
            Hook->Remove();  // as the system does: nothing else is told
        return 0;
    case KeySourceDesktopSwitchedMessage:
        ReleaseOnDesktopSwitch();
        return 0;
    case KeySourceSendMaskKeyMessage:
        SendMaskKey();
        return 0;
    case HookTimesMessage:
        return TimesOfHook.Answer(wParam, lParam);
    case KeySourceIdleWakesMessage:
        return IdleWakes;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND)
            ReinstallHook();
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        // Locked, switched or back: keys that went down before will not be
        // seen coming up, so no move may keep running on them.
        if (Running)
            Running->ReleaseHeldKeys();
        if (wParam == WTS_SESSION_UNLOCK || wParam == WTS_CONSOLE_CONNECT || wParam == WTS_REMOTE_CONNECT)
            ReinstallHook();
        return 0;
    case WM_ENDSESSION:
        if (wParam && Running)
            Running->ReleaseHeldKeys();
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        WTSUnRegisterSessionNotification(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND CreateKeySourceWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = KeySourceWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = KeySourceWindowClassName;
    RegisterClassA(&windowClass);
    // Top-level though never shown: session and end-of-session messages
    // reach top-level windows only.
    return CreateWindowExA(WS_EX_TOOLWINDOW, KeySourceWindowClassName, "HotkeyKeys", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
}

int TellRunningKeySource(UINT message)
{
    HWND running = FindWindowA(KeySourceWindowClassName, nullptr);
    return running && PostMessageA(running, message, 0, 0) ? 0 : 1;
}

class DesktopSwitchWatch {
public:
    DesktopSwitchWatch()
        : hook_(SetWinEventHook(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, nullptr, OnDesktopSwitch, 0, 0,
                                WINEVENT_OUTOFCONTEXT))
    {
    }
    ~DesktopSwitchWatch()
    {
        if (hook_)
            UnhookWinEvent(hook_);
    }
    DesktopSwitchWatch(const DesktopSwitchWatch&) = delete;
    DesktopSwitchWatch& operator=(const DesktopSwitchWatch&) = delete;

private:
    HWINEVENTHOOK hook_;
};

int RunKeySource(HINSTANCE instance, const KeySourceOptions& options)
{
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, KeySourceInstanceMutexName));
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;  // one key source per session
    HWND window = CreateKeySourceWindow(instance);
    if (!window)
        return 1;
    KeySource source(window, options.FnStandIn, options.WithProgram, !options.HookAsWindows && RunsUnderWine());
    Running = &source;
    KeyboardHook hook(LowLevelKeyboardProc);
    if (!hook.Installed()) {
        DestroyWindow(window);
        Running = nullptr;
        return 1;
    }
    Hook = &hook;
    WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
    WatchRawKeys(window);
    DesktopSwitchWatch desktopSwitch;
    SetTimer(window, PollTimerId, WaitingPollMs, nullptr);
    source.Poll();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    source.Detach();
    Hook = nullptr;
    Running = nullptr;
    return 0;
}

std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i)
        args.emplace_back(__argv[i]);
    return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    KeySourceOptions options;
    std::string error;
    if (!ParseKeySourceOptions(Arguments(), options, error)) {
        MessageBoxA(nullptr, (error + "\n\n" + KeySourceUsage).c_str(), "HotkeyKeys", MB_OK | MB_ICONWARNING);
        return 2;
    }
    if (options.Stop)
        return TellRunningKeySource(WM_CLOSE);
    if (options.DropHook)
        return TellRunningKeySource(KeySourceDropHookMessage);
    if (options.DesktopSwitched)
        return TellRunningKeySource(KeySourceDesktopSwitchedMessage);
    return RunKeySource(instance, options);
}
