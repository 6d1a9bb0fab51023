/*
 * Runs one reusable modal dialog for warnings and yes-or-no questions. Warn and Confirmed store
 * the text and the ShowCancel choice, then call ShowModal; FormShow puts the stored text into the
 * labels, sizes the dialog and resets the focus. Keys, clicks and pointer moves all act on
 * OkFocused or ModalResult, and a closing handler sets ModalResult before it hides the dialog,
 * because Confirmed reads it once ShowModal returns. The focus and capture flags are globals, so
 * they are reset at each showing.
 */
#include "MessageUnit/MessageUnit.h"

#include "MessageUnit/ButtonBar.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "platform/WindowPlace.h"

#include <algorithm>

TMessageForm* MessageForm = nullptr;
// 1 while OK has the highlighted frame, 0 while Cancel has it; Enter answers with whichever it
// names.
int OkFocused = 0;
int MessageCaptureActive = 0;

const char* const WarningTitle = "Warning";

// Without the dialog (before it is made, or after it is gone at the end of
// the run) there is no one to tell and nothing to answer yes.
void Warn(const std::string& text)
{
    if (!MessageForm)
        return;
    MessageForm->SetMessage(WarningTitle, text);
    MessageForm->ShowCancel = 0;
    MessageForm->ShowModal();
}

// Only OK gives true; Cancel and Escape both give false.
bool Confirmed(const std::string& question)
{
    if (!MessageForm)
        return false;
    MessageForm->SetMessage(WarningTitle, question);
    MessageForm->ShowCancel = 1;
    MessageForm->ShowModal();
    return MessageForm->ModalResult == mrOk;
}

bool MessageDialogFree()
{
    return MessageForm && !MessageForm->Visible;
}

namespace {
constexpr TColor MessageTextColor = 6697779;  // RGB 51, 51, 102
// The layout's sizes, for a message of up to three lines.
constexpr int DialogWidth = 299;
constexpr int DialogHeight = 109;
constexpr int MessageTop = 28;
constexpr int MessageWidth = 301;
constexpr int MessageHeight = 73;
// A frame is 21 high and a face 17, so both end at 101; they must move down by the same amount to
// stay aligned.
constexpr int ButtonFrameTop = 80;
constexpr int ButtonFaceTop = 84;
// The least space between the message's last line and the buttons' frames.
constexpr int TextToButtons = 4;
}  // namespace

TMessageForm::TMessageForm(TComponent* owner) : TButtonBarForm(owner, "TMessageForm", "MessageForm", 299, 109)
{
    // Must come before the lines below, which already use MessageLabel.
    CreateComponents();
    MessageLabel->Font.Color = MessageTextColor;
    // Messages name files by their UTF-8 paths.
    MessageLabel->Utf8 = true;
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    // Escape answers as Cancel does (and closes a warning).
    OnCancelKey = [this](TObject* sender) { CancelLabelClick(sender); };
}

TMessageForm::~TMessageForm()
{
    // Clears the global only if it names this dialog, so destroying another instance does not
    // silence Warn and Confirmed.
    if (MessageForm == this)
        MessageForm = nullptr;
}

void TMessageForm::CreateComponents()
{
    BkGndImage = new TImage(this);
    BkGndImage->SetBounds(0, 0, DialogWidth, DialogHeight);
    BkGndImage->SetAutoSize(true);
    TitleLabel = MakeLabel(this, 0, 4, 299, 17, "Test", taCenter, clWhite);
    TitleLabel->Font.Style = fsBold;
    MessageLabel = MakeLabel(this, 0, MessageTop, MessageWidth, MessageHeight, "Test", taCenter, clNavy);
    MessageLabel->WordWrap = true;
    SureImage = MakeFramePicture(this, 144, ButtonFrameTop);
    CancelImage = MakeFramePicture(this, 220, ButtonFrameTop);
    SureLabel = MakeLabel(this, 144, ButtonFaceTop, 73, 17, "OK", taCenter, clGreen);
    SureLabel->OnClick = [this](TObject* sender) { SureLabelClick(sender); };
    SureLabel->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        OnMouseMove(sender, shift, x, y);
    };
    CancelLabel = MakeLabel(this, 220, ButtonFaceTop, 73, 17, "Cancel", taCenter, clGreen);
    CancelLabel->OnClick = [this](TObject* sender) { CancelLabelClick(sender); };
    // Both faces share one handler, which tells them apart by the sender.
    CancelLabel->OnMouseMove = SureLabel->OnMouseMove;
}

// Only stores the texts. The labels take them in FormShow, so a call while the dialog is visible
// changes nothing on screen until the next showing.
void TMessageForm::SetMessage(const std::string& title, const std::string& text)
{
    TitleText = title;
    MessageText = text;
}

