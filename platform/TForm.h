// A top-level form: a real window of its own class, the form's events, the
// controls on it (windowless ones painted here into one back buffer, in
// creation order), modal showing, and a message dispatch that a form class
// overrides for the messages it handles itself.
#pragma once

#include "platform/Colors.h"
#include "platform/Messages.h"
#include "platform/TComponent.h"
#include "platform/TControl.h"
#include "platform/TFont.h"

#include <functional>
#include <string>
#include <vector>

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TBorderStyle { bsNone, bsSingle, bsDialog };
enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TWinControl;

class TForm : public TComponent, public TMessageTarget {
public:
    // windowClass names the form's window class (the form class name).
    TForm(TComponent* owner, const char* windowClass);
    ~TForm() override;

    HWND Handle();                  // creates the window when first asked
    bool HandleAllocated() const { return handle_ != nullptr; }

    void Show();
    void Hide();
    void Close();
    // Shows the form, disables the other windows of the program and handles
    // every message of the thread until ModalResult is set or the form is
    // hidden; returns ModalResult (2 when it was hidden without one).
    int ShowModal();
    bool Modal() const { return modal_; }
    void SetBounds(int left, int top, int width, int height);
    void SetClientSize(int width, int height);
    void SetWindowState(TWindowState state);

    void Dispatch(TMessage& message) override;
    void AttachWindow(HWND window) override { handle_ = window; }
    void DetachWindow() override { handle_ = nullptr; }

    // Keyboard navigation between the windowed controls of the active form,
    // and Escape as its Cancel.
    static bool PreTranslate(MSG& msg);

    // Controls register themselves when they are made on the form.
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    const std::vector<TControl*>& Controls() const { return controls_; }
    void InvalidateControlArea(const RECT& area);
    // The topmost visible windowless control under a client point, or none.
    TControl* ControlAt(POINT clientPoint) const;

    std::string Caption;
    TBorderStyle BorderStyle = bsSingle;
    TPosition Position = poDesigned;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 300;
    int ClientHeight = 200;
    bool Visible = false;
    int ModalResult = mrNone;
    TColor Color = clBtnFace;
    TFont Font;
    TWindowState WindowState = wsNormal;

    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TKeyEvent OnKeyDown;
    // A bare Escape anywhere on the form, also in an input control (unless
    // it closes a dropped-down list): the form's Cancel. The key goes no
    // further.
    TNotifyEvent OnCancelKey;

protected:
    void BeforeDestruction() override;
    // Hands the message to the system's default handling.
    void DefaultHandler(TMessage& message);
    virtual DWORD WindowStyle() const;
    virtual DWORD WindowExStyle() const;

private:
    static bool CancelByEscape(MSG& msg);
    void CreateWindowHandle();
    void PlaceOnScreen(RECT& frame) const;
    HWND OwnerWindow();
    void Paint();
    void RouteMouse(TMessage& message);
    // The tips of the windowless controls with a hint, in the form's font:
    // made with the first mouse message, which they are then handed.
    void RelayToHints(const TMessage& message);
    HWND HintWindow();
    void RouteCommand(TMessage& message);
    void RouteNotify(TMessage& message);
    bool MoveFocusByTab(bool backwards);
    void FocusFirstControl();
    std::vector<TWinControl*> TabOrderedControls() const;
    void EnableWindowsDisabledByModal();
    void ActivateAfterModal(HWND previousActive);

    const char* windowClass_;
    HWND handle_ = nullptr;
    bool destroyed_ = false;
    bool modal_ = false;
    std::vector<HWND> disabledByModal_;  // while shown modally
    std::vector<TControl*> controls_;
    TControl* clickedControl_ = nullptr;
    HWND hintWindow_ = nullptr;  // destroyed with the form's window, its owner
    bool hintsMade_ = false;
};

// The one capture of the program: the control that gets the mouse, whatever
// lies under the pointer, with the system's capture on its form's window.
// None gives the mouse back. The record is dropped when the system takes
// the capture elsewhere, and when the control or its form goes.
void SetCaptureControl(TControl* control);
TControl* GetCaptureControl();
