#include "platform/TForm.h"

#include "platform/TApplication.h"

TForm::TForm(TComponent* owner, const char* windowClass) : TComponent(owner), windowClass_(windowClass)
{
}

TForm::~TForm()
{
    if (handle_) {
        HWND window = handle_;
        handle_ = nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    if (Application && Application->MainForm == this)
        Application->MainForm = nullptr;
}

void TForm::BeforeDestruction()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (OnDestroy)
        OnDestroy(this);
}

HWND TForm::Handle()
{
    if (!handle_)
        CreateWindowHandle();
    return handle_;
}

DWORD TForm::WindowStyle() const
{
    switch (BorderStyle) {
    case bsNone:
        return WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    case bsDialog:
        return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
    default:
        return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    }
}

DWORD TForm::WindowExStyle() const
{
    return BorderStyle == bsDialog ? WS_EX_DLGMODALFRAME : 0;
}

HWND TForm::OwnerWindow()
{
    auto* ownerForm = dynamic_cast<TForm*>(Owner());
    if (ownerForm)
        return ownerForm->Handle();
    return Application ? Application->Handle : nullptr;
}

void TForm::PlaceOnScreen(RECT& frame) const
{
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = Left;
    int top = Top;
    if (Position == poScreenCenter || Position == poOwnerFormCenter) {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        left = work.left + (work.right - work.left - width) / 2;
        top = work.top + (work.bottom - work.top - height) / 2;
    }
    frame = RECT{left, top, left + width, top + height};
}

void TForm::CreateWindowHandle()
{
    RegisterPlatformWindowClass(windowClass_);
    RECT frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&frame, WindowStyle(), FALSE, WindowExStyle());
    PlaceOnScreen(frame);
    handle_ = CreateWindowExA(WindowExStyle(), windowClass_, Caption.c_str(), WindowStyle(), frame.left, frame.top,
                              frame.right - frame.left, frame.bottom - frame.top, OwnerWindow(), nullptr,
                              GetModuleHandleA(nullptr), static_cast<TMessageTarget*>(this));
    RECT placed{};
    GetWindowRect(handle_, &placed);
    Left = placed.left;
    Top = placed.top;
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int width, int height)
{
    ClientWidth = width;
    ClientHeight = height;
    if (!handle_)
        return;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WindowStyle(), FALSE, WindowExStyle());
    SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show()
{
    Visible = true;
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

void TForm::Hide()
{
    Visible = false;
    if (handle_)
        ShowWindow(handle_, SW_HIDE);
}

void TForm::Close()
{
    TCloseAction action = (Application && Application->MainForm == this) ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (Application && Application->MainForm == this) {
        Application->Terminate();
        return;
    }
    if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Hide();
}

bool TForm::PreTranslate(MSG& msg)
{
    (void)msg;
    return false;
}

void TForm::DefaultHandler(TMessage& message)
{
    message.Result = DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
}

void TForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) != WA_INACTIVE && OnActivate)
            OnActivate(this);
        DefaultHandler(message);
        return;
    case WM_SHOWWINDOW:
        Visible = message.WParam != 0;
        if (message.WParam && OnShow)
            OnShow(this);
        DefaultHandler(message);
        return;
    default:
        DefaultHandler(message);
    }
}
