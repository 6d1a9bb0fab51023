/*
 * Finds out who already holds a key combination and words the answer for the user. WhoHoldsHotkey
 * goes from the cheapest and surest test to the last resort: keys Windows keeps, keys that cannot
 * be tested, combinations armed by this program, and finally a trial registration.
 * RefusedAfterHolderCheck shows the resulting text, but only a key kept by Windows makes it
 * refuse.
 */
#include "actions/HotkeyProbe.h"

#include "actions/KeySourceBlock.h"
#include "actions/UserMessages.h"
#include "platform/Messages.h"
#include "table/HotkeyTable.h"

// Lets the result of SystemHotkeyModifiers go to RegisterHotKey without translation.
static_assert(SystemModAlt == MOD_ALT && SystemModControl == MOD_CONTROL && SystemModShift == MOD_SHIFT,
              "the table's flags are the system's");

namespace {

constexpr uint8_t EscScanCode = 1;
constexpr uint8_t DelScanCode = 83;

// The secure attention sequence and the task manager's own key.
bool KeptByWindows(uint8_t modifierCode, uint8_t scanCode)
{
    const UINT modifiers = SystemHotkeyModifiers(modifierCode);
    // Masking ignores further modifiers, so Ctrl+Alt+Shift with Del counts too: 7 & 3 is 3. The
    // Esc test below compares the whole code and accepts no extra modifier.
    const bool ctrlAlt = (modifiers & (MOD_CONTROL | MOD_ALT)) == (MOD_CONTROL | MOD_ALT);
    return (ctrlAlt && scanCode == DelScanCode) || (modifierCode == ModCtrlShift && scanCode == EscScanCode);
}

bool ProbeWithRegisterHotKey(UINT modifiers, UINT virtualKey)
{
    HWND window = CreateHiddenWindow("THotkeyProbeWindow", nullptr);
    if (!window)
        return false;
    constexpr int ProbeId = 1;
    bool heldElsewhere = false;
    if (RegisterHotKey(window, ProbeId, modifiers | MOD_NOREPEAT, virtualKey))
        UnregisterHotKey(window, ProbeId);
    else
        heldElsewhere = GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
    DestroyWindow(window);
    return heldElsewhere;
}

std::string Caption(uint8_t modifierCode, uint8_t scanCode)
{
    return std::string(ModifierPrefix(modifierCode)) + KeyName(scanCode);
}

}  // namespace

CallSeam<bool(UINT, UINT)> HotkeyRegisteredElsewhere{ProbeWithRegisterHotKey};

HotkeyHolder WhoHoldsHotkey(uint8_t modifierCode, uint8_t scanCode)
{
    if (KeptByWindows(modifierCode, scanCode))
        return HotkeyHolder::Windows;
    const UINT virtualKey = MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK);
    const UINT modifiers = SystemHotkeyModifiers(modifierCode);
    // Without a virtual key or a modifier there is nothing to try, so the answer is Nobody without
    // asking the system.
    if (virtualKey == 0 || modifiers == 0)
        return HotkeyHolder::Nobody;
    // Our key source registers the armed combinations itself, so the system
    // would name it; it says whether another program had the keys first.
    const int ours = ArmedNormalSlotWithKeys(modifierCode, scanCode);
    // Slot 0 is a valid match; only a negative number means that no slot of ours has these keys.
    if (ours >= 0)
        return KeySourceHooksSlot(ours) ? HotkeyHolder::AnotherProgram : HotkeyHolder::Nobody;
    return HotkeyRegisteredElsewhere(modifiers, virtualKey) ? HotkeyHolder::AnotherProgram : HotkeyHolder::Nobody;
}

std::string HotkeyHolderText(uint8_t modifierCode, uint8_t scanCode, HotkeyHolder holder)
{
    const std::string caption = Caption(modifierCode, scanCode);
    switch (holder) {
    case HotkeyHolder::AnotherProgram:
        return caption + " is already a hotkey of another program. Hotkey will take it from that program while this "
                         "hotkey is on.";
    case HotkeyHolder::Windows:
        return caption + " is kept by Windows for itself and cannot be a hotkey.";
    default:
        return std::string();
    }
}

bool RefusedAfterHolderCheck(uint8_t modifierCode, uint8_t scanCode)
{
    const HotkeyHolder holder = WhoHoldsHotkey(modifierCode, scanCode);
    // Another program's hold is reported but still returns false, so the caller may go on.
    if (holder != HotkeyHolder::Nobody)
        WarnUser(HotkeyHolderText(modifierCode, scanCode, holder));
    return holder == HotkeyHolder::Windows;
}
