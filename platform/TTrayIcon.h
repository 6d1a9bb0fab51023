// The program's icon in the notification area. Its notifications come to a
// hidden window of its own (never a form: there 1024/1025 mean other
// things), which also hears Explorer announce a new taskbar and puts the
// icon back on it. The window is made when first needed, not at start-up.
#pragma once

#include "platform/Messages.h"
#include "platform/TForm.h"
#include "platform/TPopupMenu.h"
#include "platform/Seam.h"

#include <shellapi.h>

#include <string>

// Mouse actions on the icon that restore the application or open the menu.
enum TTrayIconMessage {
    imNone,
    imClick,             // left button up
    imDoubleClick,       // any button
    imMouseDown,         // any button
    imMouseUp,           // any button
    imLeftClickUp,
    imLeftDoubleClick,
    imRightClickUp,
    imRightDoubleClick,
};

class TTrayIcon : public TComponent, public TMessageTarget {
public:
    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    // Adds the icon to the notification area or takes it away.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    // The icon is not owned; by default the program's own (resource 1).
    HICON Icon() const { return icon_; }
    void SetIcon(HICON icon);

    // Minimizes the application; with Hide, its taskbar button goes too.
    void Minimize();
    // Brings the application back and to the front.
    void Restore();

    TPopupMenu* PopupMenu = nullptr;
    bool Hide = false;
    TTrayIconMessage RestoreOn = imDoubleClick;
    TTrayIconMessage PopupMenuOn = imRightClickUp;
    TNotifyEvent OnClick;     // left button up on the icon
    TNotifyEvent OnDblClick;  // left double-click on the icon

    // The window and the icon number the notifications come with.
    HWND NotifyWindow();
    UINT IconId() const { return IconNumber; }
    static constexpr UINT CallbackMessage = WM_USER + 1;

    // Shell_NotifyIconA.
    static CallSeam<BOOL(DWORD, PNOTIFYICONDATAA)> NotifyIconFunction;

    void Dispatch(TMessage& message) override;
    void AttachWindow(HWND window) override { handle_ = window; }
    void DetachWindow() override { handle_ = nullptr; }

private:
    static constexpr UINT IconNumber = 1;
    NOTIFYICONDATAA IconData(UINT flags);
    void AddIcon();
    void RemoveIcon();
    void ModifyIcon(UINT flags);
    void MouseAction(UINT mouseMessage);

    HWND handle_ = nullptr;  // from the window's first message to its last
    TUniqueWindow window_;
    bool visible_ = false;
    std::string hint_;
    HICON icon_ = nullptr;
};
