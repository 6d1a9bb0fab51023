#include "keysource/KeyMatcher.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

enum ModifierKeyBit : unsigned {
    LeftCtrlBit = 1,
    RightCtrlBit = 2,
    LeftAltBit = 4,
    RightAltBit = 8,
    LeftShiftBit = 16,
    RightShiftBit = 32,
};

// DropLostKeyUps walks the bits 1 << 0 to 1 << 5 by this count, so it must match the enum, whose
// values leave no gap.
constexpr unsigned ModifierBitCount = 6;

// The left/right virtual key of a modifier bit, as the system reports its state.
unsigned VirtualKeyOfBit(unsigned bit)
{
    switch (bit) {
    case LeftCtrlBit: return vk::LeftControl;
    case RightCtrlBit: return vk::RightControl;
    case LeftAltBit: return vk::LeftMenu;
    case RightAltBit: return vk::RightMenu;
    case LeftShiftBit: return vk::LeftShift;
    case RightShiftBit: return vk::RightShift;
    default: return 0;
    }
}

constexpr unsigned CtrlBits = LeftCtrlBit | RightCtrlBit;
constexpr unsigned AltBits = LeftAltBit | RightAltBit;
constexpr unsigned ShiftBits = LeftShiftBit | RightShiftBit;

// The left/right key a modifier transition belongs to; 0 for other keys.
unsigned ModifierKeyBitOf(const KeyStroke& key)
{
    switch (key.VirtualKey) {
    case vk::LeftControl: return LeftCtrlBit;
    case vk::RightControl: return RightCtrlBit;
    case vk::LeftMenu: return LeftAltBit;
    case vk::RightMenu: return RightAltBit;
    case vk::LeftShift: return LeftShiftBit;
    case vk::RightShift: return RightShiftBit;
    case vk::Control: return key.Extended ? RightCtrlBit : LeftCtrlBit;
    case vk::Menu: return key.Extended ? RightAltBit : LeftAltBit;
    // Shift is told apart by scan code and not by the extended flag: 0x36 gives the right key, any
    // other code the left one.
    case vk::Shift: return (key.ScanCode & 0xFF) == RightShiftScanCode ? RightShiftBit : LeftShiftBit;
    default: return 0;
    }
}

// The codes are single bits, so the bit's position indexes the lookup.
int ModifierColumn(uint8_t code)
{
    // Code 4 gives column 2; 0 or a mix such as 3 equals no single bit and gives -1, which the
    // callers take as no slot.
    for (int column = 0; column < 7; ++column)
        if (code == (1u << column))
            return column;
    return -1;
}

// Of two armed slots with the same key, the lower one is the key's slot.
void Claim(int8_t& cell, int slotIndex)
{
    // A negative cell is still free. Slots 12 and 7 on one key leave 7 in it, whichever comes
    // first.
    if (cell < 0 || slotIndex < cell)
        cell = int8_t(slotIndex);
}

}  // namespace

// With the defaults, delay index 1 gives 500 ms and speed 31 gives 30 repeats a second, so 33 ms;
// with the margin the limit is 933 ms. The slowest unfiltered settings give 1000 + 400 + 400 =
// 1800 ms.
unsigned RepeatSilenceLimitMs(const KeyboardRepeat& repeat)
{
    constexpr unsigned MarginMs = 400;
    const unsigned keyboardDelayMs = 250u * unsigned(std::min(std::max(repeat.DelayIndex, 0), 3) + 1);
    if (repeat.FilterKeysOn) {
        // A key that does not repeat would look released as soon as a limit passed, so 0 switches
        // the silence rule off.
        if (repeat.FilterRepeatMs == 0)
            return 0;
        const unsigned delayMs = repeat.FilterDelayMs ? repeat.FilterDelayMs : keyboardDelayMs;
        return delayMs + repeat.FilterRepeatMs + MarginMs;
    }
    const double perSecond = 2.5 + 27.5 * double(std::min(repeat.SpeedIndex, 31u)) / 31.0;
    return keyboardDelayMs + unsigned(1000.0 / perSecond) + MarginMs;
}

