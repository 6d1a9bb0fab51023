// The edit dialog's construction, its four modes and its parameter row.
#include "EditHotkeyUnit/EditHotkeyUnit.h"

#include "Hotkey/Hotkey.h"
#include "MessageUnit/ButtonBar.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/TableFile.h"
#include "platform/FilePaths.h"
#include "platform/TComboBox.h"
#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "platform/TListView.h"
#include "platform/TOpenDialog.h"
#include "platform/WindowPlace.h"

// Sets the dialog up for one of four modes each time it is shown, and keeps the parameter row in
// step with the chosen action. FormShow reads EditMode, and with it PresetPath or ItemToEdit, so
// these must be set before the dialog is shown. The set-up it picks records the mode in IsEditing,
// IsNormalKind and, when editing, EditingListItem; Apply later reads these to decide whether a
// slot is freed first and which kind is stored. Until Apply, only the controls and these globals
// change, not the table.
TEditHotkeyForm* EditHotkeyForm = nullptr;
int IsEditing = 0;
TListItem* EditingListItem = nullptr;
int IsNormalKind = 0;

const char* const UnstorablePathMessage =
    "This file's path has letters outside the Windows code page and the drive gives it no short name, "
    "so it cannot be kept. Move the file to a folder with a plain name.";

namespace {

// CreateInputs adds this item after those for codes 0 to ActRunExplorer + 1, so the number must
// follow when an action is added before it. For the other items, position and code are the same.
constexpr int RunProgramItem = 22;

const char* const NoNormalSlotMessage = "No empty hotkey slot available!!";
const char* const NoFnSlotMessage = "No empty hotkey slot available for Fn Hotkey!!";

// What the edit modes put into the parameter field for a stored slot.
std::string ParameterFieldText(const HotkeySlot& slot)
{
    if (UsesPathRecord(slot))
        return ParameterText(slot, Paths);
    if (IsStepAction(slot.Action))
        return std::to_string(slot.Parameter);
    // A browser slot gets this far only when it uses no path record, so there is no address to
    // show.
    if (slot.Action == ActRunBrowser)
        return "";
    // ActionComboBoxChange hides the field for these actions. If the user then picks a step
    // action, TakeStep refuses the 0, so a real step has to be typed.
    return "0";
}

}  // namespace

int ActionItemOfCode(unsigned actionCode)
{
    return actionCode == ActRunProgram ? RunProgramItem : int(actionCode);
}

int ActionCodeOfItem(int item)
{
    return item == RunProgramItem ? ActRunProgram : item;
}

TEditHotkeyForm::TEditHotkeyForm(TComponent* owner)
    : TButtonBarForm(owner, "TEditHotkeyForm", "Edit Hotkey", 390, 170)
{
    // The components come first: BindEvents hangs handlers on them, and the item can be selected
    // only once CreateInputs has filled the list.
    CreateComponents();
    BindEvents();
    ActionComboBox->SetItemIndex(RunProgramItem);
}

TEditHotkeyForm::~TEditHotkeyForm()
{
    if (EditHotkeyForm == this)
        EditHotkeyForm = nullptr;
}

void TEditHotkeyForm::FormShow(TObject*)
{
    SetActiveWindow(Handle());
    ShowButtonBar();
    switch (EditMode) {
    case 0:
        ProgramPathEdit->SetText(PresetPath);
        BringAboveOrdinaryWindows(Handle());
        SetupAddNormal();
        NewHotKey->SetFocus();
        break;
    case 1:
        ProgramPathEdit->SetText(PresetPath);
        BringAboveOrdinaryWindows(Handle());
        SetupAddFn();
        ActionComboBox->SetFocus();
        break;
    case 2:
        SetupEditNormal(ItemToEdit);
        NewHotKey->SetFocus();
        break;
    case 3:
        SetupEditFn(ItemToEdit);
        ActionComboBox->SetFocus();
        break;
    default:
        break;
    }
    // Comes after the mode's set-up, because it reads the key that the set-up left in NewFnHotKey.
    ShowHotkeyDisplay();
    KeepFullyOnScreen();
    // Posted, not sent, so it is handled from the message queue after the set-up above is
    // complete.
    PostMessageA(Handle(), WM_FAKE, 0, 0);
}

// Over the disabled Fn key control: "Fn+" and the key's name, as its row
// reads (a digit for the proposed keys; a table file may hold any key).
void TEditHotkeyForm::ShowHotkeyDisplay()
{
    if (HotkeyForm->NormalKindShown()) {
        HotkeyShow->SetVisible(false);
        return;
    }
    HotkeyShow->SetVisible(true);
    HotkeyShow->SetText(std::string("Fn+") + KeyName(ScanCodeOfShortCut(NewFnHotKey->HotKey())));
}

void TEditHotkeyForm::SetupAddNormal()
{
    // StoreNormalHotkeyWithText raises this count and FreeEditedSlot lowers it, so no scan for a
    // free slot is needed here.
    if (Header->NormalCount == uint32_t(NormalSlotCount)) {
        Warn(NoNormalSlotMessage);
        return;
    }
    IsNormalKind = 1;
    TitleLabel->SetCaption("Add Hotkey");
    IsEditing = 0;
    NewHotKey->SetHotKey(scNone);
    NewHotKey->SetVisible(true);
    NewFnHotKey->SetVisible(false);
    SetupAddParameterRow();
}

