/*
 * Corrects where top-level windows lie, with the geometry kept in functions of plain rectangles.
 * BringOntoMonitor picks a monitor, lets ReachableFrame decide and moves the window only if its
 * corner changes.
 */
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
    // On a work area 1920 wide, a 400 wide frame at 1800 moves to 1520. One 2000 wide gets -80
    // here, which the later max lifts back to 0.
    LONG left = std::min(frame.left, work.right - width);
    LONG top = std::min(frame.top, work.bottom - height);
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    return RECT{left, top, left + width, top + height};
}

bool TitleBandReachable(const RECT& frame, const RECT& area)
{
    // Negative when the two lie apart. A frame starting at 1890 on an area ending at 1920 overlaps
    // by 30, short of the grip of 40.
    const LONG overlap = std::min(frame.right, area.right) - std::max(frame.left, area.left);
    return frame.top >= area.top && frame.top <= area.bottom - TitleBandGrip && overlap >= TitleBandGrip;
}

RECT ReachableFrame(const RECT& frame, const RECT& monitor, const RECT& work)
{
    // Judged against the whole monitor, but fitted into the work area, clear of the taskbar.
    return TitleBandReachable(frame, monitor) ? frame : FittedIntoWorkArea(frame, work);
}

bool BringOntoMonitor(HWND window)
{
    RECT frame{};
    if (!GetWindowRect(window, &frame))
        return false;
    // The monitor the top edge lies on, else the one nearest to the window.
    const RECT band{frame.left, frame.top, frame.right, frame.top + 1};
    HMONITOR onBand = MonitorFromRect(&band, MONITOR_DEFAULTTONULL);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(onBand ? onBand : MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    const RECT placed = ReachableFrame(frame, monitor.rcMonitor, monitor.rcWork);
    if (placed.left == frame.left && placed.top == frame.top)
        return false;
    SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

HWND LastActivePopup(HWND owner)
{
    HWND popup = GetLastActivePopup(owner);
    return popup && IsWindowVisible(popup) && IsWindowEnabled(popup) ? popup : owner;
}
