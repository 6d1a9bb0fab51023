// Base of the windowed controls: a real child window of the form (one of the
// system's common controls), subclassed so the object sees its messages, and
// handed its WM_COMMAND and WM_NOTIFY notifications back by the form.
#pragma once

#include "platform/TControl.h"
#include "platform/TFont.h"

#include <commctrl.h>

struct TCreateParams {
    const char* ClassName = "STATIC";
    DWORD Style = 0;       // WS_CHILD and WS_VISIBLE are added as needed
    DWORD ExStyle = 0;
    const char* Text = "";   // ANSI
    // Made through the wide call, so that the control keeps letters of any
    // language (an ANSI-made edit box turns them into question marks).
    bool Unicode = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The child window; made on first use (after the bounds and settings
    // given by the layout), on the parent form's window.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    // The child window if it exists already; never creates it.
    HWND ExistingHandle() const { return handle_; }
    bool IsWindowed() const override { return true; }

    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void Invalidate() override;
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;
    void BringToFront();

    int TabOrder = -1;
    bool TabStop = true;
    TFont Font;
    TKeyEvent OnKeyDown;
    TControlNotifyEvent OnEnter;
    TControlNotifyEvent OnExit;

    // From the parent form: a WM_COMMAND notification code of this control.
    virtual void HandleCommand(WORD notifyCode) { (void)notifyCode; }
    // From the parent form: a WM_NOTIFY of this control; the result stands.
    virtual LRESULT HandleNotify(NMHDR* header)
    {
        (void)header;
        return 0;
    }
    // Every message of the control's own window; the default raises
    // OnKeyDown for WM_KEYDOWN and then lets the control handle it.
    virtual LRESULT ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // The control object of a child window, or none.
    static TWinControl* FromHandle(HWND window);

protected:
    virtual void CreateParams(TCreateParams& params) = 0;
    // Runs once the window exists: put the object's state into it.
    virtual void HandleCreated() {}
    void BoundsChanged() override;
    LRESULT DefaultControlMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Unhooks the object first, so that the notifications of a window being
    // destroyed no longer reach it, then destroys the window.
    void DestroyHandle();

private:
    void CreateHandle();
    // Put in front of the control's own procedure directly: the system's
    // subclass helper finds its data through a window property on every
    // message, a trip to the window server each time under Wine.
    static LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;
    WNDPROC controlProc_ = nullptr;  // the control's own procedure
};

TShiftState KeyboardShiftState();
