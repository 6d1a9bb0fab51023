// The floor of the key-to-action latency: a bare low-level keyboard hook
// that does the post the key source does and nothing else. Ctrl+Alt+A and
// Ctrl+Alt+B going down or up become WM_USER slot events 0 and 1 for the
// design floor program (which moves the window in front, as Hotkey.exe
// does), and are kept from the other programs. Ends on WM_QUIT posted to its
// thread.
#include <windows.h>

namespace {

HWND Target = nullptr;
bool ControlDown = false;
bool AltDown = false;

void TrackModifier(DWORD key, bool down)
{
    if (key == VK_LCONTROL || key == VK_RCONTROL || key == VK_CONTROL)
        ControlDown = down;
    if (key == VK_LMENU || key == VK_RMENU || key == VK_MENU)
        AltDown = down;
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    TrackModifier(key->vkCode, down);
    if ((key->vkCode == 'A' || key->vkCode == 'B') && ControlDown && AltDown) {
        if (!IsWindow(Target))
            Target = FindWindowA("DesignFloor", nullptr);
        PostMessageA(Target, WM_USER, down ? 0 : 1, key->vkCode == 'A' ? 0 : 1);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    Target = FindWindowA("DesignFloor", nullptr);
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardProc, instance, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    UnhookWindowsHookEx(hook);
    return 0;
}
