// What a frame would give the borderless main window: dragging by the title
// band of the skin, painted minimize and close buttons, and the way back
// from the notification area. Also the resume from suspend.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/ButtonBar.h"
#include "actions/TableFile.h"
#include "platform/PointerInput.h"
#include "platform/TApplication.h"
#include "platform/TImage.h"
#include "platform/TImageList.h"
#include "platform/WindowPlace.h"

#include <windowsx.h>

int WindowButtonCaptureActive = 0;
int WindowButtonState = 0;
int WindowButtonPressed = 0;
int WindowButtonBase = 0;

namespace {

constexpr int CloseLooksBase = 3;

TImage* PictureOf(TObject* sender)
{
    return static_cast<TImage*>(sender);
}

bool InsidePicture(const TImage* picture, int x, int y)
{
    const RECT area{0, 0, picture->Width, picture->Height};
    return PtInRect(&area, POINT{x, y}) != 0;
}

void ShowWindowButtonLook(TImageList* looks, TObject* sender, int look)
{
    ShowPictureLook(looks, WindowButtonBase + look, PictureOf(sender));
}

// The pointer has come onto a picture: the mouse is captured to it and its
// own looks are used from now on.
void EnterWindowButton(THotkeyForm& form, TObject* sender)
{
    if (sender == form.CloseButtonImage)
        WindowButtonBase = CloseLooksBase;
    WindowButtonCaptureActive = 1;
    ::SetCaptureControl(PictureOf(sender));
    ShowWindowButtonLook(form.MinimizeCloseImageList, sender, LookHover);
    WindowButtonState = LookHover;
}

bool IsTaskbarClass(HWND window)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, "Shell_TrayWnd") == 0 || lstrcmpiA(className, "Shell_SecondaryTrayWnd") == 0;
}

// The taskbar's corner is its "Show desktop" button: a click there would
// minimize every window the user has open.
bool BelongsToTaskbar(HWND window)
{
    for (; window; window = GetAncestor(window, GA_PARENT)) {
        if (IsTaskbarClass(window))
            return true;
        if (window == GetDesktopWindow())
            break;
    }
    return false;
}

}  // namespace

void THotkeyForm::OnTitleBandHitTest(TMessage& message)
{
    POINT point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    ScreenToClient(Handle(), &point);
    // The two buttons lie inside the band: they get the mouse, not the drag.
    if (MinimizeImage->ContainsFormPoint(point) || CloseButtonImage->ContainsFormPoint(point)) {
        TForm::Dispatch(message);
        return;
    }
    if (PtInRegion(TitleBandRegion, point.x, point.y)) {
        message.Result = HTCAPTION;
        return;
    }
    TForm::Dispatch(message);
}

void THotkeyForm::MinimizeCloseButtonImageMouseMove(TObject* sender, TShiftState, int x, int y)
{
    if (!WindowButtonCaptureActive)
        EnterWindowButton(*this, sender);
    if (InsidePicture(PictureOf(sender), x, y)) {
        if (WindowButtonPressed && WindowButtonState != LookPressed) {
            WindowButtonState = LookPressed;
            ShowWindowButtonLook(MinimizeCloseImageList, sender, LookPressed);
        }
        return;
    }
    if (WindowButtonState != LookNormal) {
        ShowWindowButtonLook(MinimizeCloseImageList, sender, LookNormal);
        WindowButtonState = LookNormal;
    }
    // A pending press keeps the capture, so that the release is heard.
    if (!WindowButtonPressed) {
        WindowButtonCaptureActive = 0;
        ::SetCaptureControl(nullptr);
        WindowButtonBase = 0;
    }
}

void THotkeyForm::MinimizeCloseButtonImageMouseDown(TObject* sender, TMouseButton, TShiftState, int, int)
{
    // The move that brought the pointer here may have gone to the other
    // picture, which held the mouse and then let it go: without this, a
    // press on close would show and run minimize.
    if (!WindowButtonCaptureActive)
        EnterWindowButton(*this, sender);
    ShowWindowButtonLook(MinimizeCloseImageList, sender, LookPressed);
    WindowButtonState = LookPressed;
    WindowButtonPressed = 1;
}

void THotkeyForm::MinimizeCloseButtonImageMouseUp(TObject* sender, TMouseButton, TShiftState, int x, int y)
{
    ::SetCaptureControl(nullptr);
    WindowButtonCaptureActive = 0;
    ShowWindowButtonLook(MinimizeCloseImageList, sender, LookNormal);
    WindowButtonState = LookNormal;
    if (InsidePicture(PictureOf(sender), x, y)) {
        if (WindowButtonBase != 0) {
            Application->Terminate();  // the form's destruction writes the table
        } else {
            ShowWindow(Handle(), SW_HIDE);
            HideApplicationWindow();
        }
    }
    WindowButtonBase = 0;
    WindowButtonPressed = 0;
}

void THotkeyForm::MainFormTrayIconClick(TObject*)
{
    BringProgramForward();
}

void THotkeyForm::ShowHotkeyProgram1Click(TObject*)
{
    BringProgramForward();
}

// While a dialog is open the main window is disabled and takes no click:
// the dialog (the main window's last active popup) must come up above it.
void THotkeyForm::BringProgramForward()
{
    // Read first: raising the main window makes it the last active one.
    HWND front = LastActivePopup(Handle());
    Application->Restore();
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    // A window pushed off the screen (or left on a monitor since unplugged)
    // could be brought forward and still not be seen.
    BringOntoMonitor(Handle());
    BringAboveOrdinaryWindows(Handle());
    if (front != Handle()) {
        BringOntoMonitor(front);
        BringAboveOrdinaryWindows(front);
    }
    SetForegroundWindow(front);
}

void THotkeyForm::ExitHotkeyProgram1Click(TObject*)
{
    Close();
}

void THotkeyForm::OnPowerBroadcast(TMessage& message)
{
    if (message.WParam != PBT_APMRESUMESUSPEND)
        return;
    // A window remembered before the suspend may be gone by now.
    if (Header)
        Header->RestoreWindow = 0;
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    ClickScreenPixel(corner, [](HWND under) { return !BelongsToTaskbar(under); });
}

void THotkeyForm::OnCaptureLost()
{
    // A press whose release this window will not hear must not act later on
    // whichever picture the pointer comes to.
    if (WindowButtonCaptureActive || WindowButtonPressed || WindowButtonState != LookNormal) {
        ShowPictureLook(MinimizeCloseImageList, 0, MinimizeImage);
        ShowPictureLook(MinimizeCloseImageList, CloseLooksBase, CloseButtonImage);
    }
    WindowButtonCaptureActive = 0;
    WindowButtonState = LookNormal;
    WindowButtonPressed = 0;
    WindowButtonBase = 0;
    if (ImageCaptureActive || ImageButtonPressed || ImageButtonState != LookNormal) {
        TImage* const commandPictures[] = {AddHotkeyImage, DeleteHotkeyImage, EditHotkeyImage,
                                           EnableAlImage,  DisableAllmage,    DeleteAlImage};
        for (TImage* picture : commandPictures)
            ShowPictureLook(ImageList, picture->Tag * 3, picture);
    }
    ImageCaptureActive = 0;
    ImageButtonState = LookNormal;
    ImageButtonPressed = 0;
}
