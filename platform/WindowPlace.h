// Where a top-level window lies: above the others, and on its screen.
#pragma once

#include <windows.h>

// Raises a window above all ordinary windows without leaving it topmost.
void BringAboveOrdinaryWindows(HWND window);

// The window's frame moved the least so that it lies fully inside the work
// area (its top-left corner wins when it is the larger).
RECT FittedIntoWorkArea(const RECT& frame, const RECT& work);
