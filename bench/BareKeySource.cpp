// The floor of the key source: a bare program doing the key work
// Hotkey.exe's key source does on the two paths the benchmark times, and
// nothing else. Ctrl+Alt+A and Ctrl+Alt+B are registered with the system;
// WM_HOTKEY is the key-down, and while one is held a 10 ms timer reads the
// key state for its key-up. A low-level keyboard hook takes the Applications
// key and, while it is held, A and B. Either way they become WM_USER slot
// events 0 (A) and 1 (B) for the design floor program, which moves the
// window in front as Hotkey.exe does. It times its hook the way the key
// source does and answers the benchmark the same way (HookTimesMessage).
// Ends on WM_CLOSE.
#include "platform/HookTimes.h"
#include "platform/ProgramNames.h"

#include <windows.h>

#include <vector>

namespace {

const char* const FloorClass = "BareKeySource";
constexpr UINT_PTR HeldTimerId = 1;
constexpr UINT HeldCheckMs = 10;

HWND Target = nullptr;
HWND Window = nullptr;
int HeldSlot = -1;  // the registered hotkey held, by slot
bool StandInDown = false;

void PostSlotEvent(int slot, bool up)
{
    if (!IsWindow(Target))
        Target = FindWindowA("DesignFloor", nullptr);
    PostMessageA(Target, WM_USER, up ? 1 : 0, slot);
}

// ---------------------------------------------------------------- hook times

HookTimes Times;

// ---------------------------------------------------------------- the hook

bool TakeKey(const KBDLLHOOKSTRUCT& key, bool down)
{
    if (key.vkCode == VK_APPS) {
        StandInDown = down;
        return true;
    }
    if (StandInDown && (key.vkCode == 'A' || key.vkCode == 'B')) {
        PostSlotEvent(key.vkCode == 'A' ? 0 : 1, !down);
        return true;
    }
    return false;
}

LRESULT HandleKey(int code, WPARAM wParam, LPARAM lParam)
{
    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && TakeKey(key, wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN))
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (!Times.On())
        return HandleKey(code, wParam, lParam);
    const LONGLONG begin = HookTimes::Now();
    const LRESULT result = HandleKey(code, wParam, lParam);
    Times.Add(begin);
    return result;
}

// ---------------------------------------------------------------- registered

void CheckHeld()
{
    const UINT key = HeldSlot == 0 ? 'A' : 'B';
    if (HeldSlot >= 0 && !(GetAsyncKeyState(int(key)) & 0x8000)) {
        PostSlotEvent(HeldSlot, true);
        HeldSlot = -1;
    }
    if (HeldSlot >= 0)
        SetTimer(Window, HeldTimerId, HeldCheckMs, nullptr);
    else
        KillTimer(Window, HeldTimerId);
}

void OnHotkey(int slot)
{
    if (HeldSlot == slot)
        return;
    if (HeldSlot >= 0)
        PostSlotEvent(HeldSlot, true);
    HeldSlot = slot;
    PostSlotEvent(slot, false);
    CheckHeld();
}

LRESULT CALLBACK FloorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_HOTKEY:
        OnHotkey(int(wParam));
        return 0;
    case WM_TIMER:
        CheckHeld();
        return 0;
    case HookTimesMessage:
        return Times.Answer(wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = FloorClass;
    RegisterClassA(&windowClass);
    Window = CreateWindowExA(WS_EX_TOOLWINDOW, FloorClass, FloorClass, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             instance, nullptr);
    Target = FindWindowA("DesignFloor", nullptr);
    RegisterHotKey(Window, 0, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'A');
    RegisterHotKey(Window, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'B');
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardProc, instance, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    UnhookWindowsHookEx(hook);
    return 0;
}
