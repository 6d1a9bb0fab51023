// Another program that holds Ctrl+Alt+R as its own hotkey (RegisterHotKey),
// until it is ended or a minute has gone. Exit code 1 when the system
// refused the combination.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, 'R'))
        return 1;
    SetTimer(nullptr, 0, 60000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER)
            break;
    }
    UnregisterHotKey(nullptr, 1);
    return 0;
}
