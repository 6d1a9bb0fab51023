// The one step of a move that both floors make on a WM_USER key-down, with
// the calls the program makes to move a window in its normal state: the
// foreground window, its placement (whose show state tells a normal window),
// its screen rectangle, and SetWindowPos. Slot 0 moves right, any other left.
#pragma once

#include <windows.h>

inline void MoveForegroundOneStep(LPARAM slot)
{
    HWND window = GetForegroundWindow();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT screen{};
    if (!GetWindowPlacement(window, &placement) || placement.showCmd != SW_SHOWNORMAL ||
        !GetWindowRect(window, &screen))
        return;
    const int step = (slot & 0xFF) == 0 ? 3 : -3;
    SetWindowPos(window, nullptr, screen.left + step, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Names the calls above, for the benchmark's report.
inline const char* FloorStepCalls()
{
    return "GetForegroundWindow, GetWindowPlacement, GetWindowRect and SetWindowPos";
}
