// The floor the benchmark measures the program against: a bare Win32
// program with one window of the main window's size, which on a WM_USER
// key-down moves itself one step with the same placement calls the program
// uses: slot 0 to the right, any other slot to the left.
#include "tools/OneWindowProgram.h"

namespace {
LRESULT CALLBACK BareProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER && (wParam & 0xFF) == 0) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
        const int step = (lParam & 0xFF) == 0 ? 3 : -3;
        placement.rcNormalPosition.left += step;
        placement.rcNormalPosition.right += step;
        SetWindowPlacement(window, &placement);
        return 0;
    }
    return OneWindowDefaultProc(window, msg, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return RunOneWindow(instance, OneWindow{"BareWindow", "BareWindow", WS_POPUP, RECT{390, 333, 500, 358}, BareProc});
}
