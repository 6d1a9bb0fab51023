#include "platform/WindowPlace.h"

#include <algorithm>

void BringAboveOrdinaryWindows(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

RECT FittedIntoWorkArea(const RECT& frame, const RECT& work)
{
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    LONG left = std::min(frame.left, work.right - width);
    LONG top = std::min(frame.top, work.bottom - height);
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    return RECT{left, top, left + width, top + height};
}
