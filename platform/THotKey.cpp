#include "platform/THotKey.h"

namespace {

const WORD ShortCutModifiers = scShift | scCtrl | scAlt;

// Keys that the control names right only with HOTKEYF_EXT (else it shows
// their numeric-keypad twins).
bool IsExtendedKey(BYTE virtualKey)
{
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

}  // namespace

WORD HotKeyControlValue(TShortCut shortCut)
{
    const BYTE virtualKey = LOBYTE(shortCut);
    BYTE flags = 0;
    if (shortCut & scShift)
        flags |= HOTKEYF_SHIFT;
    if (shortCut & scCtrl)
        flags |= HOTKEYF_CONTROL;
    if (shortCut & scAlt)
        flags |= HOTKEYF_ALT;
    if (IsExtendedKey(virtualKey))
        flags |= HOTKEYF_EXT;
    return MAKEWORD(virtualKey, flags);
}

TShortCut ShortCutFromHotKeyControl(WORD value)
{
    const BYTE flags = HIBYTE(value);
    TShortCut shortCut = LOBYTE(value);
    if (flags & HOTKEYF_SHIFT)
        shortCut |= scShift;
    if (flags & HOTKEYF_CONTROL)
        shortCut |= scCtrl;
    if (flags & HOTKEYF_ALT)
        shortCut |= scAlt;
    return shortCut;
}

THotKey::THotKey(TComponent* owner) : TWinControl(owner)
{
}

void THotKey::CreateParams(TCreateParams& params)
{
    params.ClassName = HOTKEY_CLASSA;
    params.ExStyle = WS_EX_CLIENTEDGE;
}

void THotKey::HandleCreated()
{
    PushRules();
    SetHotKey(hotKey_);
}

TShortCut THotKey::HotKey() const
{
    if (HWND window = ExistingHandle())
        return ShortCutFromHotKeyControl(WORD(SendMessageA(window, HKM_GETHOTKEY, 0, 0)));
    return hotKey_;
}

void THotKey::SetHotKey(TShortCut shortCut)
{
    hotKey_ = shortCut & (ShortCutModifiers | 0xFF);
    if (HWND window = ExistingHandle())
        SendMessageA(window, HKM_SETHOTKEY, HotKeyControlValue(hotKey_), 0);
}

void THotKey::SetInvalidKeys(THKInvalidKeys invalidKeys)
{
    invalidKeys_ = invalidKeys;
    PushRules();
}

void THotKey::SetModifiers(THKModifiers modifiers)
{
    modifiers_ = modifiers;
    PushRules();
}

void THotKey::PushRules()
{
    if (HWND window = ExistingHandle())
        SendMessageA(window, HKM_SETRULES, invalidKeys_, MAKELPARAM(modifiers_, 0));
}
