// The six table commands on the kind the selector shows: Add and Edit open
// the edit dialog, the others change the table, the rows and the key source
// registrations themselves. The list views and dropped files run them too.
#include "Hotkey/Hotkey.h"

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/KeySource.h"
#include "actions/TableFile.h"
#include "platform/FilePaths.h"
#include "platform/TListView.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace {

const char* const NoNormalSlotMessage = "You've run out of all available hotkey slot!";
const char* const NoFnSlotMessage = "You've run out of all available Fn hotkey slot!";
const char* const NoSelectionMessage = "You must choose a hotkey before your can delete it!";
const char* const PredefinedRowMessage = "You cannot delete S1 & S2 hotkeys.";
const char* const DeleteOneQuestion = "Are you sure you want to delete this hotkey setting?";
// The question names the list it empties; the Fn list keeps S1.
const char* const DeleteAllNormalQuestion = "Are you sure you want to delete all normal hotkeys?";
const char* const DeleteAllFnQuestion = "Are you sure you want to delete all Fn hotkeys but S1?";

constexpr UINT DeleteKeyScanCode = 0x53;  // also the keypad's Del / decimal point
constexpr int DigitKeyBase = 48;  // virtual key of "0"

struct SlotRange {
    int First;
    int End;
};

SlotRange SlotsOfKind(bool normal)
{
    return normal ? SlotRange{0, NormalSlotCount} : SlotRange{FirstFnSlot, SlotCount};
}

// The used slot of the row's kind that the row carries in its data, or -1.
// The data rather than the caption: keys without a name (the quote key,
// the keypad's minus and plus, ...) all read "Ctrl+" and would find each
// other's slots.
int SlotOfRow(const TListItem* row, bool normal)
{
    const SlotRange kind = SlotsOfKind(normal);
    const intptr_t index = row->Data - 1;
    if (index < kind.First || index >= kind.End || !IsSlotUsed(Slots[index]))
        return -1;
    return int(index);
}

void ZeroSlot(int slotIndex)
{
    std::memset(&Slots[slotIndex], 0, sizeof(HotkeySlot));
}

void ClearPathRecord(int record)
{
    Paths[record].InUse = 0;
    std::memset(Paths[record].Text, 0, sizeof Paths[record].Text);
}

void SelectRowAt(TListView* list, int position)
{
    const int count = list->Items.Count();
    if (count > 0)
        list->Items[std::min(position, count - 1)]->SetSelected(true);
}

void AttachListChange(THotkeyForm& form, TListView* list)
{
    list->OnChange = [&form](TObject* sender, TListItem* item, int change) {
        form.HotkeyTableListViewChange(sender, item, change);
    };
}

// The marks follow the slots already set; with the change handler detached
// they call no hook.
void CheckEveryRow(THotkeyForm& form, TListView* list, bool checked)
{
    list->OnChange = nullptr;
    for (int i = 0; i < list->Items.Count(); ++i)
        list->Items[i]->SetChecked(checked);
    AttachListChange(form, list);
}

// The path records of the Fn hotkeys stay as they are.
void DeleteAllNormalHotkeys(THotkeyForm& form)
{
    for (int i = 0; i < NormalSlotCount; ++i) {
        if (!IsSlotUsed(Slots[i]))
            continue;
        if (Slots[i].Enabled != 0)
            DisarmSlot(i);
        if (UsesPathRecord(Slots[i]))
            ClearPathRecord(Slots[i].Parameter);
    }
    form.HotkeyTableListView->Items.Clear();
    for (int i = 0; i < NormalSlotCount; ++i)
        ZeroSlot(i);
    Header->NormalCount = 0;
}

// The first row ("S1") and the slot it stands for stay; every other Fn
// hotkey goes. A first row that stands for no used slot goes as well, so no
// row is left pointing at a free slot.
void DeleteAllFnHotkeysButFirst(THotkeyForm& form)
{
    TListView* list = form.FnHotkeyTableListView;
    const int kept = list->Items.Count() > 0 ? SlotOfRow(list->Items[0], false) : -1;
    for (int i = FirstFnSlot; i < SlotCount; ++i) {
        if (i == kept || !IsSlotUsed(Slots[i]))
            continue;
        if (Slots[i].Enabled != 0)
            DisarmSlot(i);
        ReleasePathRecord(*Table, Slots[i]);
    }
    const int keptRows = kept < 0 ? 0 : 1;
    list->OnChange = nullptr;
    while (list->Items.Count() > keptRows)
        list->Items.Delete(keptRows);
    AttachListChange(form, list);
    for (int i = FirstFnSlot; i < SlotCount; ++i)
        if (i != kept)
            ZeroSlot(i);
}

// The drop handle, finished however the loop over its files ends.
class DroppedFiles {
public:
    explicit DroppedFiles(HDROP drop) : drop_(drop) {}
    ~DroppedFiles() { DragFinish(drop_); }
    DroppedFiles(const DroppedFiles&) = delete;
    DroppedFiles& operator=(const DroppedFiles&) = delete;

    UINT Count() const { return DragQueryFileW(drop_, 0xFFFFFFFF, nullptr, 0); }
    std::string Path(UINT index) const
    {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop_, index, path, MAX_PATH);
        return Utf8Path(path);
    }

