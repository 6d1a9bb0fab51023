// The application object: the hidden taskbar window, form creation, the
// message loop and the standard error box.
#pragma once

#include "platform/Messages.h"
#include "platform/TComponent.h"

#include <exception>
#include <string>

class TForm;

class TApplication : public TComponent, public TMessageTarget {
public:
    TApplication();
    ~TApplication() override;

    // Creates the hidden top-level window that stands for the program on
    // the taskbar; forms are owned by it.
    void Initialize();

    template <class TFormClass>
    void CreateForm(TFormClass*& reference)
    {
        reference = new TFormClass(this);
        if (!MainForm)
            MainForm = reference;
    }

    // Shows the main form when it is Visible, runs the message loop until
    // Terminate, then frees the forms (their OnDestroy runs here).
    void Run();
    void Terminate();
    // Handles the messages now waiting, then returns.
    void ProcessMessages();
    void ShowException(const std::exception& error);
    // Brings the application back when it is minimized.
    void Restore();

    void Dispatch(TMessage& message) override;
    void AttachWindow(HWND window) override { Handle = window; }
    void DetachWindow() override { Handle = nullptr; }

    HWND Handle = nullptr;
    TForm* MainForm = nullptr;
    std::string Title = "Hotkey";
    bool Terminated = false;

private:
    bool HandleOneMessage(MSG& msg);
    // The forms' shortcuts first, then the window the message is for.
    static void PassOn(MSG& msg);
};

extern TApplication* Application;
