// The floor the benchmark measures the program against: a bare Win32
// program with one window of the main window's size, which on a WM_USER
// key-down moves the foreground window (itself, in the benchmark) one step
// with the calls the program makes (bench/FloorStep.h).
#include "bench/FloorStep.h"
#include "bench/OneWindowProgram.h"

namespace {
LRESULT CALLBACK BareProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (FloorSlotEvent(window, msg, wParam, lParam))
        return 0;
    return OneWindowDefaultProc(window, msg, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return RunOneWindow(instance, OneWindow{"BareWindow", "BareWindow", WS_POPUP, RECT{390, 333, 500, 358}, BareProc});
}
