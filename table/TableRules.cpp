// Slot and path record bookkeeping, and the check of the invariants every
// writer of the table keeps.
#include "table/HotkeyTable.h"

#include <cstring>

namespace {

bool IsRecordIndex(int32_t index)
{
    return index >= 0 && index < PathRecordCount;
}

// Compares the whole struct, reserved fields included, so a free slot with leftover data in any
// field does not pass.
bool IsZeroed(const HotkeySlot& slot)
{
    static const HotkeySlot zero{};
    return std::memcmp(&slot, &zero, sizeof slot) == 0;
}

// The slot's position, not its modifier, tells an Fn hotkey from a normal one, because FnModifier
// is also a normal modifier code. The caller therefore passes the group in.
bool HasValidKey(const HotkeySlot& slot, bool fnSlot)
{
    bool modifierOk = fnSlot ? slot.Modifier == FnModifier : IsModifierCode(slot.Modifier);
    return modifierOk && slot.ScanCode != 0;
}

bool HasValidParameter(const HotkeySlot& slot)
{
    // Steps must be 1 to MaxStep. Run Program must name a record inside the array, so -1 fails for
    // it, while Run Browser may hold -1 for no text.
    if (IsStepAction(slot.Action))
        return slot.Parameter >= 1 && slot.Parameter <= MaxStep;
    if (UsesPathRecord(slot))
        return IsRecordIndex(slot.Parameter);
    // A Run Browser slot that uses no record necessarily holds -1.
    return slot.Action == ActRunBrowser || slot.Parameter == 0;
}

// A free slot must be entirely zero; a used one needs a valid key, a known action, an Enabled of 0
// or 1 and a parameter that suits the action.
bool IsWellFormedSlot(const HotkeySlot& slot, bool fnSlot)
{
    if (!IsSlotUsed(slot))
        return IsZeroed(slot);
    return HasValidKey(slot, fnSlot) && IsActionCode(slot.Action) && slot.Enabled <= 1 &&
           HasValidParameter(slot);
}

bool AllSlotsWellFormed(const HotkeyTable& table)
{
    for (int i = 0; i < SlotCount; ++i) {
        if (!IsWellFormedSlot(table.Slots[i], IsFnSlot(i)))
            return false;
    }
    return true;
}

bool SameKey(const HotkeySlot& a, const HotkeySlot& b)
{
    return a.Modifier == b.Modifier && a.ScanCode == b.ScanCode;
}

// Fn slots all carry modifier 1, so comparing the whole key works for both groups.
bool KeysUniqueIn(const HotkeyTable& table, int first, int end)
{
    for (int i = first; i < end; ++i) {
        // Free slots share modifier 0 and scan code 0, so without this skip two of them would
        // count as a repeated hotkey.
        if (!IsSlotUsed(table.Slots[i]))
            continue;
        for (int j = i + 1; j < end; ++j) {
            if (IsSlotUsed(table.Slots[j]) && SameKey(table.Slots[i], table.Slots[j]))
                return false;
        }
    }
    return true;
}

// The groups are checked apart because Fn+A and Ctrl+A hold the same modifier and scan code, yet
// are different hotkeys.
bool KeysUnique(const HotkeyTable& table)
{
    return KeysUniqueIn(table, 0, NormalSlotCount) && KeysUniqueIn(table, FirstFnSlot, SlotCount);
}

// Each in-use record belongs to exactly one slot and each slot's record is in use.
bool PathRecordsOwnedOnce(const HotkeyTable& table)
{
    int owners[PathRecordCount] = {};
    for (const HotkeySlot& slot : table.Slots) {
        if (!IsSlotUsed(slot) || !UsesPathRecord(slot))
            continue;
        // The index is checked before it reaches Paths or owners, so this function does not depend
        // on the slot checks having run.
        if (!IsRecordIndex(slot.Parameter) || table.Paths[slot.Parameter].InUse != 1)
            return false;
        ++owners[slot.Parameter];
    }
    for (int i = 0; i < PathRecordCount; ++i) {
        // One comparison covers both faults: a record shared by two slots has 2 owners against an
        // InUse of 1, and a claimed record without a slot has 0 against 1.
        if (table.Paths[i].InUse != static_cast<uint32_t>(owners[i]))
            return false;
    }
    return true;
}

bool AllTextsTerminated(const HotkeyTable& table)
{
    for (const PathRecord& record : table.Paths) {
        if (std::memchr(record.Text, '\0', sizeof record.Text) == nullptr)
            return false;
    }
    return true;
}

} // namespace

bool IsSlotIndex(int slotIndex)
{
    return slotIndex >= 0 && slotIndex < SlotCount;
}

bool IsNormalSlot(int slotIndex)
{
    return slotIndex >= 0 && slotIndex < NormalSlotCount;
}

bool IsFnSlot(int slotIndex)
{
    return slotIndex >= FirstFnSlot && slotIndex < SlotCount;
}

// Starting from a zeroed slot leaves the reserved fields 0. Nothing is checked here.
HotkeySlot MakeSlot(uint8_t modifier, uint8_t scanCode, uint8_t action, int32_t parameter, uint32_t enabled)
{
    HotkeySlot slot{};
    slot.Modifier = modifier;
    slot.ScanCode = scanCode;
    slot.Action = action;
    slot.Enabled = enabled;
    slot.Parameter = parameter;
    return slot;
}

// The result is an index into the whole table, 95 to 99, not a number within the Fn group; -1
// means all five are taken.
int FirstFreeFnSlot(const HotkeyTable& table)
{
    for (int i = FirstFnSlot; i < SlotCount; ++i)
        if (table.Slots[i].Modifier == 0)
            return i;
    return -1;
}

int CountUsedNormalSlots(const HotkeyTable& table)
{
    int used = 0;
    for (int i = 0; i < NormalSlotCount; ++i)
        used += IsSlotUsed(table.Slots[i]) ? 1 : 0;
    return used;
}

// The modifier alone decides, so clearing it frees a slot, but IsWellFormedSlot then wants the
// other fields zero too.
bool IsSlotUsed(const HotkeySlot& slot)
{
    return slot.Modifier != 0;
}

bool UsesPathRecord(const HotkeySlot& slot)
{
    return slot.Action == ActRunProgram ||
           (slot.Action == ActRunBrowser && slot.Parameter != NoPathRecord);
}

std::string PathRecordText(const PathRecord* paths, int index)
{
    if (!paths || index < 0 || index >= PathRecordCount)
        return "";
    return std::string(paths[index].Text, strnlen(paths[index].Text, PathTextSize));
}

// Must run while the slot still holds its old action and parameter, since the record is found
// through them. The slot itself is left as it was.
void ReleasePathRecord(HotkeyTable& table, const HotkeySlot& slot)
{
    // The text stays: only the claim is dropped.
    if (UsesPathRecord(slot) && IsRecordIndex(slot.Parameter))
        table.Paths[slot.Parameter].InUse = 0;
}

// Finds a record without claiming it: until the caller sets InUse, the next call returns the same
// one.
int FindFreePathRecord(const HotkeyTable& table)
{
    for (int i = 0; i < PathRecordCount; ++i) {
        if (table.Paths[i].InUse == 0)
            return i;
    }
    return NoPathRecord;
}

// The count must match the used normal slots, but they need not be packed: gaps between them are
// allowed here.
bool ObeysTableRules(const HotkeyTable& table)
{
    return table.Header.NormalCount == static_cast<uint32_t>(CountUsedNormalSlots(table)) &&
           AllSlotsWellFormed(table) && KeysUnique(table) && PathRecordsOwnedOnce(table) &&
           AllTextsTerminated(table);
}
