// Pausing every hotkey without touching the table: the slots are disarmed
// in the block the key source reads (every key then reaches the other
// programs) and the enabled ones armed there again once nothing holds the
// pause. The table's own arming (the four hooks) does not change. Two holders: the
// user's "Pause hotkeys", and the edit dialog while its hotkey field has the
// focus (so a key that is on can be typed into it).
#pragma once

enum class PauseHolder { User = 1, HotkeyField = 2 };

void HoldSlotPause(PauseHolder holder);
void ReleaseSlotPause(PauseHolder holder);
bool SlotsPaused();
bool SlotPauseHeldBy(PauseHolder holder);
// Disarms again what a change made while paused has armed.
void KeepSlotsPaused();
// Lets every holder go without arming anything (the table is going away).
void ForgetSlotPause();

// The used, enabled slots of the table: what "N hotkeys on" counts.
int EnabledSlotCount();