void TEditHotkeyForm::SetupAddFn()
{
    if (FirstFreeFnSlot(*Table) < 0) {
        Warn(NoFnSlotMessage);
        return;
    }
    TitleLabel->SetCaption("Add Fn Hotkey");
    IsNormalKind = 0;
    IsEditing = 0;
    // Keeps the key already in the control and strips the modifier flags, which sit in the high
    // byte: scCtrl | 0x35 becomes 0x35.
    NewFnHotKey->SetHotKey(NewFnHotKey->HotKey() & 0xFF);
    NewHotKey->SetVisible(false);
    NewFnHotKey->SetVisible(true);
    SetupAddParameterRow();
}

// Both add modes offer "Run Program" with the preset path and Browse.
void TEditHotkeyForm::SetupAddParameterRow()
{
    ActionComboBox->SetItemIndex(RunProgramItem);
    ShowParameterRow(true, "Run Program", true);
}

void TEditHotkeyForm::SetupEditNormal(TListItem* row)
{
    NewHotKey->SetVisible(true);
    NewFnHotKey->SetVisible(false);
    EditingListItem = row;
    TitleLabel->SetCaption("Edit Hotkey");
    IsEditing = 1;
    IsNormalKind = 1;
    // A row's Data is its slot index plus one, so Data 1 means slot 0. A row with Data 0 stands
    // for no slot and must not be passed in.
    const HotkeySlot& slot = Slots[row->Data - 1];
    // The table holds scan codes and modifier codes, the control a virtual key with flags;
    // SureLabelClick converts back the other way.
    NewHotKey->SetHotKey(TShortCut(VirtualKeyOfScanCode(slot.ScanCode) | ShortCutModifiersOfCode(slot.Modifier)));
    FillFromSlot(slot);
}

void TEditHotkeyForm::SetupEditFn(TListItem* row)
{
    NewHotKey->SetVisible(false);
    NewFnHotKey->SetVisible(true);
    EditingListItem = row;
    TitleLabel->SetCaption("Edit Fn Hotkey");
    IsEditing = 1;
    IsNormalKind = 0;
    const HotkeySlot& slot = Slots[row->Data - 1];
    NewFnHotKey->SetHotKey(VirtualKeyOfScanCode(slot.ScanCode));
    FillFromSlot(slot);
}

void TEditHotkeyForm::FillFromSlot(const HotkeySlot& slot)
{
    ActionComboBox->SetItemIndex(ActionItemOfCode(slot.Action));
    ProgramPathEdit->SetText(ParameterFieldText(slot));
    // Called directly so that the caption, the field and Browse match the item just set from code,
    // without relying on a change event.
    ActionComboBoxChange(ActionComboBox);
}

int TEditHotkeyForm::SelectedActionCode() const
{
    return ActionCodeOfItem(ActionComboBox->ItemIndex());
}

void TEditHotkeyForm::ShowParameterRow(bool visible, const char* caption, bool browse)
{
    ParameterLabel->SetVisible(visible);
    if (visible)
        ParameterLabel->SetCaption(caption);
    ProgramPathEdit->SetVisible(visible);
    BrowseLabel->SetVisible(browse);
    // FormKeyDown also reads this picture's visibility: while it is hidden, the Right key stops at
    // Cancel.
    BrowseImage->SetVisible(browse);
}

// The field keeps its text across a change of action.
void TEditHotkeyForm::ActionComboBoxChange(TObject*)
{
    const int code = SelectedActionCode();
    if (IsStepAction(unsigned(code)))
        ShowParameterRow(true, "Step size", false);
    else if (code == ActRunBrowser)
        ShowParameterRow(true, "URL :", true);
    else if (code == ActRunProgram)
        ShowParameterRow(true, "Program Path", true);
    else
        ShowParameterRow(false, "", false);
}

// The warning waits until the system's dialog has closed.
void TEditHotkeyForm::BrowseLabelClick(TObject*)
{
    EditCaptureActive = 0;
    // MyOpenDialogCanClose sets this while Execute runs. Without the reset, an earlier refusal
    // would warn again even when the user now cancels.
    chosenPathRefused_ = false;
    MyOpenDialog->Execute();
    if (chosenPathRefused_)
        Warn(UnstorablePathMessage);
}

// The table keeps ANSI texts: a path the ANSI code page cannot write goes
// in by its short name, or not at all.
void TEditHotkeyForm::MyOpenDialogCanClose(TObject*, bool& canClose)
{
    const AnsiPathText stored = StoredPathText(MyOpenDialog->FileName);
    if (stored.Stored)
        ProgramPathEdit->SetText(stored.Text);
    else
        chosenPathRefused_ = true;
    canClose = true;
}

void TEditHotkeyForm::CancelLabelClick(TObject*)
{
    // Nothing needs undoing, since the edited slot is freed only by Apply.
    ModalResult = mrCancel;
    Hide();
}

void TEditHotkeyForm::FormClose(TObject*, TCloseAction&)
{
    Hide();
}
