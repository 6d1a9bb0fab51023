// Pointer input made by the program itself: absolute moves over the whole
// virtual screen, and a click on a screen pixel that leaves the pointer
// where the user had it.
#pragma once

#include <windows.h>

#include <functional>

// Absolute input coordinate (0..65535 over the virtual screen that starts
// at `origin` and spans `size`) that the system maps back onto exactly
// this screen position.
int ToAbsoluteInput(int position, int origin, int size);

bool AnyMouseButtonHeld();

// Moves the pointer onto a pixel of the virtual screen.
void MovePointerTo(POINT pixel);

// Clicks the left button on a screen pixel and puts the pointer back where
// it was, when `mayClick` allows it for the window under that pixel; the
// pointer is not moved otherwise. True when the click was sent;
// `pointerBefore`, when given, receives where the pointer was.
bool ClickScreenPixel(POINT pixel, const std::function<bool(HWND windowUnder)>& mayClick,
                      POINT* pointerBefore = nullptr);

// Puts the pointer back at `before` if it still rests on `clicked`, for
// when the click has arrived: the queued move back was seen lost once
// under Wine, leaving the pointer on the clicked pixel.
void ReturnPointerFromClick(POINT clicked, POINT before);

// Whether a control-relative point lies inside (0, 0)-(width, height),
// right and bottom edges excluded.
bool InsideFrame(int x, int y, int width, int height);
