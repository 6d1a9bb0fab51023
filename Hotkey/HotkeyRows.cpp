// The two list views: one row per used slot, its check box mirroring the
// slot's Enabled flag, its data the slot index plus 1.
#include "Hotkey/Hotkey.h"

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "actions/HotkeyProbe.h"
#include "actions/KeySource.h"
#include "actions/TableFile.h"
#include "platform/TComboBox.h"
#include "platform/TListView.h"

#include <cstring>
#include <string>

namespace {
// FindFnRowSlot skips this prefix by its length of three characters, so a longer or shorter one
// needs a change there as well.
const char* const FnRowPrefix = "Fn+";
constexpr int NoScanCode = 89;
}  // namespace

void SetRowChecked(TListItem* row, uint32_t flag)
{
    row->SetChecked(flag != 0);
}

// Turns a key name from a caption back into a scan code. A number form is read directly, so "#57"
// gives 57; with more than three digits, as in "#1234", the result is NoScanCode, which also keeps
// std::stoi within range. Other names are compared from code 1 upward, and the first match wins.
int ScanCodeOfKeyName(const std::string& name)
{
    if (name.size() > 1 && name[0] == '#' && name.find_first_not_of("0123456789", 1) == std::string::npos)
        return name.size() <= 4 ? std::stoi(name.substr(1)) : NoScanCode;
    for (int k = 1; k < KeyNameCount; ++k)
        if (name == KeyName(unsigned(k)))
            return k;
    return NoScanCode;
}

int ModifierCodeOfCaption(const std::string& caption)
{
    return ModifierCodeOf(caption.find("Ctrl") != std::string::npos, caption.find("Alt") != std::string::npos,
                          caption.find("Shift") != std::string::npos);
}

// Parameter has two meanings: a number to show for step actions, or the index of a path record.
// Actions with neither get an empty text.
std::string ParameterText(const HotkeySlot& slot, const PathRecord* paths)
{
    if (IsStepAction(slot.Action))
        return std::to_string(slot.Parameter);
    if (UsesPathRecord(slot))
        return PathRecordText(paths, slot.Parameter);
    return "";
}

// With refill, existing sub-items are overwritten in place. Without it the texts are appended, so
// the row must be new or its columns would shift.
void THotkeyForm::FillRow(TListItem* row, const char* caption, const HotkeySlot& slot, bool refill)
{
    row->SetCaption(caption);
    const std::string texts[] = {ActionName(slot.Action), ParameterText(slot, Paths)};
    for (int i = 0; i < 2; ++i) {
        if (refill && row->SubItems.Count() > i)
            row->SubItems.Set(i, texts[i]);
        else
            row->SubItems.Add(texts[i]);
    }
}

// While IsEditing is 1, EditingListItem must point at the row being edited, and no row is added.
// Neither the row's data nor its check box is set here; until the data is set, the change handler
// ignores a new row.
TListItem* THotkeyForm::MakeNormalRow(const HotkeySlot& slot)
{
    const std::string caption = NormalHotkeyCaption(slot.Modifier, slot.ScanCode);
    const bool refill = IsEditing == 1;
    TListItem* row = refill ? EditingListItem : HotkeyTableListView->Items.Add();
    FillRow(row, caption.c_str(), slot, refill);
    return row;
}

// The row has to exist before its caption is known, because the first two positions read "S1" and
// "S2" whatever their key is. From the third on, a key named "1" reads "Fn+1".
TListItem* THotkeyForm::MakeFnRow(const HotkeySlot& slot)
{
    const std::string text = std::string(FnRowPrefix) + KeyName(slot.ScanCode);
    const bool refill = IsEditing == 1;
    TListItem* row = refill ? EditingListItem : FnHotkeyTableListView->Items.Add();
    const int position = row->Index();
    const std::string caption = position == 0 ? "S1" : position == 1 ? "S2" : text;
    FillRow(row, caption.c_str(), slot, refill);
    return row;
}

// Works from the caption alone: "Ctrl+Alt+A" gives the code for Ctrl with Alt, and the text after
// the last plus, "A", gives the key. A caption without a modifier finds nothing.
int THotkeyForm::FindNormalRowSlot(TListItem* row)
{
    const std::string caption = row->Caption();
    const int code = ModifierCodeOfCaption(caption);
    if (code == 0)
        return -1;
    const size_t lastPlus = caption.rfind('+');
    const std::string keyName = lastPlus == std::string::npos ? caption : caption.substr(lastPlus + 1);
    const int scanCode = ScanCodeOfKeyName(keyName);
    for (int i = 0; i < SlotCount; ++i)
        if (Slots[i].Modifier == code && Slots[i].ScanCode == scanCode)
            return i;
    return -1;
}

// For "S1" and "S2" the result is a fixed 0 or 1, which the delete command uses to refuse these
// rows; it is not their place in the Fn range. Other rows give a slot index from FirstFnSlot up,
// or -1.
int THotkeyForm::FindFnRowSlot(TListItem* row)
{
    const std::string caption = row->Caption();
    if (caption == "S1")
        return 0;
    if (caption == "S2")
        return 1;
    const int scanCode = ScanCodeOfKeyName(caption.size() > 3 ? caption.substr(3) : "");
    for (int i = FirstFnSlot; i < SlotCount; ++i)
        if (Slots[i].Modifier == FnModifier && Slots[i].ScanCode == scanCode)
            return i;
    return -1;
}

bool THotkeyForm::NormalKindShown() const
{
    return HotkeyKindComboBox->ItemIndex() == 1;
}

void THotkeyForm::HotkeyTableListViewChange(TObject*, TListItem* item, int)
{
    if (IgnoreCheckChanges || !item || !Slots)
        return;
    // Data is the slot index plus 1, so 0 means no slot yet and 96 means slot 95.
    const intptr_t data = item->Data;
    if (data <= 0 || data > SlotCount)
        return;
    const int i = int(data - 1);
    const uint32_t checked = item->Checked() ? 1 : 0;
    // A notice that leaves the tick equal to the slot's flag ends here, so a slot is not armed or
    // disarmed twice.
    if (checked == Slots[i].Enabled)
        return;
    Slots[i].Enabled = checked;
    if (checked) {
        // Asked before it is armed: armed, the key source registers it itself.
        WarnWhenKeyIsHeld(i);
        ArmSlot(Slots[i], i);
    } else {
        DisarmSlot(i);
    }
    TableChanged();
}

void WarnWhenKeyIsHeld(int slotIndex)
{
    if (!IsNormalSlot(slotIndex))
        return;
    // Only told: the tick is the user's, also on a key Windows keeps.
    RefusedAfterHolderCheck(uint8_t(Slots[slotIndex].Modifier), uint8_t(Slots[slotIndex].ScanCode));
}

// Code that sets the selector's index itself, such as ShowNormalKindOffer, calls this afterwards
// to bring the matching list forward.
void THotkeyForm::HotkeyKindComboBoxChange(TObject*)
{
    if (HotkeyKindComboBox->ItemIndex() == 0)
        FnHotkeyTableListView->BringToFront();
    else
        HotkeyTableListView->BringToFront();
}
