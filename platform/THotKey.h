// A hot key box over the system's hot key control. The value is kept in the
// form library's shortcut form: the virtual-key code in the low byte plus
// scShift, scCtrl and scAlt.
#pragma once

#include "platform/TWinControl.h"

#include <functional>
#include <string>

using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Modifier combinations the control refuses as typed, combined with |;
// the values are the control's own HKCOMB_ bits.
using THKInvalidKeys = unsigned;
enum THKInvalidKey : THKInvalidKeys {
    hcNone = HKCOMB_NONE,
    hcShift = HKCOMB_S,
    hcCtrl = HKCOMB_C,
    hcAlt = HKCOMB_A,
    hcShiftCtrl = HKCOMB_SC,
    hcShiftAlt = HKCOMB_SA,
    hcCtrlAlt = HKCOMB_CA,
    hcShiftCtrlAlt = HKCOMB_SCA,
};
// Modifiers the control puts in place of a refused combination, combined
// with | (0 for none); the values are the control's HOTKEYF_ bits.
using THKModifiers = unsigned;
enum THKModifier : THKModifiers {
    hkShift = HOTKEYF_SHIFT,
    hkCtrl = HOTKEYF_CONTROL,
    hkAlt = HOTKEYF_ALT,
    hkExt = HOTKEYF_EXT,
};

// HKM_SETHOTKEY/HKM_GETHOTKEY value from and to the shortcut form.
WORD HotKeyControlValue(TShortCut shortCut);
TShortCut ShortCutFromHotKeyControl(WORD value);

class THotKey : public TWinControl {
public:
    explicit THotKey(TComponent* owner);

    TShortCut HotKey() const;
    void SetHotKey(TShortCut shortCut);
    THKInvalidKeys InvalidKeys() const { return invalidKeys_; }
    void SetInvalidKeys(THKInvalidKeys invalidKeys);
    THKModifiers Modifiers() const { return modifiers_; }
    void SetModifiers(THKModifiers modifiers);

    // When set, the box names keys this way (its owner's spelling of a
    // combination; only modifiers while they are held with no key yet),
    // drawn and given as its window text, instead of the system's names.
    std::function<std::string(TShortCut)> KeyCaption;
    // What the box reads now: "None", the modifiers being held, or the value.
    std::string ShownText() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;
    LRESULT ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void PushRules();
    void PaintCaption();
    LRESULT CopyShownText(WPARAM size, LPARAM buffer) const;

    TShortCut hotKey_ = scNone;
    THKInvalidKeys invalidKeys_ = hcNone | hcShift;
    THKModifiers modifiers_ = hkAlt;
};