KeyMatcher::KeyMatcher(unsigned fnStandIn, KeyStateProbe probe) : fnStandIn_(fnStandIn), probe_(std::move(probe))
{
    Arm({});
}

void KeyMatcher::Arm(const std::vector<ArmedSlot>& slots)
{
    // memset writes single bytes, which works here because the cells are one byte wide and NoSlot
    // is -1, all bits set.
    std::memset(normalSlots_, NoSlot, sizeof normalSlots_);
    std::memset(fnSlots_, NoSlot, sizeof fnSlots_);
    fnArmed_ = false;
    for (const ArmedSlot& slot : slots) {
        if (slot.SlotIndex >= FirstFnSlot && slot.SlotIndex < SlotCount && slot.Modifier == FnModifier) {
            Claim(fnSlots_[slot.ScanCode], slot.SlotIndex);
            fnArmed_ = true;
        } else if (slot.SlotIndex >= 0 && slot.SlotIndex < NormalSlotCount) {
            const int column = ModifierColumn(slot.Modifier);
            if (column >= 0)
                Claim(normalSlots_[slot.ScanCode][column], slot.SlotIndex);
        }
    }
}

uint8_t KeyMatcher::ModifierCode() const
{
    return ModifierCodeOf((modifiersDown_ & CtrlBits) != 0, (modifiersDown_ & AltBits) != 0,
                          (modifiersDown_ & ShiftBits) != 0);
}

unsigned KeyMatcher::KeyId(const KeyStroke& key)
{
    // The extended flag becomes bit 8, so scan code 0x1D gives 0x01D or 0x11D. The largest id,
    // 0x1FF, still fits the 512 bits of keysDown_ and silenced_.
    return (key.ScanCode & 0xFF) | (key.Extended ? 0x100 : 0);
}

bool KeyMatcher::TrackModifier(const KeyStroke& key)
{
    const unsigned bit = ModifierKeyBitOf(key);
    if (bit == 0)
        return false;
    // A key-up or a first key-down goes on to clear the seenHeldBySystem_ bit; an auto-repeat
    // returns before that and keeps what the system has already shown.
    if (key.Up)
        modifiersDown_ &= ~bit;
    else if (!(modifiersDown_ & bit))
        modifiersDown_ |= bit;
    else
        return true;  // an auto-repeat of a held modifier
    seenHeldBySystem_ &= ~bit;  // a new hold, or none
    return true;
}

void KeyMatcher::DropLostKeyUps()
{
    if (!probe_)
        return;
    // One latch, checked against what the system says about its key.
    const auto check = [this](unsigned bit, unsigned virtualKey) {
        // An "up" before the system has shown this hold proves nothing and keeps the latch. Only
        // "down" on an earlier check and "up" now means that the key-up was lost.
        if (probe_(virtualKey))
            seenHeldBySystem_ |= bit;
        else if (seenHeldBySystem_ & bit)
            return false;
        return true;
    };
    for (unsigned i = 0; i < ModifierBitCount; ++i) {
        const unsigned bit = 1u << i;
        if ((modifiersDown_ & bit) && !check(bit, VirtualKeyOfBit(bit))) {
            modifiersDown_ &= ~bit;
            seenHeldBySystem_ &= ~bit;
        }
    }
}

int KeyMatcher::FindSlot(unsigned scanCode) const
{
    if (fnHeld_)
        return fnSlots_[scanCode];
    const int column = ModifierColumn(ModifierCode());
    return column < 0 ? NoSlot : normalSlots_[scanCode][column];
}

KeyVerdict KeyMatcher::OnKey(const KeyStroke& key)
{
    const unsigned keyId = KeyId(key);
    if (!key.Up)
        NotePress(key, keyId);
    if (fnStandIn_ != 0 && key.VirtualKey == fnStandIn_)
        return OnStandIn(key);
    if (TrackModifier(key) || TrackWinKey(key)) {
        keysDown_.set(keyId, !key.Up);
        return KeyVerdict{};
    }
    if (key.Up)
        return OnKeyUp(keyId);
    // The scan code is cut to its low byte because it indexes tables of 256 rows.
    const KeyVerdict verdict = OnKeyDown(keyId, key.ScanCode & 0xFF, !key.Injected);
    return verdict.Post ? Masked(verdict) : verdict;
}

