// What both floors do with a WM_USER slot event, with the calls the program
// makes for the same work on a window in its normal state: a key-down moves
// the foreground window one step (its placement, whose show state tells a
// normal window, its screen rectangle, SetWindowPos) and starts the 10 ms
// repeat timer; the key-up stops it. Slot 0 moves right, any other left.
#pragma once

#include <windows.h>

constexpr UINT_PTR FloorRepeatTimerId = 1;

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

// True when the message was the floor's.
inline bool FloorSlotEvent(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static LPARAM repeating = 0;
    if (msg == WM_USER && (wParam & 0xFF) == 0) {
        MoveForegroundOneStep(lParam);
        repeating = lParam;
        SetTimer(window, FloorRepeatTimerId, 10, nullptr);
        return true;
    }
    if (msg == WM_USER) {
        KillTimer(window, FloorRepeatTimerId);
        return true;
    }
    if (msg == WM_TIMER && wParam == FloorRepeatTimerId) {
        MoveForegroundOneStep(repeating);
        return true;
    }
    return false;
}

// Names the calls above, for the benchmark's report.
inline const char* FloorStepCalls()
{
    return "GetForegroundWindow, GetWindowPlacement, GetWindowRect and SetWindowPos, and SetTimer at the\n"
           "key-down and KillTimer at the key-up for the 10 ms repeat";
}
