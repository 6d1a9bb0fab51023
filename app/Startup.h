// Start-up: one instance per session, a display of at least 256 colours,
// the executable's path, then the application object runs the main window.
#pragma once

#include "platform/ProgramNames.h"
#include "platform/ProgramPlace.h"
#include "platform/Seam.h"

#include <windows.h>

#include <string>

extern const char* const ColourDepthMessage;
extern const char* const PathTooLongMessage;

// The screen's bits per pixel; a seam because no virtual display can be
// made with fewer than 8 bits.
extern CallSeam<int()> ReadScreenBitsPerPixel;

// Keeps the key source running once the main window exists; a seam, so that
// a test of the start-up starts no key source of its own.
extern CallSeam<void(HWND mainWindow, const std::string& fnStandIn)> StartKeySourceKeeping;

// Everything WinMain does; returns 0 on every path.
int HotkeyMain(HINSTANCE instance);
