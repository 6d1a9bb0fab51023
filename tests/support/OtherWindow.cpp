// A window of another process for the window actions: resizable, with
// minimize and maximize boxes, in front when it starts. Ends when closed.
//   other_window.exe [--full-screen] [KEY_LOG]
// --full-screen makes it a borderless window covering the screen, as a game
// is. Given a file, it appends the virtual key (hexadecimal) of every
// key-down that reaches it, one a line, so a test sees which keys got through.
#include "bench/OneWindowProgram.h"

#include <cstdio>
#include <cstring>

namespace {

const char* KeyLog = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && KeyLog && !(lParam & (1 << 30))) {
        if (FILE* log = std::fopen(KeyLog, "a")) {
            std::fprintf(log, "%02X\n", unsigned(wParam));
            std::fclose(log);
        }
    }
    return OneWindowDefaultProc(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    bool fullScreen = false;
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], "--full-screen") == 0)
            fullScreen = true;
        else
            KeyLog = __argv[i];
    }
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return RunOneWindow(instance, OneWindow{"OtherWindow", "Other Window", fullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW,
                                            fullScreen ? screen : RECT{200, 150, 400, 300}, RecordingProc,
                                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)});
}
