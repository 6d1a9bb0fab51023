#include "MessageUnit/ButtonBar.h"

#include "platform/Graphics.h"
#include "platform/TImage.h"

#include <windowsx.h>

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

int ToAbsoluteInput(int position, int screenSize)
{
    return screenSize > 0 ? position * 65536 / screenSize : 0;
}

int WindowCornerClicks = 0;
bool WindowCornerClicksEnabled = true;

void ClickWindowCorner(HWND window)
{
    if (!WindowCornerClicksEnabled)
        return;
    ++WindowCornerClicks;
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    POINT cursor{};
    GetCursorPos(&cursor);
    const int x = ToAbsoluteInput(frame.left, width) + 1;
    const int y = ToAbsoluteInput(frame.top, height) + 1;
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, DWORD(x), DWORD(y), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, DWORD(ToAbsoluteInput(cursor.x, width)),
                DWORD(ToAbsoluteInput(cursor.y, height)), 0, 0);
}

void BringAboveOrdinaryWindows(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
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
    if (InCaptionBand(Handle(), message.LParam, CaptionBandWidth()))
        message.Result = HTCAPTION;
    else
        DefaultHandler(message);
}

void TButtonBarForm::OnFake(TMessage&)
{
    ClickWindowCorner(Handle());
}

void TButtonBarForm::Dispatch(TMessage& message)
{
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
