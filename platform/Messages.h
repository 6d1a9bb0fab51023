// One window message as a form sees it, and the one place where handler
// exceptions are caught so that none unwinds through user32.
#pragma once

#include <windows.h>

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TMessageTarget {
public:
    virtual ~TMessageTarget() = default;
    virtual void Dispatch(TMessage& message) = 0;
    // The window is known from its first message (WM_NCCREATE) to its last.
    virtual void AttachWindow(HWND window) = 0;
    virtual void DetachWindow() = 0;
};

// Window procedure body shared by every window class of the platform: the
// object comes from lpCreateParams on WM_NCCREATE and lives in
// GWLP_USERDATA until WM_NCDESTROY.
LRESULT CALLBACK PlatformWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers a window class that routes to PlatformWindowProc, once per name.
void RegisterPlatformWindowClass(const char* className, UINT style = CS_DBLCLKS);

// Calls target->Dispatch; an exception goes to the application's error box.
void DispatchSafely(TMessageTarget& target, TMessage& message);
