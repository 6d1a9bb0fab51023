// Where a top-level window lies: above the others, and on its screen.
#pragma once

#include <windows.h>

// Raises a window above all ordinary windows without leaving it topmost.
void BringAboveOrdinaryWindows(HWND window);

// The window's frame moved the least so that it lies fully inside the work
// area (its top-left corner wins when it is the larger).
RECT FittedIntoWorkArea(const RECT& frame, const RECT& work);

// How much of a window's title band must stay on the screen for the user
// to take it with the mouse: its top, and this much of it sideways.
constexpr int TitleBandGrip = 40;

// Whether the top edge of the frame lies on the area with at least a grip
// of it there sideways (and a grip's height below it).
bool TitleBandReachable(const RECT& frame, const RECT& area);

// The frame as it is when its title band can be reached on the monitor
// (`monitor`), else fitted into that monitor's work area.
RECT ReachableFrame(const RECT& frame, const RECT& monitor, const RECT& work);

// A top-level window whose title band lies on no monitor is moved onto the
// monitor nearest to it; true when it was moved.
bool BringOntoMonitor(HWND window);

// The popup of an owner window that was active last and is still shown and
// enabled (an open dialog), else the window itself. GetLastActivePopup.
HWND LastActivePopup(HWND owner);