void KeyMatcher::NotePress(const KeyStroke& key, unsigned keyId)
{
    // A program's keys do not take the keyboard's repeats over.
    if (key.Injected)
        return;
    if (keyId != lastPressed_ || !keysDown_.test(keyId))
        lastPressed_ = keyId;
    // Presses and repeats alike restart the silence and let ExpireSilentKeys act once more.
    lastPressedTime_ = key.Time;
    silenceSpent_ = false;
}

KeyVerdict KeyMatcher::OnStandIn(const KeyStroke& key)
{
    const unsigned keyId = KeyId(key);
    if (key.Up) {
        keysDown_.reset(keyId);
        silenced_.reset(keyId);
        const bool wasSwallowed = fnSwallowed_;
        // Read before the flags are cleared. If silence ended the hold, fnHeld_ is already false
        // while fnSwallowed_ is still true, so the release is swallowed but no tap is replayed.
        const bool tapped = fnHeld_ && !fnUsed_;
        fnHeld_ = fnSwallowed_ = fnUsed_ = false;
        KeyVerdict verdict{wasSwallowed, false, {}};
        verdict.ReplayStandIn = wasSwallowed && tapped;
        return verdict;
    }
    if (keysDown_.test(keyId) && (fnHeld_ || silenced_.test(keyId))) {
        fnHeld_ = true;  // a repeat, also of one let go by silence
        return KeyVerdict{fnSwallowed_, false, {}};
    }
    keysDown_.set(keyId);
    // Like the real Fn key, the stand-in never reaches a window while an
    // Fn hotkey is on; with none on, it is a key like any other.
    if (!fnArmed_)
        return KeyVerdict{};
    fnHeld_ = fnSwallowed_ = true;
    fnUsed_ = false;
    fnFromKeyboard_ = !key.Injected;
    fnKeyId_ = keyId;
    return Masked(KeyVerdict{true, false, {}});
}

bool KeyMatcher::TrackWinKey(const KeyStroke& key)
{
    const unsigned bit = key.VirtualKey == vk::LeftWin ? 1 : key.VirtualKey == vk::RightWin ? 2 : 0;
    if (bit == 0)
        return false;
    winKeysDown_ = key.Up ? winKeysDown_ & ~bit : winKeysDown_ | bit;
    return true;
}

KeyVerdict KeyMatcher::Masked(KeyVerdict verdict) const
{
    verdict.MaskMenu = (modifiersDown_ & AltBits) != 0 || winKeysDown_ != 0;
    return verdict;
}

KeyVerdict KeyMatcher::OnKeyDown(unsigned keyId, unsigned scanCode, bool fromKeyboard)
{
    const bool repeat = keysDown_.test(keyId);
    keysDown_.set(keyId);
    // Looked up before the modifiers matter, so a slot key goes on repeating as its slot's even
    // after its modifier came up.
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const HeldKey& h) { return h.KeyId == keyId; });
    if (held != held_.end())
        return KeyVerdict{true, false, {}};  // the slot's key repeats: the program repeats moves itself
    if (repeat && silenced_.test(keyId))
        return KeyVerdict{true, false, {}};  // let go too early: still its slot's, and no new press
    // A key that went down without a slot stays an ordinary key until its release, so adding Ctrl
    // during its repeats starts nothing.
    if (repeat)
        return KeyVerdict{};
    // Must run before FindSlot, or a Ctrl whose key-up was lost would still pick the column.
    DropLostKeyUps();
    const int slot = FindSlot(scanCode);
    if (slot == NoSlot)
        return KeyVerdict{};
    if (fnHeld_)
        fnUsed_ = true;
    held_.push_back(HeldKey{keyId, slot, fromKeyboard});
    return KeyVerdict{true, true, SlotEvent{slot, 0}};
}

