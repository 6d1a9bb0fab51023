// The edit dialog's components, in creation order, with their settings.
#include "EditHotkeyUnit/EditHotkeyUnit.h"

#include "actions/SlotPause.h"
#include "platform/TComboBox.h"
#include "platform/TEdit.h"
#include "platform/THotKey.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "platform/TOpenDialog.h"
#include "table/HotkeyTable.h"

namespace {

THotKey* MakeHotKey(TComponent* owner, int tabOrder)
{
    auto* hotKey = new THotKey(owner);
    hotKey->SetBounds(104, 36, 121, 21);
    hotKey->TabOrder = tabOrder;
    hotKey->SetHotKey(0);
    return hotKey;
}

}  // namespace

void TEditHotkeyForm::CreateComponents()
{
    BkGndImage = new TImage(this);
    BkGndImage->SetBounds(0, 0, 390, 170);
    BkGndImage->Align = alClient;
    BkGndImage->SetStretch(true);
    HotkeyLabel = MakeLabel(this, 4, 40, 92, 13, "Hotkey", taRightJustify, clNavy);
    ActionLabel = MakeLabel(this, 4, 68, 92, 13, "Hotkey Action", taRightJustify, clNavy);
    ParameterLabel = MakeLabel(this, 4, 100, 92, 13, "Program Path", taRightJustify, clNavy);
    TitleLabel = MakeLabel(this, 0, 4, 390, 21, "Test", taCenter, clWhite);
    TitleLabel->Font.Style = fsBold;
    CreateButtonBar();
    CreateInputs();
}

void TEditHotkeyForm::CreateButtonBar()
{
    SureImage = MakeFramePicture(this, 120, 132);
    SureLabel = MakeLabel(this, 120, 136, 73, 17, "Apply", taCenter, clGreen);
    SureLabel->Tag = 0;
    CancelImage = MakeFramePicture(this, 208, 132);
    BrowseImage = MakeFramePicture(this, 296, 132);
    CancelLabel = MakeLabel(this, 208, 136, 73, 17, "Cancel", taCenter, clGreen);
    CancelLabel->Tag = 1;
    BrowseLabel = MakeLabel(this, 296, 136, 73, 17, "Browse", taCenter, clGreen);
    BrowseLabel->Tag = 2;
}

void TEditHotkeyForm::CreateInputs()
{
    ActionComboBox = new TComboBox(this);
    ActionComboBox->SetBounds(104, 64, 197, 21);
    ActionComboBox->SetStyle(csDropDownList);
    ActionComboBox->SetItemHeight(13);
    ActionComboBox->TabOrder = 1;
    for (int code = 0; code <= ActRunExplorer + 1; ++code)
        ActionComboBox->Items.Add(ActionName(unsigned(code)));
    ActionComboBox->Items.Add(ActionName(ActRunProgram));
    ProgramPathEdit = new TEdit(this);
    ProgramPathEdit->SetBounds(104, 96, 273, 21);
    ProgramPathEdit->TabOrder = 2;
    ProgramPathEdit->Unicode = true;   // a typed path of any language is seen as typed
    NewHotKey = MakeHotKey(this, 3);
    // Shift alone is a modifier of its own (code 4): only a bare key is refused.
    NewHotKey->SetInvalidKeys(hcNone);
    NewHotKey->SetModifiers(0);
    // Read as the list will show the hotkey, not by the system's key names.
    NewHotKey->KeyCaption = [](TShortCut value) {
        return NormalHotkeyCaption(ModifierCodeOfShortCut(value), ScanCodeOfShortCut(value));
    };
    NewFnHotKey = MakeHotKey(this, 0);
    NewFnHotKey->SetEnabled(false);
    NewFnHotKey->SetInvalidKeys(hcNone | hcShift | hcCtrl | hcAlt | hcShiftCtrl | hcShiftAlt | hcCtrlAlt |
                                hcShiftCtrlAlt);
    NewFnHotKey->SetModifiers(0);
    HotkeyShow = new TEdit(this);
    HotkeyShow->SetBounds(104, 36, 121, 21);
    HotkeyShow->SetEnabled(false);
    HotkeyShow->AutoSelect = false;
    HotkeyShow->TabOrder = 4;
    MyOpenDialog = new TOpenDialog(this);
    MyOpenDialog->Title = "Choose Execution File";
    MyOpenDialog->Filter = "EXE Files (*.exe)|*.EXE|All Files (*.*)|*.*";
    MyOpenDialog->DefaultExt = "*.exe";
    MyOpenDialog->Options = ofHideReadOnly | ofExtensionDifferent | ofPathMustExist | ofFileMustExist |
                            ofNoDereferenceLinks;
}

void TEditHotkeyForm::BindEvents()
{
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    // Escape is what users press to cancel, also in the hotkey field.
    OnCancelKey = [this](TObject* sender) { CancelLabelClick(sender); };
    const TMouseMoveEvent hover = [this](TObject* sender, TShiftState shift, int x, int y) {
        OnMouseMove(sender, shift, x, y);
    };
    SureLabel->OnClick = [this](TObject* sender) { SureLabelClick(sender); };
    SureLabel->OnMouseMove = hover;
    CancelLabel->OnClick = [this](TObject* sender) { CancelLabelClick(sender); };
    CancelLabel->OnMouseMove = hover;
    BrowseLabel->OnClick = [this](TObject* sender) { BrowseLabelClick(sender); };
    BrowseLabel->OnMouseMove = hover;
    ActionComboBox->OnChange = [this](TObject* sender) { ActionComboBoxChange(sender); };
    MyOpenDialog->OnCanClose = [this](TObject* sender, bool& canClose) { MyOpenDialogCanClose(sender, canClose); };
    // While the field has the focus every key reaches it, also one that is on.
    NewHotKey->OnEnter = [](TObject*) { HoldSlotPause(PauseHolder::HotkeyField); };
    NewHotKey->OnExit = [](TObject*) { ReleaseSlotPause(PauseHolder::HotkeyField); };
}

void TEditHotkeyForm::Dispatch(TMessage& message)
{
    // Hidden with the focus still in the field, the field may hear no
    // loss of focus: the hotkeys come back with the dialog's going.
    if (message.Msg == WM_SHOWWINDOW && !message.WParam)
        ReleaseSlotPause(PauseHolder::HotkeyField);
    TButtonBarForm::Dispatch(message);
}
