// Start-up: one instance per session, a display of at least 256 colours,
// the executable's path, then the application object runs the main window.
#pragma once

#include <windows.h>

#include <cstddef>

// The executable's path as UTF-8. The system gives at most 254 UTF-16 units
// (size 255), and none of them takes more than 3 bytes in UTF-8.
constexpr size_t ModulePathSize = 254 * 3 + 1;
extern char ModulePath[ModulePathSize];

extern const char* const SingleInstanceMutexName;
extern const char* const ColourDepthMessage;
extern const char* const PathTooLongMessage;

// The screen's bits per pixel. A test replaces it: no virtual display can
// be made with fewer than 8 bits.
extern int (*ReadScreenBitsPerPixel)();

// Everything WinMain does; returns 0 on every path.
int HotkeyMain(HINSTANCE instance);
