// Start-up: one instance per session, a display of at least 256 colours,
// the executable's path, then the application object runs the main window.
#pragma once

#include "platform/ProgramPlace.h"
#include "platform/Seam.h"

#include <windows.h>

extern const char* const SingleInstanceMutexName;
extern const char* const ColourDepthMessage;
extern const char* const PathTooLongMessage;

// The screen's bits per pixel; a seam because no virtual display can be
// made with fewer than 8 bits.
extern CallSeam<int()> ReadScreenBitsPerPixel;

// Everything WinMain does; returns 0 on every path.
int HotkeyMain(HINSTANCE instance);
