// Another program that holds a Ctrl+Alt combination as its own hotkey
// (RegisterHotKey), until it is ended or a minute has gone. Exit code 1 when
// the system refused the combination.
//   hold_hotkey.exe [--try] [VK]   VK in hexadecimal, R (0x52) by default;
//                                  --try: register, let go at once and end
#include <windows.h>

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    bool tryOnly = false;
    UINT virtualKey = 'R';
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], "--try") == 0)
            tryOnly = true;
        else
            virtualKey = UINT(std::strtoul(__argv[i], nullptr, 16));
    }
    if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, virtualKey))
        return 1;
    if (!tryOnly) {
        SetTimer(nullptr, 0, 60000, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER)
                break;
        }
    }
    UnregisterHotKey(nullptr, 1);
    return 0;
}