KeyVerdict KeyMatcher::OnKeyUp(unsigned keyId)
{
    keysDown_.reset(keyId);
    if (silenced_.test(keyId)) {
        silenced_.reset(keyId);
        return KeyVerdict{true, false, {}};  // its key-up was posted when silence let it go
    }
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const HeldKey& h) { return h.KeyId == keyId; });
    if (held == held_.end())
        return KeyVerdict{};
    // Copied first, because erase invalidates the iterator.
    const int slot = held->SlotIndex;
    held_.erase(held);
    // Its key-down was kept from the windows, so its key-up is too.
    return KeyVerdict{true, true, SlotEvent{slot, 1}};
}

std::vector<SlotEvent> KeyMatcher::ReleaseAll()
{
    std::vector<SlotEvent> keyUps;
    for (const HeldKey& held : held_)
        keyUps.push_back(SlotEvent{held.SlotIndex, 1});
    held_.clear();
    // Unlike after InterruptHeld, the next key-down of a key that is still physically down counts
    // as a new press.
    keysDown_.reset();
    silenced_.reset();
    modifiersDown_ = 0;
    winKeysDown_ = 0;
    fnHeld_ = fnSwallowed_ = fnUsed_ = false;
    fnFromKeyboard_ = false;
    seenHeldBySystem_ = 0;
    lastPressed_ = NoKey;
    silenceSpent_ = true;
    return keyUps;
}

std::vector<SlotEvent> KeyMatcher::InterruptHeld()
{
    std::vector<SlotEvent> keyUps;
    for (const HeldKey& held : held_) {
        keyUps.push_back(SlotEvent{held.SlotIndex, 1});
        // The keysDown_ bit stays set beside this one; OnKeyDown needs both to swallow the
        // repeats, and OnKeyUp clears both.
        silenced_.set(held.KeyId);
    }
    held_.clear();
    return keyUps;
}

bool KeyMatcher::LastPressedIsHeldFromKeyboard() const
{
    if (silenceSpent_ || lastPressed_ == NoKey)
        return false;
    if (fnHeld_ && lastPressed_ == fnKeyId_)
        return fnFromKeyboard_;
    // If the last key pressed has no slot, nothing is found and the result is false, so a slot key
    // held beneath it is not timed out.
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const HeldKey& h) { return h.KeyId == lastPressed_; });
    return held != held_.end() && held->FromKeyboard;
}

bool KeyMatcher::HoldsKeyboardKeys() const
{
    return LastPressedIsHeldFromKeyboard();
}

// With a limit of 933, a last press at 0xFFFFFF00 and now at 0x300 are 1024 ms apart, so the key
// expires; a gap of exactly 933 would not do.
std::vector<SlotEvent> KeyMatcher::ExpireSilentKeys(unsigned now)
{
    std::vector<SlotEvent> keyUps;
    // Unsigned difference: right across the wrap of the tick count.
    if (silenceLimitMs_ == 0 || silenceSpent_ || now - lastPressedTime_ <= silenceLimitMs_)
        return keyUps;
    if (LastPressedIsHeldFromKeyboard()) {
        if (fnHeld_ && lastPressed_ == fnKeyId_) {
            // fnSwallowed_ is left set, so the real release, should it come, is still kept from
            // the windows.
            fnHeld_ = false;
        } else {
            const auto held =
                std::find_if(held_.begin(), held_.end(), [&](const HeldKey& h) { return h.KeyId == lastPressed_; });
            // LastPressedIsHeldFromKeyboard has just found this entry, so the search cannot end at
            // end().
            keyUps.push_back(SlotEvent{held->SlotIndex, 1});
            held_.erase(held);
        }
        silenced_.set(lastPressed_);
    }
    // Set even when nothing was let go, so later calls return early until NotePress sees another
    // key-down.
    silenceSpent_ = true;
    return keyUps;
}
