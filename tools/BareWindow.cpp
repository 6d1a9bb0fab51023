// The floor the benchmark measures the program against: a bare Win32
// program with one window of the main window's size, which on a WM_USER
// key-down moves itself one step with the same placement calls the program
// uses: slot 0 to the right, any other slot to the left.
#include <windows.h>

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
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = BareProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = "BareWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "BareWindow", "BareWindow", WS_POPUP, 390, 333, 500, 358, nullptr, nullptr,
                                  instance, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
