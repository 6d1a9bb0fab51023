// HotkeyKeys.exe, the key source: a low-level keyboard hook that turns the
// keys of the armed slots into slot events for the main window of
// Hotkey.exe. It learns the armed slots and the window from the block the
// main window publishes, and runs with or without the program: while no
// program runs it polls for the block about once a second.
#include "actions/KeySourceBlock.h"
#include "tools/HotkeyKeys/KeyMatcher.h"
#include "tools/HotkeyKeys/KeySourceOptions.h"

#include <windows.h>
#include <wtsapi32.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const InstanceMutexName = "Local\\HotkeyKeysInstance";
const char* const WindowClassName = "THotkeyKeysWindow";
constexpr UINT_PTR PollTimerId = 1;
constexpr UINT WaitingPollMs = 1000;   // no program: look for its block now and then
constexpr UINT AttachedPollMs = 500;   // a program: notice soon when its window goes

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

class KeyboardHook {
public:
    explicit KeyboardHook(HOOKPROC procedure)
        : hook_(SetWindowsHookExA(WH_KEYBOARD_LL, procedure, GetModuleHandleA(nullptr), 0))
    {
    }
    ~KeyboardHook()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
    }
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;
    bool Installed() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

KeyStroke StrokeOf(const KBDLLHOOKSTRUCT& info)
{
    // Input injected with a virtual key alone carries no scan code.
    const unsigned scanCode = info.scanCode ? info.scanCode : MapVirtualKeyA(info.vkCode, MAPVK_VK_TO_VSC);
    return KeyStroke{info.vkCode, scanCode, (info.flags & LLKHF_EXTENDED) != 0, (info.flags & LLKHF_UP) != 0};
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
    KeySource(HWND window, unsigned fnStandIn) : window_(window), matcher_(fnStandIn, SystemHoldsKey) {}

    // True when the key is kept from every window.
    bool OnKey(const KBDLLHOOKSTRUCT& info)
    {
        if (block_.IsOpen() && block_.Generation() != generation_)
            TakeArmedSlots();
        const KeyVerdict verdict = matcher_.OnKey(StrokeOf(info));
        if (verdict.Post && !Post(verdict.Event)) {
            Detach();  // the window is gone: the key belongs to the others again
            return false;
        }
        return verdict.Swallow;
    }

    void Poll()
    {
        if (block_.IsOpen() && (!IsWindow(target_) || block_.MainWindow() != target_))
            Detach();
        if (!block_.IsOpen())
            TryAttach();
    }

    // The key-ups owed when the real ones will not come.
    void ReleaseHeldKeys()
    {
        for (const SlotEvent& keyUp : matcher_.ReleaseAll())
            Post(keyUp);
    }

    void Detach()
    {
        ReleaseHeldKeys();
        matcher_.Arm({});
        block_ = KeySourceBlock{};
        target_ = nullptr;
        SetTimer(window_, PollTimerId, WaitingPollMs, nullptr);
    }

private:
    void TryAttach()
    {
        KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
        if (!block.IsOpen() || !IsWindow(block.MainWindow()))
            return;
        block_ = std::move(block);
        target_ = block_.MainWindow();
        // The program watches this process: should it end while a key is
        // held, the program stops the repeat itself.
        block_.NameKeySource(GetCurrentProcessId());
        TakeArmedSlots();
        EndRepeatsLeftBehind();
        SetTimer(window_, PollTimerId, AttachedPollMs, nullptr);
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

    HWND window_;
    KeyMatcher matcher_;
    KeySourceBlock block_;
    HWND target_ = nullptr;
    uint32_t generation_ = 0;
};

KeySource* Running = nullptr;

LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && Running && Running->OnKey(*reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)))
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK KeySourceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (Running && wParam == PollTimerId)
            Running->Poll();
        return 0;
    case WM_WTSSESSION_CHANGE:
        // Locked, switched or back: keys that went down before will not be
        // seen coming up, so no move may keep running on them.
        if (Running)
            Running->ReleaseHeldKeys();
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
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);
    // Top-level though never shown: session and end-of-session messages
    // reach top-level windows only.
    return CreateWindowExA(WS_EX_TOOLWINDOW, WindowClassName, "HotkeyKeys", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
}

int StopRunningKeySource()
{
    HWND running = FindWindowA(WindowClassName, nullptr);
    return running && PostMessageA(running, WM_CLOSE, 0, 0) ? 0 : 1;
}

int RunKeySource(HINSTANCE instance, unsigned fnStandIn)
{
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, InstanceMutexName));
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;  // one key source per session
    HWND window = CreateKeySourceWindow(instance);
    if (!window)
        return 1;
    KeySource source(window, fnStandIn);
    Running = &source;
    KeyboardHook hook(LowLevelKeyboardProc);
    if (!hook.Installed()) {
        DestroyWindow(window);
        Running = nullptr;
        return 1;
    }
    WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
    SetTimer(window, PollTimerId, WaitingPollMs, nullptr);
    source.Poll();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    source.Detach();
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
        return StopRunningKeySource();
    return RunKeySource(instance, options.FnStandIn);
}
