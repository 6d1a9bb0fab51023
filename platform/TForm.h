// A top-level form: a real window of its own class, the form's events, and a
// message dispatch that a form class overrides for the messages it handles.
#pragma once

#include "platform/Messages.h"
#include "platform/TComponent.h"

#include <functional>
#include <string>

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TBorderStyle { bsNone, bsSingle, bsDialog };
enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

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
    void SetBounds(int left, int top, int width, int height);
    void SetClientSize(int width, int height);

    void Dispatch(TMessage& message) override;
    void AttachWindow(HWND window) override { handle_ = window; }
    void DetachWindow() override { handle_ = nullptr; }

    // Keyboard navigation between the windowed controls of the active form.
    static bool PreTranslate(MSG& msg);

    std::string Caption;
    TBorderStyle BorderStyle = bsSingle;
    TPosition Position = poDesigned;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 300;
    int ClientHeight = 200;
    bool Visible = false;
    int ModalResult = 0;

    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;

protected:
    void BeforeDestruction() override;
    // Hands the message to the system's default handling.
    void DefaultHandler(TMessage& message);
    virtual DWORD WindowStyle() const;
    virtual DWORD WindowExStyle() const;

private:
    void CreateWindowHandle();
    void PlaceOnScreen(RECT& frame) const;
    HWND OwnerWindow();

    const char* windowClass_;
    HWND handle_ = nullptr;
    bool destroyed_ = false;
};
