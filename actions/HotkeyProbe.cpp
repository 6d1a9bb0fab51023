#include "actions/HotkeyProbe.h"

#include "actions/UserMessages.h"
#include "platform/Messages.h"
#include "table/HotkeyTable.h"

namespace {

constexpr uint8_t EscScanCode = 1;
constexpr uint8_t DelScanCode = 83;

UINT RegisterModifiers(uint8_t modifierCode)
{
    switch (modifierCode) {
    case ModCtrl: return MOD_CONTROL;
    case ModAlt: return MOD_ALT;
    case ModShift: return MOD_SHIFT;
    case ModCtrlAlt: return MOD_CONTROL | MOD_ALT;
    case ModAltShift: return MOD_ALT | MOD_SHIFT;
    case ModCtrlShift: return MOD_CONTROL | MOD_SHIFT;
    case ModCtrlAltShift: return MOD_CONTROL | MOD_ALT | MOD_SHIFT;
    default: return 0;
    }
}

// The secure attention sequence and the task manager's own key.
bool KeptByWindows(uint8_t modifierCode, uint8_t scanCode)
{
    const UINT modifiers = RegisterModifiers(modifierCode);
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
    const UINT modifiers = RegisterModifiers(modifierCode);
    if (virtualKey == 0 || modifiers == 0)
        return HotkeyHolder::Nobody;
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
    if (holder != HotkeyHolder::Nobody)
        WarnUser(HotkeyHolderText(modifierCode, scanCode, holder));
    return holder == HotkeyHolder::Windows;
}
