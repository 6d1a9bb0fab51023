/*
 * Makes mouse moves and clicks from screen pixels. ClickScreenPixel queues a move, a press, a
 * release and a move back; the position it hands out is what ReturnPointerFromClick needs later.
 */
#include "platform/PointerInput.h"

// The system maps an absolute value v back as origin + v * size / 65536,
// rounded down: one more than the rounded-down inverse lands on the pixel.
int ToAbsoluteInput(int position, int origin, int size)
{
    // Position 100 of 1920 gives 3413 + 1 = 3414, which maps back to 100; 3413 would map to 99.
    // The product is taken in 64 bits, as an offset of 32768 already overflows an int.
    return size > 0 ? int((long long)(position - origin) * 65536 / size) + 1 : 0;
}

bool AnyMouseButtonHeld()
{
    // The high bit tells that the button is down now.
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetAsyncKeyState(button) & 0x8000)
            return true;
    return false;
}

void MovePointerTo(POINT pixel)
{
    const int x = ToAbsoluteInput(pixel.x, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int y = ToAbsoluteInput(pixel.y, GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_MOVE, DWORD(x), DWORD(y), 0, 0);
}

bool ClickScreenPixel(POINT pixel, const std::function<bool(HWND windowUnder)>& mayClick, POINT* pointerBefore)
{
    if (!mayClick(WindowFromPoint(pixel)))
        return false;
    POINT pointer{};
    GetCursorPos(&pointer);
    MovePointerTo(pixel);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    MovePointerTo(pointer);
    if (pointerBefore)
        *pointerBefore = pointer;
    return true;
}

void ReturnPointerFromClick(POINT clicked, POINT before)
{
    POINT now{};
    // A pointer that has moved elsewhere since is left alone.
    if (GetCursorPos(&now) && now.x == clicked.x && now.y == clicked.y)
        SetCursorPos(before.x, before.y);
}

bool InsideFrame(int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && x < width && y < height;
}
