// Apply: the dialog's controls become one slot, checked, stored in the
// lowest free slot of its kind, armed and shown in its list row.
#include "EditHotkeyUnit/EditHotkeyUnit.h"

#include "Hotkey/Hotkey.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/HotkeyProbe.h"
#include "actions/KeySource.h"
#include "actions/TableFile.h"
#include "platform/Exception.h"
#include "platform/FilePaths.h"
#include "platform/TComboBox.h"
#include "platform/TEdit.h"
#include "platform/TListView.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const NoModifierMessage = "No Hotkey has been assigned!!";
const char* const NoScanCodeMessage = "No hotkey has been assigned.";
const char* const IdenticalMessage = "Identical hotkey setting found!!";
const char* const PredefinedMessage = "Predefined hotkey cannot be replaced!!";
const char* const TextTooLongMessage = "The text is too long: at most 128 characters can be kept.";
// One text for every step that is not a whole number from 1 to 50.
const char* const StepMessage = "The step must be a number from 1 to 50.";
const char* const UnstorableAddressMessage =
    "This address has letters outside the Windows code page, so it cannot be kept. Write them percent-encoded "
    "(as %D0%96 for a Cyrillic letter).";

// Modifier bits in the high byte of a hot key control value.
constexpr unsigned HighShift = scShift >> 8;
constexpr unsigned HighCtrl = scCtrl >> 8;
constexpr unsigned HighAlt = scAlt >> 8;

bool NeedsPathRecord(int actionCode, const std::string& text)
{
    return actionCode == ActRunProgram || (actionCode == ActRunBrowser && !text.empty());
}

std::string StoredText(const HotkeySlot& slot)
{
    return UsesPathRecord(slot) ? ParameterText(slot, Paths) : std::string();
}

void CopyPathText(const HotkeySlot& slot, const std::string& text)
{
    if (!UsesPathRecord(slot))
        return;
    PathRecord& record = Paths[slot.Parameter];
    std::memset(record.Text, 0, sizeof record.Text);
    text.copy(record.Text, std::min(text.size(), sizeof record.Text - 1));
    record.InUse = 1;
}

// The data first: the check mark then matches the slot, and the list's
// change handler leaves both alone.
void ShowNewRow(TListItem* row, int slotIndex, bool checked)
{
    row->Data = intptr_t(slotIndex) + 1;
    row->SetChecked(checked);
}

// A used slot of the kind with the same key, other than `except`.
bool HoldsIdenticalKey(bool normalKind, uint8_t modifierCode, uint8_t scanCode, int except)
{
    const int first = normalKind ? 0 : FirstFnSlot;
    const int end = normalKind ? NormalSlotCount : SlotCount;
    for (int i = first; i < end; ++i) {
        const HotkeySlot& slot = Slots[i];
        if (i == except || slot.Modifier == 0)
            continue;
        if (slot.ScanCode == scanCode && (!normalKind || slot.Modifier == modifierCode))
            return true;
    }
    return false;
}

int EditedSlotIndex()
{
    return IsEditing == 1 && EditingListItem ? int(EditingListItem->Data - 1) : -1;
}

}  // namespace

uint8_t ModifierCodeOfShortCut(TShortCut value)
{
    const unsigned high = unsigned(value) >> 8;
    return ModifierCodeOf((high & HighCtrl) != 0, (high & HighAlt) != 0, (high & HighShift) != 0);
}

TShortCut ShortCutModifiersOfCode(unsigned modifierCode)
{
    switch (modifierCode) {
    case ModCtrl:
        return scCtrl;
    case ModAlt:
        return scAlt;
    case ModShift:
        return scShift;
    case ModCtrlAlt:
        return scCtrl | scAlt;
    case ModAltShift:
        return scAlt | scShift;
    case ModCtrlShift:
        return scCtrl | scShift;
    case ModCtrlAltShift:
        return scCtrl | scAlt | scShift;
    default:
        return scNone;
    }
}

uint8_t ScanCodeOfShortCut(TShortCut value)
{
    return uint8_t(MapVirtualKeyA(value & 0xFF, MAPVK_VK_TO_VSC) & 0xFF);
}

uint8_t VirtualKeyOfScanCode(unsigned scanCode)
{
    return uint8_t(MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK) & 0xFF);
}