void TMessageForm::FitToMessage()
{
    // The room is 80 - 4 - 28 = 48 pixels. A text 65 high gives extra = 17, so the dialog becomes
    // 126 high, the frames start at 97 and the faces at 101; a text of 48 or less gives 0. Tops
    // and heights are computed from the constants and not from the current bounds, so a long
    // message followed by a short one shrinks the dialog back.
    const int room = ButtonFrameTop - TextToButtons - MessageTop;
    const int extra = std::max(0, MessageLabel->TextHeight() - room);
    // The skin is stretched to the taller dialog; at its own size it is drawn as it is.
    BkGndImage->SetStretch(extra > 0);
    BkGndImage->SetAutoSize(extra == 0);
    BkGndImage->SetBounds(0, 0, DialogWidth, DialogHeight + extra);
    MessageLabel->SetBounds(0, MessageTop, MessageWidth, MessageHeight + extra);
    SureImage->SetBounds(SureImage->Left, ButtonFrameTop + extra, SureImage->Width, SureImage->Height);
    CancelImage->SetBounds(CancelImage->Left, ButtonFrameTop + extra, CancelImage->Width, CancelImage->Height);
    SureLabel->SetBounds(SureLabel->Left, ButtonFaceTop + extra, SureLabel->Width, SureLabel->Height);
    CancelLabel->SetBounds(CancelLabel->Left, ButtonFaceTop + extra, CancelLabel->Width, CancelLabel->Height);
    SetClientSize(DialogWidth, DialogHeight + extra);
}

void TMessageForm::ShowFocus(bool okFocused)
{
    // Both frames are redrawn each time, so exactly one is highlighted.
    DrawButtonFrame(SureImage, okFocused);
    DrawButtonFrame(CancelImage, !okFocused);
}

void TMessageForm::FormShow(TObject*)
{
    TitleLabel->SetCaption(TitleText);
    MessageLabel->SetCaption(MessageText);
    // Needs the caption set above, since it measures the label's text, and must precede
    // KeepFullyOnScreen, which has to see the final height.
    FitToMessage();
    MessageCaptureActive = 0;
    DrawButtonFrame(SureImage, false);
    DrawButtonFrame(CancelImage, false);
    OkFocused = 1;
    ShowFocus(true);
    CancelLabel->SetVisible(ShowCancel != 0);
    CancelImage->SetVisible(ShowCancel != 0);
    KeepFullyOnScreen();
    BringAboveOrdinaryWindows(Handle());
    SetForegroundWindow(Handle());
    // Posted, not sent, so the self-click waits until this handler has returned and messages are
    // being fetched again.
    PostMessageA(Handle(), WM_FAKE, 0, 0);
}

void TMessageForm::FormActivate(TObject*)
{
    BringAboveOrdinaryWindows(Handle());
    SetForegroundWindow(Handle());
}

void TMessageForm::FormKeyDown(TObject*, WORD& key, TShiftState)
{
    switch (key) {
    case KeyLeft:
        if (OkFocused == 0) {
            OkFocused = 1;
            ShowFocus(true);
        }
        break;
    case KeyRight:
        // Without a Cancel button the focus stays on OK, so Right followed by Enter still answers
        // mrOk to a warning.
        if (ShowCancel == 1 && OkFocused == 1) {
            OkFocused = 0;
            ShowFocus(false);
        }
        break;
    case KeyEnter:
        ModalResult = OkFocused == 1 ? mrOk : mrCancel;
        Hide();
        break;
    default:
        break;
    }
}

void TMessageForm::SureLabelClick(TObject*)
{
    ModalResult = mrOk;
    Hide();
}

void TMessageForm::CancelLabelClick(TObject*)
{
    ModalResult = mrCancel;
    Hide();
}

void TMessageForm::OnMouseMove(TObject* sender, TShiftState, int x, int y)
{
    TImage* frame = sender == SureLabel ? SureImage : CancelImage;
    TrackButtonHover(static_cast<TControl*>(sender), frame, MessageCaptureActive, x, y, [this, sender] {
        // Hovering is turned into the arrow key that leads to that button, so pointer and keyboard
        // share one focus and the same rule about a hidden Cancel. FormKeyDown takes the key by
        // reference, hence the local variable.
        WORD key = sender == SureLabel ? KeyLeft : KeyRight;
        FormKeyDown(nullptr, key, 0);
    });
}

int TMessageForm::CaptionBandWidth()
{
    // Read at each hit test, so the band follows the background's present width.
    return BkGndImage->Width;
}
