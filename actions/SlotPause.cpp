/*
 * Each holder of the pause owns one bit in a shared mask. The first bit set disarms all slots, and
 * clearing the last arms those the table has enabled by then. A change that arms a slot in between
 * needs KeepSlotsPaused after it.
 */
#include "actions/SlotPause.h"

#include "actions/KeySourceBlock.h"
#include "actions/TableFile.h"
#include "actions/WindowActions.h"

namespace {

unsigned PauseHolders = 0;

unsigned Bit(PauseHolder holder)
{
    return unsigned(holder);
}

// The slots that the rows show with a tick, as the start-up arms them.
bool SlotIsOn(int slotIndex)
{
    if (!Slots || !Header)
        return false;
    const HotkeySlot& slot = Slots[slotIndex];
    // An Fn slot is in use by its modifier, a normal one by its index.
    if (IsFnSlot(slotIndex))
        return slot.Modifier != 0 && slot.Enabled != 0;
    return uint32_t(slotIndex) < Header->NormalCount && slot.Enabled != 0;
}

void DisarmEverySlot()
{
    // Its key-up would no longer come: a running repeat ends now.
    StopRepeat();
    for (int i = 0; i < SlotCount; ++i)
        DisarmKeySourceSlot(i);
}

void ArmEnabledSlots()
{
    for (int i = 0; i < SlotCount; ++i)
        if (SlotIsOn(i))
            ArmKeySourceSlot(i, Slots[i]);
}

}  // namespace

void HoldSlotPause(PauseHolder holder)
{
    const bool wasPaused = SlotsPaused();
    PauseHolders |= Bit(holder);
    if (!wasPaused)
        DisarmEverySlot();
}

void ReleaseSlotPause(PauseHolder holder)
{
    // A release without a hold must not arm anything.
    if (!SlotPauseHeldBy(holder))
        return;
    // With both holding, 3 less User's 1 leaves 2, so nothing is armed yet.
    PauseHolders &= ~Bit(holder);
    if (!SlotsPaused())
        ArmEnabledSlots();
}

bool SlotsPaused()
{
    return PauseHolders != 0;
}

bool SlotPauseHeldBy(PauseHolder holder)
{
    return (PauseHolders & Bit(holder)) != 0;
}

void KeepSlotsPaused()
{
    if (SlotsPaused())
        DisarmEverySlot();
}

void ForgetSlotPause()
{
    PauseHolders = 0;
}

int EnabledSlotCount()
{
    int count = 0;
    for (int i = 0; i < SlotCount; ++i)
        count += SlotIsOn(i) ? 1 : 0;
    return count;
}
