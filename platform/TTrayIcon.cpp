/*
 * Keeps one icon in the notification area and turns what the shell reports about it into events, a
 * restore or a popup menu. Each shell call takes a fresh block from IconData, so the stored hint
 * and icon are the only state to keep current. Notifications come back through the hidden window
 * to Dispatch, which passes mouse messages to MouseAction. visible_ decides whether changes reach
 * the shell at all.
 */
#include "platform/TTrayIcon.h"

#include "platform/TApplication.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const TrayWindowClass = "TTrayIconWindow";

HICON ApplicationIcon()
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    // Icons from LoadIcon are shared, so nobody has to destroy the one returned here.
    return icon ? icon : LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
}

UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

bool IsButtonDown(UINT msg)
{
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
}

bool IsButtonUp(UINT msg)
{
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
}

bool IsDoubleClick(UINT msg)
{
    return msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// Whether a mouse message on the icon is one that the setting names.
bool TrayMessageMatches(TTrayIconMessage expected, UINT mouseMessage)
{
    switch (expected) {
    case imClick:
    case imLeftClickUp:
        return mouseMessage == WM_LBUTTONUP;
    case imDoubleClick:
        return IsDoubleClick(mouseMessage);
    case imMouseDown:
        return IsButtonDown(mouseMessage);
    case imMouseUp:
        return IsButtonUp(mouseMessage);
    case imLeftDoubleClick:
        return mouseMessage == WM_LBUTTONDBLCLK;
    case imRightClickUp:
        // The keyboard's menu key or Shift+F10 on the icon comes as WM_CONTEXTMENU
        // from newer shells.
        return mouseMessage == WM_RBUTTONUP || mouseMessage == WM_CONTEXTMENU;
    case imRightDoubleClick:
        return mouseMessage == WM_RBUTTONDBLCLK;
    default:
        return false;
    }
}

}  // namespace

CallSeam<BOOL(DWORD, PNOTIFYICONDATAA)> TTrayIcon::NotifyIconFunction{Shell_NotifyIconA};

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner), hint_("Hotkey"), icon_(ApplicationIcon())
{
}

// The shell knows an icon by its window and number together, so the same window has to serve from
// adding the icon to deleting it.
HWND TTrayIcon::NotifyWindow()
{
    // It must hear TaskbarCreated and WM_ENDSESSION.
    if (!window_)
        window_.reset(CreateHiddenWindow(TrayWindowClass, this));
    return window_.get();
}

TTrayIcon::~TTrayIcon()
{
    // The icon goes first, since deleting it needs the window handle. The window is then destroyed
    // here, while the object that receives its last messages is still whole.
    RemoveIcon();
    window_.reset();
}

NOTIFYICONDATAA TTrayIcon::IconData(UINT flags)
{
    NOTIFYICONDATAA data{};
    // The layout whose tip holds 128 letters: every shell since Windows 2000 takes it.
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = NotifyWindow();
    data.uID = IconNumber;
    data.uFlags = flags;
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = icon_;
    // A hint of 200 bytes is cut to 127; the zeroed block supplies the terminating NUL.
    const size_t tipLength = std::min(hint_.size(), sizeof data.szTip - 1);  // with its NUL
    std::memcpy(data.szTip, hint_.data(), tipLength);
    return data;
}

void TTrayIcon::AddIcon()
{
    NOTIFYICONDATAA data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    NotifyIconFunction(NIM_ADD, &data);
}

void TTrayIcon::RemoveIcon()
{
    if (!visible_)
        return;
    // Cleared first, so a second call, such as the destructor's after WM_ENDSESSION, does nothing.
    visible_ = false;
    NOTIFYICONDATAA data = IconData(0);
    NotifyIconFunction(NIM_DELETE, &data);
}

void TTrayIcon::ModifyIcon(UINT flags)
{
    if (!visible_)
        return;
    NOTIFYICONDATAA data = IconData(flags);
    NotifyIconFunction(NIM_MODIFY, &data);
}

void TTrayIcon::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    if (!visible) {
        RemoveIcon();
        return;
    }
    // Set whatever the shell answers to the add: if there is no taskbar yet, the TaskbarCreated
    // message adds the icon later.
    visible_ = true;
    AddIcon();
}

void TTrayIcon::SetHint(const std::string& hint)
{
    hint_ = hint;
    ModifyIcon(NIF_TIP);
}

void TTrayIcon::SetIcon(HICON icon)
{
    icon_ = icon ? icon : ApplicationIcon();
    ModifyIcon(NIF_ICON);
}

void TTrayIcon::Minimize()
{
    if (!Application || !Application->Handle)
        return;
    ShowWindow(Application->Handle, SW_MINIMIZE);
    if (Hide)
        ShowWindow(Application->Handle, SW_HIDE);
}

void TTrayIcon::Restore()
{
    if (!Application || !Application->Handle)
        return;
    // The application restores itself first; SW_RESTORE then also shows a window that Minimize had
    // hidden.
    Application->Restore();
    ShowWindow(Application->Handle, SW_RESTORE);
    SetForegroundWindow(Application->Handle);
}

// One message can do several things, in this order: event, restore, menu. With RestoreOn set to
// imClick, a left button up runs OnClick and then restores.
void TTrayIcon::MouseAction(UINT mouseMessage)
{
    if (mouseMessage == WM_LBUTTONUP && OnClick) {
        TNotifyEvent handler = OnClick;  // the handler may replace itself
        handler(this);
    }
    if (mouseMessage == WM_LBUTTONDBLCLK && OnDblClick) {
        TNotifyEvent handler = OnDblClick;
        handler(this);
    }
    if (TrayMessageMatches(RestoreOn, mouseMessage))
        Restore();
    if (PopupMenu && TrayMessageMatches(PopupMenuOn, mouseMessage)) {
        // The notification carries only the icon number and the mouse message, so the menu's place
        // is asked from the system.
        POINT cursor{};
        GetCursorPos(&cursor);
        PopupMenu->Popup(cursor.x, cursor.y);
    }
}

void TTrayIcon::Dispatch(TMessage& message)
{
    if (message.Msg == CallbackMessage && message.WParam == IconNumber) {
        MouseAction(UINT(message.LParam));
        return;
    }
    if (message.Msg == TaskbarCreatedMessage()) {
        if (visible_)
            AddIcon();  // the new taskbar starts empty
        return;
    }
    // A zero WParam means the session goes on after all, and the icon stays.
    if (message.Msg == WM_ENDSESSION && message.WParam)
        RemoveIcon();
    message.Result = DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
}
