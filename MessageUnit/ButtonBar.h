// The painted button bar, caption band and self-click shared by both
// dialogs: a rounded frame drawn on a picture under each button face, one
// focused button, a drag band along the top, and a click on the dialog's own
// corner so that it really becomes the foreground window.
#pragma once

#include "platform/Colors.h"
#include "platform/Seam.h"
#include "platform/TForm.h"

#include <windows.h>

#include <functional>

class TComponent;
class TImage;

constexpr UINT WM_FAKE = 5394;
constexpr TColor PlainFrameColor = clWhite;
constexpr TColor FocusedFrameColor = 5286570;  // RGB 170, 170, 80
constexpr int CaptionBandHeight = 22;
// The keys that move and trigger the focused button.
constexpr WORD KeyLeft = 37;
constexpr WORD KeyRight = 39;
constexpr WORD KeyEnter = 13;

// Draws the frame outline on the picture's canvas; nothing is erased.
void DrawButtonFrame(TImage* frame, bool highlighted);

// Whether a WM_NCHITTEST position (signed 16-bit screen coordinates in
// lParam) lies in the band (0, 0)-(bandWidth, 22) of the window's client area.
bool InCaptionBand(HWND window, LPARAM position, int bandWidth);

// Clicks the window's top-left pixel and puts the pointer back; true when
// the click was sent. It is sent only when that pixel shows the window
// itself and no mouse button is held, so it never reaches another window
// or joins a press of the user's. `corner` and `pointerBefore` receive
// the pixel clicked and where the pointer was.
bool ClickWindowCorner(HWND window, POINT& corner, POINT& pointerBefore);
// Self-clicks sent so far, and those that reached their dialog. A test that
// drives a dialog with posted input turns them off.
extern int WindowCornerClicks;
extern int WindowCornerClicksArrived;
extern Seam<bool> WindowCornerClicksEnabled;

// Without a skin picture the background gets the face colour with a dark
// title band, so that the white title stays readable.
constexpr TColor PlainTitleBandColor = 0x503010;  // RGB 16, 48, 80
void FillPlainBackground(TImage* background);

// The picture a button frame is drawn on: 73 x 21, under the face's label.
TImage* MakeFramePicture(TComponent* owner, int left, int top);

// A pointer move on a button face. On the first one the face takes the
// mouse, so that it keeps getting the moves after the pointer has left, and
// `entered` runs; once the pointer is off the frame the mouse is given back.
// `captureActive` is the dialog's own flag of that capture.
void TrackButtonHover(TControl* face, const TImage* frame, int& captureActive, int x, int y,
                      const std::function<void()>& entered);

// What both dialogs' windows answer alike: a drag band along the top
// (WM_NCHITTEST) and the self-click once shown (WM_FAKE).
class TButtonBarForm : public TForm {
public:
    // Borderless, centred on the screen, of the given client size.
    TButtonBarForm(TComponent* owner, const char* windowClass, const char* caption, int clientWidth,
                   int clientHeight);

    void Dispatch(TMessage& message) override;
    void OnNcHitTest(TMessage& message);
    void OnFake(TMessage& message);

protected:
    virtual int CaptionBandWidth() = 0;
    // Moves the dialog fully onto the screen it is nearest to.
    void KeepFullyOnScreen();

private:
    // The self-click's button press is the dialog's own: it starts no drag
    // of the band and reaches no control.
    bool TakesCornerClick(const TMessage& message);
    bool cornerClickPending_ = false;
    POINT cornerClicked_{};
    POINT pointerBeforeCornerClick_{};
};
