// The six round command pictures as buttons: a hover look while the pointer
// is over the round face, a pressed look while a button is held on it, and
// the picture's command when the press is released over the face. The
// corners of the 32 x 32 picture do not count. The mouse is captured to the
// picture under the pointer, so that it hears the pointer leave.
#include "Hotkey/Hotkey.h"

#include "platform/TImage.h"
#include "platform/TImageList.h"

#include <cmath>

uint8_t ImageButtonState = 0;
int ImageButtonPressed = 0;
CallSeam<void(int tag)> CommandOfTagStandIn{nullptr};

void ShowPictureLook(TImageList* looks, int entry, TImage* picture)
{
    looks->GetBitmap(entry, picture->Picture.Bitmap());
    picture->Refresh();
}

namespace {

constexpr int LooksPerPicture = 3;

constexpr int FaceBoxSize = 28;
constexpr int FaceRadius = 14;
constexpr int CaptureBoxSize = 31;

// The circle of radius 14 around the centre of the face box.
bool OnFace(int x, int y)
{
    if (x < 0 || y < 0)
        return false;
    const int centre = FaceBoxSize / 2;
    const double dx = x - centre;
    const double dy = y - centre;
    return std::sqrt(dx * dx + dy * dy) <= FaceRadius;
}

bool InsideCaptureBox(int x, int y)
{
    const RECT box{0, 0, CaptureBoxSize, CaptureBoxSize};
    return PtInRect(&box, POINT{x, y}) != 0;
}

TImage* PictureOf(TObject* sender)
{
    return static_cast<TImage*>(sender);
}

void ShowCommandLook(TImageList* looks, TObject* sender, uint8_t look)
{
    TImage* picture = PictureOf(sender);
    ShowPictureLook(looks, picture->Tag * LooksPerPicture + look, picture);
}

}  // namespace

void THotkeyForm::ImageMouseDown(TObject* sender, TMouseButton, TShiftState, int x, int y)
{
    if (!OnFace(x, y))
        return;
    ShowCommandLook(ImageList, sender, LookPressed);
    ImageButtonState = LookPressed;
    ImageButtonPressed = 1;
}

void THotkeyForm::ImageMouseMove(TObject* sender, TShiftState, int x, int y)
{
    if (!ImageCaptureActive) {
        ImageCaptureActive = 1;
        ::SetCaptureControl(PictureOf(sender));
    }
    if (OnFace(x, y)) {
        if (ImageButtonState != LookPressed && ImageButtonPressed) {
            ImageButtonState = LookPressed;
            ShowCommandLook(ImageList, sender, LookPressed);
        } else if (ImageButtonState != LookHover && !ImageButtonPressed) {
            ShowCommandLook(ImageList, sender, LookHover);
            ImageButtonState = LookHover;
        }
        return;
    }
    if (ImageButtonState != LookNormal) {
        ShowCommandLook(ImageList, sender, LookNormal);
        ImageButtonState = LookNormal;
    }
    // A pending press keeps the capture, so that the release is heard.
    if (!ImageButtonPressed && !InsideCaptureBox(x, y)) {
        ImageCaptureActive = 0;
        ::SetCaptureControl(nullptr);
    }
}

void THotkeyForm::ImageMouseUp(TObject* sender, TMouseButton, TShiftState, int x, int y)
{
    ::SetCaptureControl(nullptr);
    ImageCaptureActive = 0;
    ShowCommandLook(ImageList, sender, LookNormal);
    if (OnFace(x, y) && ImageButtonState == LookPressed)
        RunCommandOfTag(PictureOf(sender)->Tag);
    ImageButtonState = LookNormal;
    ImageButtonPressed = 0;
}

void THotkeyForm::RunCommandOfTag(int tag)
{
    if (CommandOfTagStandIn.Get()) {
        CommandOfTagStandIn(tag);
        return;
    }
    switch (tag) {
    case 0: AddHotkeyButtonClick(nullptr); break;
    case 1: DeleteHotkeyButtonClick(nullptr); break;
    case 2: EditHotkeyButtonClick(nullptr); break;
    case 3: EnableAllButtonClick(nullptr); break;
    case 4: DisableAllButtonClick(nullptr); break;
    case 5: DeleteAlIButtonClick(nullptr); break;
    default: break;
    }
}
