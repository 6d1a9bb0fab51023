// The edit dialog's painted buttons Apply, Cancel and Browse: one focused
// button moved by Left/Right and by the pointer, Enter to trigger it, the
// drag band along the top and the self-click when shown.
#include "EditHotkeyUnit/EditHotkeyUnit.h"

#include "MessageUnit/ButtonBar.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "platform/TOpenDialog.h"

int FocusedButton = 0;
int EditCaptureActive = 0;

namespace {
constexpr int ApplyButton = 0;
constexpr int CancelButton = 1;
constexpr int BrowseButton = 2;
// The pointer passes over at most the one button between two others.
constexpr int MostHoverSteps = 2;
}  // namespace

void TEditHotkeyForm::ShowButtonBar()
{
    EditCaptureActive = 0;
    DrawButtonFrame(SureImage, false);
    DrawButtonFrame(CancelImage, false);
    DrawButtonFrame(BrowseImage, false);
    FocusedButton = ApplyButton;
    DrawButtonFrame(SureImage, true);
    DrawButtonFrame(CancelImage, false);
    DrawButtonFrame(BrowseImage, false);
}

// Redraws the two frames a one-step move touched.
void TEditHotkeyForm::ShowFocusedButton(int previous)
{
    TImage* const frames[] = {SureImage, CancelImage, BrowseImage};
    DrawButtonFrame(frames[FocusedButton], true);
    DrawButtonFrame(frames[previous], false);
}

void TEditHotkeyForm::FormKeyDown(TObject*, WORD& key, TShiftState)
{
    const int previous = FocusedButton;
    switch (key) {
    case KeyLeft:
        if (FocusedButton > ApplyButton) {
            --FocusedButton;
            ShowFocusedButton(previous);
        }
        break;
    case KeyRight:
        if (FocusedButton == ApplyButton || (FocusedButton == CancelButton && BrowseImage->Visible)) {
            ++FocusedButton;
            ShowFocusedButton(previous);
        }
        break;
    case KeyEnter:
        if (FocusedButton == BrowseButton) {
            MyOpenDialog->Execute();
            break;
        }
        // Enter on Apply closes without storing: only the Apply click commits.
        ModalResult = FocusedButton == ApplyButton ? mrOk : mrCancel;
        Hide();
        break;
    default:
        break;
    }
}

void TEditHotkeyForm::OnMouseMove(TObject* sender, TShiftState, int x, int y)
{
    auto* face = static_cast<TLabel*>(sender);
    TImage* frame = face == SureLabel ? SureImage : face == CancelLabel ? CancelImage : BrowseImage;
    TrackButtonHover(face, frame, EditCaptureActive, x, y, [this, face] {
        const WORD step = face->Tag < FocusedButton ? KeyLeft : KeyRight;
        for (int i = 0; i < MostHoverSteps && FocusedButton != face->Tag; ++i) {
            WORD key = step;
            FormKeyDown(nullptr, key, 0);
        }
    });
}

int TEditHotkeyForm::CaptionBandWidth()
{
    return BkGndImage->Width;
}
