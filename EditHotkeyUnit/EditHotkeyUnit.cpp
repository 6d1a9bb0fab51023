#include "EditHotkeyUnit/EditHotkeyUnit.h"

#include "platform/TComboBox.h"

TEditHotkeyForm* EditHotkeyForm = nullptr;
int IsEditing = 0;
TListItem* EditingListItem = nullptr;
int IsNormalKind = 0;

TEditHotkeyForm::TEditHotkeyForm(TComponent* owner) : TForm(owner, "TEditHotkeyForm")
{
    BorderStyle = bsNone;
    Caption = "Edit Hotkey";
    ClientWidth = 390;
    ClientHeight = 170;
    Position = poScreenCenter;
    CreateComponents();
    ActionComboBox->SetItemIndex(22);
}

TEditHotkeyForm::~TEditHotkeyForm()
{
    if (EditHotkeyForm == this)
        EditHotkeyForm = nullptr;
}
