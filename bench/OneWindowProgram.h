// The body of a small test or benchmark program with one window of its own
// class: shown in front when it starts, ending the program when closed.
#pragma once

#include <windows.h>

struct OneWindow {
    const char* ClassName;
    const char* Title;
    DWORD Style;
    RECT Frame;  // left, top, width, height
    WNDPROC Proc;
    HBRUSH Background = nullptr;
};

// What every window procedure of such a program leaves to this: the end of
// the program with its window, the rest to the system.
inline LRESULT CALLBACK OneWindowDefaultProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

inline int RunOneWindow(HINSTANCE instance, const OneWindow& one)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = one.Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = one.Background;
    windowClass.lpszClassName = one.ClassName;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, one.ClassName, one.Title, one.Style, one.Frame.left, one.Frame.top,
                                  one.Frame.right, one.Frame.bottom, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
