/*
 * Runs a top-level window and the controls lying on it. Dispatch receives the window's messages
 * and passes painting, mouse input and control notifications to the routine for each; PreTranslate
 * sees key messages before that, in the modal loop. The window is made on the first call of
 * Handle, so much of the code works with handle_ still null. The order of controls_ is also the
 * stacking order: painting goes forwards and hit testing backwards, so a later control lies on
 * top. The captured control is shared by all forms.
 */
#include "platform/TForm.h"

#include "platform/Exception.h"
#include "platform/Graphics.h"
#include "platform/TApplication.h"
#include "platform/TWinControl.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace {

TForm* FormOfWindow(HWND window)
{
    // The window procedure is compared first because another class may keep something else in its
    // user data, and reading that as an object pointer would crash.
    if (!window || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(PlatformWindowProc))
        return nullptr;
    auto* target = reinterpret_cast<TMessageTarget*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return dynamic_cast<TForm*>(target);
}

TShiftState MouseShiftState(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    // Mouse messages carry no flag for Alt, so the keyboard is asked.
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    return shift;
}

// Passed through EnumThreadWindows: the modal window to leave alone, and the windows that were
// switched off for it.
struct DisabledWindows {
    HWND keep;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableThreadWindow(HWND window, LPARAM data)
{
    auto* disabled = reinterpret_cast<DisabledWindows*>(data);
    // Windows already disabled are not recorded. With one modal form opened from another, closing
    // the inner one therefore leaves disabled what the outer one had disabled.
    if (window != disabled->keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
        disabled->windows.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

TControl* CapturedControl = nullptr;

// The captured control when it lies on this form.
TControl* CapturedControlOn(const TForm* form)
{
    return CapturedControl && CapturedControl->Parent() == form ? CapturedControl : nullptr;
}

// A capture held on another form stays as it is.
void ForgetCaptureOn(const TForm* form)
{
    if (CapturedControlOn(form))
        CapturedControl = nullptr;
}

}  // namespace

void SetCaptureControl(TControl* control)
{
    if (control && control->Parent()) {
        // Set before the system's capture moves, so that the form losing it
        // drops nothing of the new one.
        CapturedControl = control;
        if (control->Parent()->HandleAllocated())
            SetCapture(control->Parent()->Handle());
    } else {
        // Cleared first, as ReleaseCapture sends WM_CAPTURECHANGED before it returns.
        CapturedControl = nullptr;
        ReleaseCapture();
    }
}

TControl* GetCaptureControl()
{
    return CapturedControl;
}

TForm::TForm(TComponent* owner, const char* windowClass) : TComponent(owner), windowClass_(windowClass)
{
}

TForm::~TForm()
{
    // Controls go first, while the form's window still exists.
    FreeComponents();
    // Runs after the controls are gone, and before the window is destroyed.
    ForgetCaptureOn(this);
    if (handle_) {
        HWND window = handle_;
        // Both links between object and window are cut before DestroyWindow, which sends messages
        // while it works; the window must not lead back to a half-destroyed form.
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
    // Set before the handler runs, so OnDestroy is raised once even if the handler leads back
    // here.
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

// WS_CLIPCHILDREN is in each style: it keeps the form's own painting from covering the windowed
// controls.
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

// Asking an owner form for its handle creates its window if needed, so the owner's window exists
// before this one.
HWND TForm::OwnerWindow()
{
    auto* ownerForm = dynamic_cast<TForm*>(Owner());
    if (ownerForm)
        return ownerForm->Handle();
    return Application ? Application->Handle : nullptr;
}

void TForm::PlaceOnScreen(RECT& frame) const
{
    // Only the size of the frame is used. AdjustWindowRectEx leaves its corner at negative
    // coordinates, and these are replaced below.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = Left;
    int top = Top;
    if (Position == poScreenCenter || Position == poOwnerFormCenter) {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // For a work area of 1920 by 1040 at 0,0 and a frame of 600 by 400, left is (1920 - 600) /
        // 2 = 660 and top is (1040 - 400) / 2 = 320.
        left = work.left + (work.right - work.left - width) / 2;
        top = work.top + (work.bottom - work.top - height) / 2;
    }
    frame = RECT{left, top, left + width, top + height};
}

void TForm::CreateWindowHandle()
{
    RegisterPlatformWindowClass(windowClass_);
    // ClientWidth and ClientHeight are the inside of the window; the call below adds the borders
    // and the caption.
    RECT frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&frame, WindowStyle(), FALSE, WindowExStyle());
    PlaceOnScreen(frame);
    // The return value is not used: handle_ must be set by the time the call returns. The cast
    // matters, because FormOfWindow reads the user data back as a TMessageTarget pointer, whose
    // address may differ from that of the form.
    CreateWindowExA(WindowExStyle(), windowClass_, Caption.c_str(), WindowStyle(), frame.left, frame.top,
                    frame.right - frame.left, frame.bottom - frame.top, OwnerWindow(), nullptr,
                    GetModuleHandleA(nullptr), static_cast<TMessageTarget*>(this));
    if (!handle_)
        throw Exception("Error creating window of class " + std::string(windowClass_));
    // Left and Top take the place the window really got.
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

void TForm::SetWindowState(TWindowState state)
{
    WindowState = state;
    // A hidden form only remembers the state.
    if (!handle_ || !Visible)
        return;
    ShowWindow(handle_, state == wsMinimized ? SW_MINIMIZE : state == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TForm::Show()
{
    HWND window = Handle();
    Visible = true;
    if (OnShow)
        OnShow(this);
    // OnShow may have hidden the form again.
    if (!Visible)
        return;
    // A windowed control that nothing has asked for its window yet gets it
    // now, so that it shows with the form.
    for (TControl* control : controls_)
        if (auto* windowed = dynamic_cast<TWinControl*>(control))
            windowed->Handle();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // The focus is left alone if it is already somewhere inside this window, for instance where
    // OnShow put it.
    if (!GetFocus() || GetAncestor(GetFocus(), GA_ROOT) != window)
        FocusFirstControl();
}

void TForm::Hide()
{
    Visible = false;
    // A modal form hidden while its owner is still disabled hands the
    // activation to another program.
    EnableWindowsDisabledByModal();
    if (handle_)
        ShowWindow(handle_, SW_HIDE);
}

void TForm::Close()
{
    // A modal form only gets its result here. The loop in ShowModal sees it and hides the form.
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    const bool isMainForm = Application && Application->MainForm == this;
    // The default action is offered to OnClose, which can change it through the reference; caNone
    // keeps the form open.
    TCloseAction action = isMainForm ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // For the main form, whatever action other than caNone was chosen ends the program.
    if (isMainForm) {
        Application->Terminate();
        return;
    }
    if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Hide();
}

int TForm::ShowModal()
{
    if (Visible || modal_)
        throw Exception("Cannot make a visible window modal");
    HWND previousActive = GetActiveWindow();
    // Handle creates the window if needed, so the enumeration knows which one to keep enabled.
    DisabledWindows disabled{Handle(), {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableThreadWindow, reinterpret_cast<LPARAM>(&disabled));
    // Kept in the form and not in a local, so that Hide can enable the windows again whoever calls
    // it.
    disabledByModal_ = std::move(disabled.windows);
    modal_ = true;
    // Reset before Show: an OnShow handler may already set a result, and the loop is then never
    // entered.
    ModalResult = mrNone;
    Show();
    MSG msg;
    while (ModalResult == mrNone && Visible) {
        // The null window takes messages for the whole thread, so the disabled windows go on
        // painting.
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            PostQuitMessage(int(msg.wParam));  // the outer loop ends the program
            ModalResult = mrCancel;
            break;
        }
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A form that was hidden without a result counts as cancelled.
    const int result = ModalResult != mrNone ? ModalResult : mrCancel;
    Hide();  // the owner is enabled first, so activation stays in the program
    modal_ = false;
    // Stored again so that ModalResult agrees with the returned value, also when that is the
    // mrCancel chosen above.
    ModalResult = result;
    ActivateAfterModal(previousActive);
    return result;
}

void TForm::EnableWindowsDisabledByModal()
{
    // The list is taken out before the loop, since EnableWindow sends messages that may lead back
    // here. A second call finds it empty and does nothing, which lets Hide call this for forms
    // that are not modal too.
    std::vector<HWND> windows = std::move(disabledByModal_);
    disabledByModal_.clear();
    for (HWND window : windows)
        EnableWindow(window, TRUE);
}

void TForm::ActivateAfterModal(HWND previousActive)
{
    // Shown while another program was active (a question of a hotkey's
    // action): the activation is left to the system.
    if (!previousActive)
        return;
    // The window active before may be a dialog that closed meanwhile: the
    // owner is then the one the user worked in.
    HWND back = previousActive;
    if (!IsWindow(back) || !IsWindowVisible(back))
        back = OwnerWindow();
    if (!back || !IsWindowVisible(back))
        return;
    SetForegroundWindow(back);
    SetActiveWindow(back);
}

void TForm::InsertControl(TControl* control)
{
    controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Both pointers are dropped with the control, or the next button release would reach a deleted
    // object.
    if (clickedControl_ == control)
        clickedControl_ = nullptr;
    if (CapturedControl == control)
        CapturedControl = nullptr;
}

void TForm::InvalidateControlArea(const RECT& area)
{
    // FALSE asks for no background erase, as Paint fills the background itself.
    if (handle_)
        InvalidateRect(handle_, &area, FALSE);
}

TControl* TForm::ControlAt(POINT clientPoint) const
{
    // Backwards, so that of overlapping controls the one painted last is found. Windowed controls
    // are skipped because the system sends them their own mouse messages. A disabled control is
    // still found and so shields what lies under it; RouteMouse then ignores the message.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!control->IsWindowed() && control->Visible && control->ContainsFormPoint(clientPoint))
            return control;
    }
    return nullptr;
}

void TForm::Paint()
{
    // The order of these locals matters. They are destroyed in reverse, so the bitmap leaves the
    // buffer before it is deleted, and the paint session ends last.
    const WindowPaint paint(handle_);
    RECT client;
    GetClientRect(handle_, &client);
    const MemoryDC buffer(paint.Get());
    // A client area can be 0 wide or high; the bitmap is asked for with at least 1 each way.
    const GdiObject bitmap(
        CreateCompatibleBitmap(paint.Get(), std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)));
    const SelectedObject bufferBitmap(buffer.Get(), bitmap.Get());
    const GdiObject face(CreateSolidBrush(ColorToRGB(Color)));
    FillRect(buffer.Get(), &client, static_cast<HBRUSH>(face.Get()));
    for (TControl* control : controls_) {
        if (control->IsWindowed() || !control->Visible)
            continue;
        const RECT bounds = control->BoundsRect();
        RECT overlap;
        if (!IntersectRect(&overlap, &bounds, &paint.Area()))
            continue;
        // Limits the control's painting to its own bounds, and undoes the clip at the end of each
        // round so that it does not narrow the next control's.
        const SavedDC clipped(buffer.Get());
        IntersectClipRect(buffer.Get(), bounds.left, bounds.top, bounds.right, bounds.bottom);
        control->Paint(buffer.Get());
    }
    const RECT& area = paint.Area();
    // Only the area to be repainted is copied, in a single step, so the half-built picture never
    // shows.
    BitBlt(paint.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.Get(), area.left,
           area.top, SRCCOPY);
}

HWND TForm::HintWindow()
{
    if (hintsMade_ || !handle_)
        return hintWindow_;
    // Set before the search, so a form without hints, or a failed creation, is not tried again
    // with each mouse message. The hints and bounds used are those at the first message after the
    // window exists.
    hintsMade_ = true;
    const bool anyHint = std::any_of(controls_.begin(), controls_.end(), [](const TControl* control) {
        return !control->IsWindowed() && control->ShowHint && !control->Hint.empty();
    });
    if (!anyHint)
        return nullptr;
    hintWindow_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!hintWindow_)
        return nullptr;
    SendMessageA(hintWindow_, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
    UINT_PTR id = 0;
    for (TControl* control : controls_) {
        // Counted for skipped controls too, so the id is the position in the list: with hints on
        // the first and third control only, the ids are 1 and 3.
        ++id;
        if (control->IsWindowed() || !control->ShowHint || control->Hint.empty())
            continue;
        TOOLINFOA tool{};
        // The shorter size is accepted by common controls before version 6 too, which refuse the
        // full structure.
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.hwnd = handle_;
        tool.uId = id;
        tool.rect = control->BoundsRect();
        tool.lpszText = const_cast<char*>(control->Hint.c_str());
        SendMessageA(hintWindow_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return hintWindow_;
}

// The hinted controls have no window of their own, so the tooltip learns of the mouse only through
// the form's messages passed on here.
void TForm::RelayToHints(const TMessage& message)
{
    HWND hints = HintWindow();
    if (!hints)
        return;
    MSG relayed{};
    relayed.hwnd = handle_;
    relayed.message = message.Msg;
    relayed.wParam = message.WParam;
    relayed.lParam = message.LParam;
    relayed.time = DWORD(GetMessageTime());
    GetCursorPos(&relayed.pt);
    SendMessageA(hints, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void TForm::RouteMouse(TMessage& message)
{
    RelayToHints(message);
    // The signed macros matter during a capture, when the mouse may be left of or above the form
    // and the coordinates are negative.
    const POINT point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    TControl* captured = CapturedControlOn(this);
    // A captured control gets the message wherever the mouse is; otherwise the position decides.
    TControl* target = captured ? captured : ControlAt(point);
    if (!target || !target->Enabled)
        return;
    // Handlers get coordinates within the control: form point 55,42 on a control at 40,30 becomes
    // 15,12.
    const int x = point.x - target->Left;
    const int y = point.y - target->Top;
    const TShiftState shift = MouseShiftState(message.WParam);
    TMouseButton button = mbLeft;
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        if (target->OnMouseMove)
            target->OnMouseMove(target, shift, x, y);
        return;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        button = message.Msg == WM_RBUTTONDOWN ? mbRight : message.Msg == WM_MBUTTONDOWN ? mbMiddle : mbLeft;
        // A double click raises OnDblClick and then OnMouseDown with ssDouble. It also arms
        // clickedControl_, so its release can raise OnClick once more.
        if (message.Msg == WM_LBUTTONDBLCLK && target->OnDblClick)
            target->OnDblClick(target);
        if (button == mbLeft)
            clickedControl_ = target;
        // A pressed control keeps the mouse until the button comes up.
        ::SetCaptureControl(target);
        if (target->OnMouseDown)
            target->OnMouseDown(target, button, shift | (message.Msg == WM_LBUTTONDBLCLK ? ssDouble : 0), x, y);
        return;
    default:
        break;
    }
    // Only button releases get this far; moves and presses have returned above.
    button = message.Msg == WM_RBUTTONUP ? mbRight : message.Msg == WM_MBUTTONUP ? mbMiddle : mbLeft;
    // The mouse is let go before the handlers run, as one of them may open another window that
    // needs it.
    if (CapturedControl == target)
        ::SetCaptureControl(nullptr);
    const RECT area{0, 0, target->Width, target->Height};
    // A click needs press and release on the same control. PtInRect leaves out the right and
    // bottom edges: at a width of 50, x = 49 counts and x = 50 does not.
    const bool clicked = button == mbLeft && clickedControl_ == target && PtInRect(&area, POINT{x, y});
    if (button == mbLeft)
        clickedControl_ = nullptr;
    if (clicked && target->OnClick)
        target->OnClick(target);
    if (target->OnMouseUp)
        target->OnMouseUp(target, button, shift, x, y);
}

void TForm::RouteCommand(TMessage& message)
{
    // LParam holds the window of the control and the high word of WParam its notification code.
    TWinControl* control = TWinControl::FromHandle(reinterpret_cast<HWND>(message.LParam));
    if (control)
        control->HandleCommand(HIWORD(message.WParam));
    else
        DefaultHandler(message);
}

void TForm::RouteNotify(TMessage& message)
{
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    TWinControl* control = TWinControl::FromHandle(header->hwndFrom);
    // The control's answer goes back as the result, since some notifications act on it.
    if (control)
        message.Result = control->HandleNotify(header);
    else
        DefaultHandler(message);
}

std::vector<TWinControl*> TForm::TabOrderedControls() const
{
    std::vector<TWinControl*> ordered;
    for (TControl* control : controls_)
        if (auto* windowed = dynamic_cast<TWinControl*>(control))
            if (windowed->TabStop)
                ordered.push_back(windowed);
    std::stable_sort(ordered.begin(), ordered.end(), [](TWinControl* a, TWinControl* b) {
        // As unsigned, -1 becomes the largest value: orders 2, -1, 0 sort to 0, 2, -1. The stable
        // sort keeps equal orders in the sequence in which the controls were inserted.
        const unsigned orderA = unsigned(a->TabOrder), orderB = unsigned(b->TabOrder);  // -1 last
        return orderA < orderB;
    });
    return ordered;
}

void TForm::FocusFirstControl()
{
    for (TWinControl* control : TabOrderedControls())
        if (control->CanFocus()) {
            control->SetFocus();
            return;
        }
    // With no control to take it, the form itself gets the focus, so key presses still reach its
    // OnKeyDown.
    if (handle_)
        SetFocus(handle_);
}

bool TForm::MoveFocusByTab(bool backwards)
{
    std::vector<TWinControl*> ordered = TabOrderedControls();
    if (backwards)
        std::reverse(ordered.begin(), ordered.end());
    HWND focus = GetFocus();
    auto current = std::find_if(ordered.begin(), ordered.end(), [focus](TWinControl* control) {
        // HandleAllocated comes first because Handle would create a missing window. IsChild covers
        // controls with an inner window, such as the edit field of a combo box.
        return control->HandleAllocated() && (control->Handle() == focus || IsChild(control->Handle(), focus));
    });
    // If no listed control has the focus, the search starts from the last one, so the first step
    // lands on the first: with three controls, (2 + 1) % 3 = 0.
    const size_t start = current == ordered.end() ? ordered.size() - 1 : size_t(current - ordered.begin());
    // The final step comes back to the starting control, so a form with one focusable control
    // keeps the focus there.
    for (size_t step = 1; step <= ordered.size(); ++step) {
        TWinControl* next = ordered[(start + step) % ordered.size()];
        if (next->CanFocus()) {
            next->SetFocus();
            return true;
        }
    }
    return false;
}

namespace {

bool AnyModifierHeld()
{
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 ||
           GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0;
}

// Escape then belongs to the list: it closes it.
bool InDroppedList(HWND window)
{
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, "ComboBox") == 0 && SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0);
}

}  // namespace

bool TForm::CancelByEscape(MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE || AnyModifierHeld() || InDroppedList(msg.hwnd))
        return false;
    // The key goes to the window with the focus, often a control, so the form is looked up from
    // the root window.
    TForm* form = FormOfWindow(GetAncestor(msg.hwnd, GA_ROOT));
    if (!form || !form->OnCancelKey)
        return false;
    TNotifyEvent handler = form->OnCancelKey;  // the handler may replace itself
    // The form is not touched after this call.
    handler(form);
    return true;
}

// True means the key is used up and the message must not be dispatched. Tab moves the focus within
// the form, backwards with Shift; with Ctrl it is left to the focused window.
bool TForm::PreTranslate(MSG& msg)
{
    if (CancelByEscape(msg))
        return true;
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0)
        return false;
    TForm* form = FormOfWindow(GetAncestor(msg.hwnd, GA_ROOT));
    if (!form || form->TabOrderedControls().empty())
        return false;
    return form->MoveFocusByTab(GetKeyState(VK_SHIFT) < 0);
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
        // The default handling comes first because it gives the focus to the form's window; the
        // test below then moves it on to a control.
        DefaultHandler(message);
        if (LOWORD(message.WParam) != WA_INACTIVE) {
            if (!GetFocus() || GetFocus() == handle_)
                FocusFirstControl();
            if (OnActivate)
                OnActivate(this);
        }
        return;
    case WM_SHOWWINDOW:
        // Follows the system, so Visible also holds when the window was shown or hidden by a
        // direct call.
        Visible = message.WParam != 0;
        DefaultHandler(message);
        return;
    case WM_ERASEBKGND:
        // Reports the background as erased; Paint covers the whole client area, and erasing first
        // would flicker.
        message.Result = 1;
        return;
    case WM_PAINT:
        Paint();
        return;
    case WM_CAPTURECHANGED:
        // LParam is the window gaining the capture. If that is this form again, the captured
        // control stays.
        if (reinterpret_cast<HWND>(message.LParam) != handle_)
            ForgetCaptureOn(this);
        return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        RouteMouse(message);
        return;
    case WM_KEYDOWN:
        // A form with a handler takes the key for itself, and the default handling is not run.
        if (OnKeyDown) {
            WORD key = WORD(message.WParam);
            OnKeyDown(this, key, KeyboardShiftState());
            return;
        }
        DefaultHandler(message);
        return;
    case WM_COMMAND:
        // LParam is 0 for menus and accelerators, which have no control to route to.
        if (message.LParam)
            RouteCommand(message);
        else
            DefaultHandler(message);
        return;
    case WM_NOTIFY:
        RouteNotify(message);
        return;
    default:
        DefaultHandler(message);
    }
}
