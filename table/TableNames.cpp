// Display names of scan codes, actions and modifiers, and the code checks
// the rules and the codec share.
#include "table/HotkeyTable.h"

// Indexed by scan code; the gaps are keys the hotkey list never shows.
const char KeyNameTable[KeyNameCount][KeyNameSize] = {
    "",          "Esc",       "1",         "2",         "3",
    "4",         "5",         "6",         "7",         "8",
    "9",         "0",         "-",         "=",         "BackSpace",
    "Tab",       "Q",         "W",         "E",         "R",
    "T",         "Y",         "U",         "I",         "O",
    "P",         "[",         "]",         "Enter",     "Ctrl",
    "A",         "S",         "D",         "F",         "G",
    "H",         "J",         "K",         "L",         ";",
    "",          "`",         "Shift",     "\\",        "Z",
    "X",         "C",         "V",         "B",         "N",
    "M",         ",",         ".",         "/",         "Shift",
    "Prtsc",     "Alt",       "Space",     "Caps Lock", "F1",
    "F2",        "F3",        "F4",        "F5",        "F6",
    "F7",        "F8",        "F9",        "F10",       "NUM",
    "Scrn Lock", "Home",      "Up",        "PgUp",      "",
    "Left",      "Center",    "Right",     "",          "END",
    "Down",      "PgDn",      "Ins",       "Del",       "",
    "",          "",          "F11",       "F12",
};

// Indexed by action code; 22..30 are unassigned.
const char ActionNameTable[ActionNameCount][ActionNameSize] = {
    "None",
    "Move Window To Left",
    "Move Window To Up",
    "Move Window To Right",
    "Move Window To Below",
    "Extend Window From Left",
    "Extend Window From Up",
    "Extend Window From Right",
    "Extend Window From Below",
    "Shrink Window From Left",
    "Shrink Window From Up",
    "Shrink Window From Right",
    "Shrink Window From Below",
    "Minimize Window",
    "Maximize Window",
    "Show Normal Size",
    "Restore",
    "Log Off",
    "Shut Down",
    "Reboot",
    "Run Explorer",
    "Run Browser",
    "", "", "", "", "", "", "", "", "",
    "Run Program",
};

// Never null: a code past the table gives the same empty string as a gap inside it, so callers
// test the first character and need no range check.
const char* KeyName(unsigned scanCode)
{
    return scanCode < KeyNameCount ? KeyNameTable[scanCode] : "";
}

const char* ActionName(unsigned actionCode)
{
    return actionCode < ActionNameCount ? ActionNameTable[actionCode] : "";
}

// The trailing plus belongs to the prefix, so a key name can be appended directly. The empty
// default also serves as the "no such code" answer that IsModifierCode tests for.
const char* ModifierPrefix(unsigned modifierCode)
{
    switch (modifierCode) {
    case ModCtrl: return "Ctrl+";
    case ModAlt: return "Alt+";
    case ModShift: return "Shift+";
    case ModCtrlAlt: return "Ctrl+Alt+";
    case ModAltShift: return "Alt+Shift+";
    case ModCtrlShift: return "Ctrl+Shift+";
    case ModCtrlAltShift: return "Ctrl+Alt+Shift+";
    default: return "";
    }
}

// A key without a name is shown by its number: Ctrl with scan code 40 gives "Ctrl+#40". Scan code
// 0 means no key yet and leaves the bare "Ctrl+".
std::string NormalHotkeyCaption(unsigned modifierCode, unsigned scanCode)
{
    std::string caption = ModifierPrefix(modifierCode);
    const char* name = KeyName(scanCode);
    if (*name != '\0')
        caption += name;
    else if (scanCode != 0)
        caption += "#" + std::to_string(scanCode);
    return caption;
}

// A code is valid exactly when ModifierPrefix has a text for it, so a new modifier code must be
// added to that switch. Code 0 is refused.
bool IsModifierCode(unsigned code)
{
    return *ModifierPrefix(code) != '\0';
}

// Relies on the codes from None to Run Browser having no gap; Run Program stands apart, beyond the
// unassigned ones.
bool IsActionCode(unsigned code)
{
    return code <= ActRunBrowser || code == ActRunProgram;
}

// A range test, so the move, extend and shrink codes must stay consecutive. An action numbered in
// between would have its parameter checked as a step.
bool IsStepAction(unsigned code)
{
    return code >= ActMoveLeft && code <= ActShrinkDown;
}

// Gives the flags of the keys in the code joined by OR, or 0 for a code that is no modifier.
unsigned SystemHotkeyModifiers(unsigned modifierCode)
{
    switch (modifierCode) {
    case ModCtrl: return SystemModControl;
    case ModAlt: return SystemModAlt;
    case ModShift: return SystemModShift;
    case ModCtrlAlt: return SystemModControl | SystemModAlt;
    case ModAltShift: return SystemModAlt | SystemModShift;
    case ModCtrlShift: return SystemModControl | SystemModShift;
    case ModCtrlAltShift: return SystemModControl | SystemModAlt | SystemModShift;
    default: return 0;
    }
}

// The largest combination is tested first, then the pairs, then single keys: with Ctrl, Alt and
// Shift all down, an earlier pair test would lose the third key. No key down gives 0, the modifier
// of a free slot.
uint8_t ModifierCodeOf(bool ctrl, bool alt, bool shift)
{
    if (ctrl && alt && shift)
        return ModCtrlAltShift;
    if (ctrl && alt)
        return ModCtrlAlt;
    if (alt && shift)
        return ModAltShift;
    if (ctrl && shift)
        return ModCtrlShift;
    if (ctrl)
        return ModCtrl;
    if (alt)
        return ModAlt;
    return shift ? ModShift : 0;
}
