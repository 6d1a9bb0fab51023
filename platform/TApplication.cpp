/*
 * Runs the message loop and looks after the application's hidden window and its components.
 * Initialize makes the window; Run handles messages until Terminated is set and then frees the
 * components. ProcessMessages can empty the queue from inside a handler. Both loops share PassOn
 * and Terminated, so a WM_QUIT taken by either ends both.
 */
#include "platform/TApplication.h"

#include "platform/TForm.h"

#include <commctrl.h>

TApplication* Application = nullptr;

namespace {
const char* const ApplicationWindowClass = "TApplication";
}

TApplication::TApplication() : TComponent(nullptr)
{
    Application = this;
}

TApplication::~TApplication()
{
    // The components go first, while the window still exists: destroying an owner window also
    // destroys the windows it owns.
    FreeComponents();
    if (Handle)
        DestroyWindow(Handle);
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (Handle)
        return;
    // It carries the taskbar button when shown; the forms it owns get none.
    // Made hidden, never shown only to be hidden again.
    HiddenWindowLook look;
    look.Title = Title.c_str();
    look.Style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    look.ExStyle = 0;
    look.Place = POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    // AttachWindow has already set Handle during the creation, so messages sent before this call
    // returns find it.
    Handle = CreateHiddenWindow(ApplicationWindowClass, this, look);
}

void TApplication::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        // The message is not passed to DefWindowProcA, which would destroy this window; the main
        // form decides about closing.
        if (MainForm)
            MainForm->Close();
        return;
    case WM_ACTIVATEAPP:
    case WM_QUERYENDSESSION:
        // For WM_QUERYENDSESSION, 1 lets the session end.
        message.Result = 1;
        return;
    default:
        message.Result = DefWindowProcA(Handle, message.Msg, message.WParam, message.LParam);
    }
}

void TApplication::PassOn(MSG& msg)
{
    // True means that a form has used the message, so it must not reach its window as well.
    if (!TForm::PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool TApplication::HandleOneMessage(MSG& msg)
{
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        Terminated = true;
        // WM_QUIT counts as handled; ProcessMessages stops because it tests Terminated before
        // taking another message.
        return true;
    }
    PassOn(msg);
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (!Terminated && HandleOneMessage(msg)) {
    }
}

// One system call per message: GetMessage waits and fetches in one, where
// PeekMessage and WaitMessage would take two.
void TApplication::Run()
{
    if (MainForm && MainForm->Visible)
        MainForm->Show();
    MSG msg;
    while (!Terminated) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            Terminated = true;  // WM_QUIT, or no queue left to read
            break;
        }
        PassOn(msg);
    }
    FreeComponents();
}

void TApplication::Terminate()
{
    // Only posts WM_QUIT, so the caller's code runs on, and Terminated turns true when a loop
    // takes that message.
    if (!Terminated)
        PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& error)
{
    std::string text = error.what();
    if (!text.empty() && text.back() != '.')
        text += '.';
    MessageBoxA(Handle, text.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

void TApplication::Restore()
{
    if (Handle && IsIconic(Handle))
        ShowWindow(Handle, SW_RESTORE);
}
