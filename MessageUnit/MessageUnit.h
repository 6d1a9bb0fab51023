// The message dialog: every warning and question of the program goes
// through it. Call pattern: SetMessage, ShowCancel, ShowModal, ModalResult.
#pragma once

#include "MessageUnit/ButtonBar.h"

#include <string>

class TImage;
class TLabel;

class TMessageForm : public TButtonBarForm {
public:
    explicit TMessageForm(TComponent* owner);
    ~TMessageForm() override;

    TImage* BkGndImage;
    TLabel* TitleLabel;
    TLabel* MessageLabel;
    TImage* SureImage;
    TImage* CancelImage;
    TLabel* SureLabel;
    TLabel* CancelLabel;
    std::string TitleText;
    std::string MessageText;
    int ShowCancel = 0;

    void SetMessage(const std::string& title, const std::string& text);

    void FormShow(TObject* sender);
    void FormActivate(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void SureLabelClick(TObject* sender);
    void CancelLabelClick(TObject* sender);
    void OnMouseMove(TObject* sender, TShiftState shift, int x, int y);

protected:
    int CaptionBandWidth() override;

private:
    void CreateComponents();
    void ShowFocus(bool okFocused);
    // A message too long for the room above the buttons makes the dialog
    // taller, the buttons moving down, so that no line touches them.
    void FitToMessage();
};

extern TMessageForm* MessageForm;
extern int OkFocused;
extern int MessageCaptureActive;

// The one text every message goes out with.
extern const char* const WarningTitle;

// The one warn/ask helper, in the dialog's call pattern: SetMessage,
// ShowCancel, ShowModal, ModalResult. Confirmed is true when OK was chosen.
// Texts are UTF-8, so that a file of any name shows as it is.
void Warn(const std::string& text);
bool Confirmed(const std::string& question);
// The dialog is there and shows nothing.
bool MessageDialogFree();
