/*
 * Paints the framed buttons and plain background of the dialogs, tracks the pointer over a button
 * face, and gives each dialog a drag band and a click on its own corner. The click starts with
 * WM_FAKE: OnFake sends it and sets cornerClickPending_, OnNcHitTest then reports the corner as
 * client area, and TakesCornerClick swallows the press and release before TForm sees them. The
 * flag falls at the release, or earlier if a hit test finds the pointer off the band.
 */
#include "MessageUnit/ButtonBar.h"

#include "platform/Graphics.h"
#include "platform/PointerInput.h"
#include "platform/TImage.h"
#include "platform/WindowPlace.h"

#include <windowsx.h>

void DrawButtonFrame(TImage* frame, bool highlighted)
{
    TCanvas* canvas = frame->Canvas();
    canvas->Pen.Color = highlighted ? FocusedFrameColor : PlainFrameColor;
    canvas->Pen.Width = 1;
    canvas->Pen.Style = psSolid;
    // The clear brush leaves the inside untouched, so redrawing in the other colour replaces the
    // old outline and nothing else.
    canvas->Brush.Style = bsClear;
    canvas->RoundRect(0, 0, frame->Width, frame->Height, 9, 9);
    frame->Invalidate();
}

bool InCaptionBand(HWND window, LPARAM position, int bandWidth)
{
    // The signed macros matter on a monitor left of or above the primary one, where screen
    // coordinates are negative. The upper bounds are exclusive: y from 0 to 21 is in the band, 22
    // is not.
    POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ScreenToClient(window, &point);
    return point.x >= 0 && point.y >= 0 && point.x < bandWidth && point.y < CaptionBandHeight;
}

int WindowCornerClicks = 0;
int WindowCornerClicksArrived = 0;
Seam<bool> WindowCornerClicksEnabled{true};

bool ClickWindowCorner(HWND window, POINT& corner, POINT& pointerBefore)
{
    if (!WindowCornerClicksEnabled.Get())
        return false;
    RECT frame{};
    GetWindowRect(window, &frame);
    corner = POINT{frame.left, frame.top};
    // GA_ROOT makes a child control under the pixel count as its dialog.
    const bool clicked = ClickScreenPixel(
        corner, [window](HWND under) { return GetAncestor(under, GA_ROOT) == window && !AnyMouseButtonHeld(); },
        &pointerBefore);
    if (clicked)
        ++WindowCornerClicks;
    return clicked;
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

void TrackButtonHover(TControl* face, const TImage* frame, int& captureActive, int x, int y,
                      const std::function<void()>& entered)
{
    if (captureActive == 0) {
        captureActive = 1;
        SetCaptureControl(face);
        entered();
    }
    // Checked on the first move as well, so a move that is already off the frame takes the mouse
    // and gives it back in the same call.
    if (!InsideFrame(x, y, frame->Width, frame->Height)) {
        captureActive = 0;
        SetCaptureControl(nullptr);
    }
}

TButtonBarForm::TButtonBarForm(TComponent* owner, const char* windowClass, const char* caption, int clientWidth,
                               int clientHeight)
    : TForm(owner, windowClass)
{
    BorderStyle = bsNone;
    Caption = caption;
    ClientWidth = clientWidth;
    ClientHeight = clientHeight;
    Position = poScreenCenter;
}

void TButtonBarForm::OnNcHitTest(TMessage& message)
{
    const bool inBand = InCaptionBand(Handle(), message.LParam, CaptionBandWidth());
    // A pointer off the band has left the self-click behind.
    if (cornerClickPending_ && !inBand)
        cornerClickPending_ = false;
    // The corner lies inside the band. Answered as HTCAPTION, the self-click would arrive as a
    // non-client press and begin a drag instead of reaching TakesCornerClick.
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
    // When no click was sent the flag stays false, and the user's next press on the band drags as
    // usual.
    cornerClickPending_ = ClickWindowCorner(Handle(), cornerClicked_, pointerBeforeCornerClick_);
}

bool TButtonBarForm::TakesCornerClick(const TMessage& message)
{
    if (!cornerClickPending_)
        return false;
    // Only the release ends the wait; clearing the flag at the press would let the release through
    // to a control.
    if (message.Msg == WM_LBUTTONUP) {
        cornerClickPending_ = false;
        ++WindowCornerClicksArrived;
        ReturnPointerFromClick(cornerClicked_, pointerBeforeCornerClick_);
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
    // Fitted to the work area, so the taskbar does not cover the buttons.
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
