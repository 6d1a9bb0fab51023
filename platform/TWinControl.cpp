/*
 * Ties a control object to a real child window that is made only when Handle is first called.
 * Until then the setters just store their values, and CreateHandle builds the window from them;
 * afterwards they change the window as well. Creation puts ControlWindowProc in front of the
 * control's own procedure, and a map from window to object leads each message to ControlMessage.
 * What that does not swallow goes on to the original procedure through DefaultControlMessage.
 */
#include "platform/TWinControl.h"

#include "platform/FilePaths.h"

#include "platform/Messages.h"
#include "platform/TForm.h"

#include <unordered_map>

namespace {

// The control object of each child window made here. Looked up for every
// notification a form routes: kept in the process, where a window property
// would cost a trip to the window server each time.
std::unordered_map<HWND, TWinControl*>& ControlsByWindow()
{
    static std::unordered_map<HWND, TWinControl*> controls;
    return controls;
}
}  // namespace

TShiftState KeyboardShiftState()
{
    // GetKeyState is negative while a key is down, and it answers as of the message being handled,
    // not the keyboard's state at this instant.
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    DestroyHandle();
}

void TWinControl::DestroyHandle()
{
    if (!handle_)
        return;
    HWND window = handle_;
    // Cleared before the window goes, so code run by its last messages already finds no handle.
    handle_ = nullptr;
    // The messages DestroyWindow sends then go straight to the control's own procedure. When the
    // destructor calls this, the derived part of the object is gone and ControlMessage must not
    // run for it.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProc_));
    ControlsByWindow().erase(window);
    DestroyWindow(window);
}

TWinControl* TWinControl::FromHandle(HWND window)
{
    const auto found = ControlsByWindow().find(window);
    return found != ControlsByWindow().end() ? found->second : nullptr;
}

// Null when the window could not be made; the next call tries again.
HWND TWinControl::Handle()
{
    if (!handle_)
        CreateHandle();
    return handle_;
}

void TWinControl::CreateHandle()
{
    TCreateParams params;
    CreateParams(params);
    DWORD style = params.Style | WS_CHILD | WS_CLIPSIBLINGS;
    if (Visible)
        style |= WS_VISIBLE;
    if (!Enabled)
        style |= WS_DISABLED;
    if (TabStop)
        style |= WS_TABSTOP;
    // Asking the parent for its handle makes the parent's window first if need be, so one call can
    // create a whole chain.
    HWND parentWindow = Parent() ? Parent()->Handle() : nullptr;
    if (params.Unicode)
        handle_ = CreateWindowExW(params.ExStyle, WideFromAnsi(params.ClassName).c_str(),
                                  WideFromAnsi(params.Text).c_str(), style, Left, Top, Width, Height, parentWindow,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    else
        handle_ = CreateWindowExA(params.ExStyle, params.ClassName, params.Text, style, Left, Top, Width, Height,
                                  parentWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!handle_)
        return;
    // The system files a new child below its siblings; a later control
    // lies on top of the earlier ones.
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ControlsByWindow()[handle_] = this;
    // Wide, as the common controls are: the messages reach ControlMessage in
    // the form the control itself gets them.
    controlProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
    // Comes last, when the map entry, the saved procedure and the font are in place, so an
    // override can send messages to the window.
    HandleCreated();
}

LRESULT CALLBACK TWinControl::ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto found = ControlsByWindow().find(window);
    if (found == ControlsByWindow().end())
        return DefWindowProcW(window, msg, wParam, lParam);
    TWinControl* control = found->second;
    if (msg == WM_NCDESTROY) {
        ControlsByWindow().erase(found);  // a window going with its parent
        return CallWindowProcW(control->controlProc_, window, msg, wParam, lParam);
    }
    // Stays 0 unless ControlMessage returns normally.
    LRESULT result = 0;
    RunGuarded([&] { result = control->ControlMessage(msg, wParam, lParam); });
    return result;
}

LRESULT TWinControl::DefaultControlMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The saved procedure may be a special handle instead of a plain address, so it has to be
    // called through CallWindowProc.
    return CallWindowProcW(controlProc_, handle_, msg, wParam, lParam);
}

LRESULT TWinControl::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (OnKeyDown) {
            WORD key = WORD(wParam);
            OnKeyDown(this, key, KeyboardShiftState());
            // A handler that sets the key to 0 swallows it: the control never sees the press.
            // Another value replaces the key the control gets.
            if (key == 0)
                return 0;
            wParam = key;
        }
        break;
    case WM_SETFOCUS:
        // The handler runs before the control itself has dealt with the focus change; the same
        // holds for OnExit.
        if (OnEnter)
            OnEnter(this);
        break;
    case WM_KILLFOCUS:
        if (OnExit)
            OnExit(this);
        break;
    default:
        break;
    }
    return DefaultControlMessage(msg, wParam, lParam);
}

void TWinControl::BoundsChanged()
{
    // Without a window there is nothing to move: CreateHandle reads the bounds later.
    if (handle_)
        SetWindowPos(handle_, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetVisible(bool visible)
{
    Visible = visible;
    // SW_SHOWNA shows the control without activating it.
    if (handle_)
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled)
{
    Enabled = enabled;
    if (handle_)
        EnableWindow(handle_, enabled);
}

void TWinControl::Invalidate()
{
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

bool TWinControl::CanFocus() const
{
    // The flags speak for this control alone; IsWindowVisible also fails when a parent is hidden.
    return handle_ && Visible && Enabled && IsWindowVisible(handle_) && IsWindowEnabled(handle_);
}

void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

bool TWinControl::Focused() const
{
    return handle_ && GetFocus() == handle_;
}

void TWinControl::BringToFront()
{
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
