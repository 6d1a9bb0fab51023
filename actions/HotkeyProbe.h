// Whether a normal hotkey's key combination is already someone else's:
// another program's registered hotkey (the key source takes the key from
// it while the hotkey is on), or a key Windows keeps for itself (no program
// ever sees it).
#pragma once

#include "platform/Seam.h"

#include <windows.h>

#include <cstdint>
#include <string>

enum class HotkeyHolder { Nobody, AnotherProgram, Windows };

HotkeyHolder WhoHoldsHotkey(uint8_t modifierCode, uint8_t scanCode);
// What the user is told about it; empty when nobody holds the key.
std::string HotkeyHolderText(uint8_t modifierCode, uint8_t scanCode, HotkeyHolder holder);
// Tells the user through the one warning helper when someone else holds
// the key (another program: the hotkey still goes on); true when Windows
// keeps it, after saying so.
bool RefusedAfterHolderCheck(uint8_t modifierCode, uint8_t scanCode);

// RegisterHotKey on a hidden window of ours, unregistered at once: true
// when the system says another program holds the combination.
extern CallSeam<bool(UINT modifiers, UINT virtualKey)> HotkeyRegisteredElsewhere;
