#include "MessageUnit/ButtonBar.h"

#include "platform/Graphics.h"
#include "platform/TImage.h"

#include <windowsx.h>

#include <algorithm>

void DrawButtonFrame(TImage* frame, bool highlighted)
{
    TCanvas* canvas = frame->Canvas();
    canvas->Pen.Color = highlighted ? FocusedFrameColor : PlainFrameColor;
    canvas->Pen.Width = 1;
    canvas->Pen.Style = psSolid;
    canvas->Brush.Style = bsClear;
    canvas->RoundRect(0, 0, frame->Width, frame->Height, 9, 9);
    frame->Invalidate();
}

bool InCaptionBand(HWND window, LPARAM position, int bandWidth)
{
    POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ScreenToClient(window, &point);
    return point.x >= 0 && point.y >= 0 && point.x < bandWidth && point.y < CaptionBandHeight;
}

bool InsideFrame(int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

// The system maps an absolute value v back as origin + v * size / 65536,
// rounded down: one more than the rounded-down inverse lands on the pixel.
int ToAbsoluteInput(int position, int origin, int size)
{
    return size > 0 ? int((long long)(position - origin) * 65536 / size) + 1 : 0;
}

RECT FittedIntoWorkArea(const RECT& frame, const RECT& work)
{
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    LONG left = std::min(frame.left, work.right - width);
    LONG top = std::min(frame.top, work.bottom - height);
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    return RECT{left, top, left + width, top + height};
}

int WindowCornerClicks = 0;
int WindowCornerClicksArrived = 0;
Seam<bool> WindowCornerClicksEnabled{true};

namespace {

bool AnyMouseButtonHeld()
{
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetAsyncKeyState(button) & 0x8000)
            return true;
    return false;
}

void MovePointerTo(POINT point)
{
    const int x = ToAbsoluteInput(point.x, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int y = ToAbsoluteInput(point.y, GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_MOVE, DWORD(x), DWORD(y), 0, 0);
}

}  // namespace

bool ClickWindowCorner(HWND window)
{
    if (!WindowCornerClicksEnabled.Get())
        return false;
    RECT frame{};
    GetWindowRect(window, &frame);
    const POINT corner{frame.left, frame.top};
    if (GetAncestor(WindowFromPoint(corner), GA_ROOT) != window || AnyMouseButtonHeld())
        return false;
    ++WindowCornerClicks;
    POINT cursor{};
    GetCursorPos(&cursor);
    MovePointerTo(corner);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    MovePointerTo(cursor);
    return true;
}

void BringAboveOrdinaryWindows(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void FillPlainBackground(TImage* background)
{
    if (background->Picture.Graphic())
        return;
    TCanvas* canvas = background->Canvas();
    canvas->Brush.Style = bsSolid;
    canvas->Brush.Color = clBtnFace;
    canvas->FillRect(RECT{0, 0, background->Width, background->Height});
    canvas->Brush.Color = PlainTitleBandColor;
    canvas->FillRect(RECT{0, 0, background->Width, CaptionBandHeight});
    background->Invalidate();
}

TImage* MakeFramePicture(TComponent* owner, int left, int top)
{
    auto* picture = new TImage(owner);
    picture->SetBounds(left, top, 73, 21);
    picture->SetTransparent(true);
    return picture;
}

void TButtonBarForm::OnNcHitTest(TMessage& message)
{
    const bool inBand = InCaptionBand(Handle(), message.LParam, CaptionBandWidth());
    // A pointer off the band has left the self-click behind.
    if (cornerClickPending_ && !inBand)
        cornerClickPending_ = false;
    if (cornerClickPending_) {
        message.Result = HTCLIENT;
        return;
    }
    if (inBand)
        message.Result = HTCAPTION;
    else
        DefaultHandler(message);
}

void TButtonBarForm::OnFake(TMessage&)
{
    cornerClickPending_ = ClickWindowCorner(Handle());
}

bool TButtonBarForm::TakesCornerClick(const TMessage& message)
{
    if (!cornerClickPending_)
        return false;
    if (message.Msg == WM_LBUTTONUP) {
        cornerClickPending_ = false;
        ++WindowCornerClicksArrived;
    }
    return message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONUP;
}

void TButtonBarForm::KeepFullyOnScreen()
{
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT fitted = FittedIntoWorkArea(frame, monitor.rcWork);
    if (fitted.left != frame.left || fitted.top != frame.top)
        SetBounds(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
}

void TButtonBarForm::Dispatch(TMessage& message)
{
    if (TakesCornerClick(message))
        return;
    switch (message.Msg) {
    case WM_NCHITTEST:
        OnNcHitTest(message);
        return;
    case WM_FAKE:
        OnFake(message);
        return;
    default:
        TForm::Dispatch(message);
    }
}