// A refusal of what the user typed warns and leaves the dialog open with
// the input, so it can be corrected; the edited slot is touched only once
// every check has passed.
void TEditHotkeyForm::SureLabelClick(TObject*)
{
    if (IsNormalKind == 0) {
        ApplyFnHotkey();
        return;
    }
    const int action = SelectedActionCode();
    int32_t parameter = 0;
    if (IsStepAction(unsigned(action)) && !TakeStep(parameter))
        return;
    const TShortCut value = NewHotKey->HotKey();
    const uint8_t modifier = ModifierCodeOfShortCut(value);
    if (modifier == 0) {
        Warn(NoModifierMessage);
        return;
    }
    const uint8_t scanCode = ScanCodeOfShortCut(value);
    if (scanCode == 0) {
        Warn(NoScanCodeMessage);
        return;
    }
    if (!TakePathRecord(action, parameter))
        return;
    if (HoldsIdenticalKey(true, modifier, scanCode, EditedSlotIndex())) {
        Warn(IdenticalMessage);
        return;
    }
    // Another program's hotkey is the user's to take; a key of Windows' own is not.
    if (RefusedAfterHolderCheck(modifier, scanCode))
        return;
    // From here the dialog closes whatever happens, also on an error.
    ModalResult = mrOk;
    const bool editing = IsEditing == 1;
    const EditedHotkey edited = editing ? FreeEditedSlot(true) : EditedHotkey{};
    if (!StoreNormalHotkey(modifier, scanCode, uint8_t(action), parameter) && editing)
        StoreNormalHotkeyWithText(edited.Slot.Modifier, edited.Slot.ScanCode, edited.Slot.Action,
                                  edited.Slot.Parameter, edited.Text, edited.Slot.Enabled != 0);
    Hide();
}

void TEditHotkeyForm::ApplyFnHotkey()
{
    const uint8_t scanCode = ScanCodeOfShortCut(NewFnHotKey->HotKey());
    if (scanCode == 0) {
        Warn(NoScanCodeMessage);
        return;
    }
    const int action = SelectedActionCode();
    int32_t parameter = 0;
    if (action == ActRunProgram || action == ActRunBrowser) {
        if (!TakePathRecord(action, parameter))
            return;
    } else if (IsStepAction(unsigned(action)) && !TakeStep(parameter)) {
        return;
    }
    if (HoldsIdenticalKey(false, FnModifier, scanCode, EditedSlotIndex())) {
        Warn(IdenticalMessage);
        return;
    }
    // From here the dialog closes whatever happens: a key the key source
    // refuses cannot be changed in this dialog.
    ModalResult = mrOk;
    const bool editing = IsEditing == 1;
    const EditedHotkey edited = editing ? FreeEditedSlot(false) : EditedHotkey{};
    if (!StoreFnHotkey(scanCode, uint8_t(action), parameter) && editing)
        StoreFnHotkeyWithText(edited.Slot.ScanCode, edited.Slot.Action, edited.Slot.Parameter, edited.Text,
                              edited.Slot.Enabled != 0);
    Hide();
}

// The step of a move, extend or shrink action: 1 to 50.
bool TEditHotkeyForm::TakeStep(int32_t& parameter)
{
    int step = 0;
    try {
        step = StrToInt(ProgramPathEdit->Text());
    } catch (const EConvertError&) {
        Warn(StepMessage);
        return false;
    }
    // Unsigned, so that negative steps fail as well.
    if (uint32_t(step) == 0 || uint32_t(step) > uint32_t(MaxStep)) {
        Warn(StepMessage);
        return false;
    }
    parameter = step;
    return true;
}

// A typed or pasted text is kept as Browse keeps a path: as it stands when
// the code page writes it in 128 characters, else (a program) by its short
// name, which the field then shows; else the user is told and the dialog
// keeps what was typed. Never as question marks.
bool TEditHotkeyForm::FitTypedText(int actionCode)
{
    const std::string typed = ProgramPathEdit->Utf8Text();
    const AnsiPathText asTyped = AnsiPathOf(typed);
    if (asTyped.Stored && asTyped.Text.size() <= size_t(FileTextSize))
        return true;
    const AnsiPathText stored =
        actionCode == ActRunProgram ? StoredPathText(typed, size_t(FileTextSize)) : AnsiPathText{false, ""};
    if (stored.Stored) {
        ProgramPathEdit->SetText(stored.Text);
        return true;
    }
    if (asTyped.Stored)
        Warn(TextTooLongMessage);
    else
        Warn(actionCode == ActRunProgram ? UnstorablePathMessage : UnstorableAddressMessage);
    return false;
}