private:
    HDROP drop_;
};

}  // namespace

TListView* THotkeyForm::ShownListView() const
{
    return NormalKindShown() ? HotkeyTableListView : FnHotkeyTableListView;
}

void THotkeyForm::AddHotkeyButtonClick(TObject*)
{
    if (!Table)
        return;
    if (NormalKindShown()) {
        if (Header->NormalCount == uint32_t(NormalSlotCount)) {
            Warn(NoNormalSlotMessage);
            return;
        }
        EditHotkeyForm->EditMode = 0;
    } else {
        const int slot = FirstFreeFnSlot(*Table);
        if (slot < 0) {
            Warn(NoFnSlotMessage);
            return;
        }
        // The digit of the slot's position: slot 95 proposes "1", slot 99 "5".
        const int position = slot - FirstFnSlot + 1;
        EditHotkeyForm->NewFnHotKey->SetHotKey(TShortCut(DigitKeyBase + position));
        EditHotkeyForm->EditMode = 1;
    }
    EditHotkeyForm->ShowModal();
    EditHotkeyForm->PresetPath.clear();
    TableChanged();
}

void THotkeyForm::EditHotkeyButtonClick(TObject*)
{
    if (!Table)
        return;
    TListItem* row = ShownListView()->Selected();
    if (!row)
        return;
    EditHotkeyForm->ItemToEdit = row;
    EditHotkeyForm->EditMode = NormalKindShown() ? 2 : 3;
    EditHotkeyForm->ShowModal();
    TableChanged();
}

void THotkeyForm::DeleteHotkeyButtonClick(TObject*)
{
    if (!Table)
        return;
    const bool normal = NormalKindShown();
    TListView* list = ShownListView();
    TListItem* row = list->Selected();
    if (!row) {
        Warn(NoSelectionMessage);
        return;
    }
    if (!normal) {
        const int predefined = FindFnRowSlot(row);
        if (predefined == 0 || predefined == 1) {
            Warn(PredefinedRowMessage);
            return;
        }
    }
    const int slot = SlotOfRow(row, normal);
    if (slot < 0 || !Confirmed(DeleteOneQuestion))
        return;
    DisarmSlot(slot);
    ReleasePathRecord(*Table, Slots[slot]);
    if (normal)
        Header->NormalCount -= 1;
    const int position = row->Index();
    row->Delete();
    SelectRowAt(list, position);
    ZeroSlot(slot);
    TableChanged();
}

void THotkeyForm::EnableAllButtonClick(TObject*)
{
    if (!Table)
        return;
    const SlotRange kind = SlotsOfKind(NormalKindShown());
    for (int i = kind.First; i < kind.End; ++i) {
        if (IsSlotUsed(Slots[i]) && Slots[i].Enabled == 0) {
            Slots[i].Enabled = 1;
            // Asked before it is armed: armed, the key source registers it itself.
            WarnWhenKeyIsHeld(i);
            ArmSlot(Slots[i], i);
        }
    }
    CheckEveryRow(*this, ShownListView(), true);
    TableChanged();
}

void THotkeyForm::DisableAllButtonClick(TObject*)
{
    if (!Table)
        return;
    const SlotRange kind = SlotsOfKind(NormalKindShown());
    for (int i = kind.First; i < kind.End; ++i) {
        if (IsSlotUsed(Slots[i]) && Slots[i].Enabled != 0) {
            Slots[i].Enabled = 0;
            DisarmSlot(i);
        }
    }
    CheckEveryRow(*this, ShownListView(), false);
    TableChanged();
}

void THotkeyForm::DeleteAlIButtonClick(TObject*)
{
    if (!Table || !Confirmed(NormalKindShown() ? DeleteAllNormalQuestion : DeleteAllFnQuestion))
        return;
    if (NormalKindShown())
        DeleteAllNormalHotkeys(*this);
    else
        DeleteAllFnHotkeysButFirst(*this);
    TableChanged();
}

void THotkeyForm::HotkeyTableListViewDblClick(TObject*)
{
    EditHotkeyButtonClick(nullptr);
}

// The key goes on to the list view either way.
void THotkeyForm::HotkeyTableListViewKeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == KeyEnter)
        EditHotkeyButtonClick(nullptr);
    else if ((MapVirtualKeyA(key, MAPVK_VK_TO_VSC) & 0xFF) == DeleteKeyScanCode)
        DeleteHotkeyButtonClick(nullptr);
}

// Each dropped file opens the add dialog with its path preset, in the order
// the system reports them; one that no ANSI text can name is told instead.
void THotkeyForm::OnDropFiles(TMessage& message)
{
    {
        const DroppedFiles files(reinterpret_cast<HDROP>(message.WParam));
        const UINT count = files.Count();
        for (UINT i = 0; i < count; ++i) {
            const AnsiPathText stored = StoredPathText(files.Path(i));
            if (!stored.Stored) {
                Warn(UnstorablePathMessage);
                continue;
            }
            EditHotkeyForm->PresetPath = stored.Text;
            THotKey* key = NormalKindShown() ? EditHotkeyForm->NewHotKey : EditHotkeyForm->NewFnHotKey;
            SetFocus(key->Handle());
            AddHotkeyButtonClick(nullptr);
        }
    }
    SetForegroundWindow(Handle());
}
