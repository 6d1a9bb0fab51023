// One window message as a form sees it, and the one place where handler
// exceptions are caught so that none unwinds through user32.
#pragma once

#include <windows.h>

#include <functional>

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

// A zero-sized top-level window made hidden: it hears broadcasts
// (TaskbarCreated, WM_ENDSESSION) and may take the foreground, as a
// message-only window may not. Its messages go to the target when one is
// given; the class is registered on first use.
struct HiddenWindowLook {
    const char* Title = "";
    DWORD Style = WS_POPUP;
    DWORD ExStyle = WS_EX_TOOLWINDOW;
    POINT Place{0, 0};
};
HWND CreateHiddenWindow(const char* className, TMessageTarget* target, const HiddenWindowLook& look = {});

// The one exception boundary: runs the body and shows any exception it lets
// out in the application's error box, so that none unwinds through the
// system's code. False when the body threw.
bool RunGuarded(const std::function<void()>& body);

// Calls target->Dispatch inside RunGuarded.
void DispatchSafely(TMessageTarget& target, TMessage& message);