// A program path, or an address, takes the lowest free path record; the
// slot writer marks it. A browser without an address takes none (-1).
bool TEditHotkeyForm::TakePathRecord(int actionCode, int32_t& parameter)
{
    if ((actionCode == ActRunProgram || actionCode == ActRunBrowser) && !FitTypedText(actionCode))
        return false;
    const std::string text = ProgramPathEdit->Text();
    if (!NeedsPathRecord(actionCode, text)) {
        if (actionCode == ActRunBrowser)
            parameter = NoPathRecord;
        return true;
    }
    // The table file keeps 128 bytes of a text: a longer one would come
    // back cut at the next start and run something else.
    if (text.size() > size_t(FileTextSize)) {
        Warn(TextTooLongMessage);
        return false;
    }
    const int record = FindFreePathRecord(*Table);
    if (record == NoPathRecord) {
        // Nothing the user can correct here: the dialog closes, storing nothing.
        ModalResult = mrOk;
        Hide();
        return false;
    }
    parameter = record;
    return true;
}

TEditHotkeyForm::EditedHotkey TEditHotkeyForm::FreeEditedSlot(bool normalKind)
{
    const int index = int(EditingListItem->Data - 1);
    HotkeySlot& slot = Slots[index];
    const EditedHotkey edited{slot, StoredText(slot)};
    // The row stands for no slot until the store gives it one: refilling it
    // must not switch the freed slot on through the list's change handler.
    EditingListItem->Data = 0;
    ReleasePathRecord(*Table, slot);
    DisarmSlot(index);
    std::memset(&slot, 0, sizeof slot);
    if (normalKind)
        Header->NormalCount -= 1;
    return edited;
}

int TEditHotkeyForm::StoreNormalHotkey(uint8_t modifierCode, uint8_t scanCode, uint8_t actionCode,
                                       int32_t parameter)
{
    return StoreNormalHotkeyWithText(modifierCode, scanCode, actionCode, parameter, ProgramPathEdit->Text(), true);
}

int TEditHotkeyForm::StoreFnHotkey(uint8_t scanCode, uint8_t actionCode, int32_t parameter)
{
    return StoreFnHotkeyWithText(scanCode, actionCode, parameter, ProgramPathEdit->Text(), true);
}

// Scans down so that the last free slot seen is the lowest; a used slot
// with the same key is a duplicate and ends the scan. A disabled hotkey (one
// put back) is stored unarmed with its row unchecked.
int TEditHotkeyForm::StoreNormalHotkeyWithText(uint8_t modifierCode, uint8_t scanCode, uint8_t actionCode,
                                               int32_t parameter, const std::string& text, bool enabled)
{
    int candidate = -1;
    for (int i = NormalSlotCount - 1; i >= 0; --i) {
        if (Slots[i].Modifier == 0) {
            candidate = i;
        } else if (Slots[i].Modifier == modifierCode && Slots[i].ScanCode == scanCode) {
            Warn(IdenticalMessage);
            return 0;
        }
    }
    if (candidate < 0)
        return 0;
    HotkeySlot& slot = Slots[candidate];
    slot = MakeSlot(modifierCode, scanCode, actionCode, parameter);
    slot.Enabled = enabled ? 1 : 0;
    CopyPathText(slot, text);
    if (enabled)
        RegisterNormalHotkey(slot, candidate);
    Header->NormalCount += 1;
    ShowNewRow(HotkeyForm->MakeNormalRow(slot), candidate, enabled);
    return 1;
}

int TEditHotkeyForm::StoreFnHotkeyWithText(uint8_t scanCode, uint8_t actionCode, int32_t parameter,
                                           const std::string& text, bool enabled)
{
    int candidate = -1;
    for (int i = SlotCount - 1; i >= FirstFnSlot; --i) {
        if (Slots[i].Modifier == 0) {
            candidate = i;
        } else if (Slots[i].ScanCode == scanCode) {
            Warn(IdenticalMessage);
            return 0;
        }
    }
    if (candidate < 0)
        return 0;
    HotkeySlot record = MakeSlot(FnModifier, scanCode, actionCode, parameter);
    record.Enabled = enabled ? 1 : 0;
    if (enabled && !RegisterFnHotkey(record, candidate)) {
        Warn(PredefinedMessage);
        return 0;
    }
    HotkeySlot& slot = Slots[candidate];
    slot = record;
    CopyPathText(slot, text);
    ShowNewRow(HotkeyForm->MakeFnRow(slot), candidate, enabled);
    return 1;
}
