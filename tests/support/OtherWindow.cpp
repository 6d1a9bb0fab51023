// A window of another process for the window actions: resizable, with
// minimize and maximize boxes, in front when it starts. Ends when closed.
// Given a file, it appends the virtual key (hexadecimal) of every key-down
// that reaches it, one a line, so a test sees which keys got through.
#include "bench/OneWindowProgram.h"

#include <cstdio>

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
    if (__argc > 1)
        KeyLog = __argv[1];
    return RunOneWindow(instance, OneWindow{"OtherWindow", "Other Window", WS_OVERLAPPEDWINDOW, RECT{200, 150, 400, 300},
                                            RecordingProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)});
}
