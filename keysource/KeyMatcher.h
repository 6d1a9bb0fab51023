// The key source's decisions, free of Windows so they are tested natively:
// which modifiers are held, which armed slot a key-down names, which keys
// are held for a slot (their key-up belongs to it), which key-downs are
// only auto-repeats, and the key-ups owed when key-ups were lost.
#pragma once

#include "table/HotkeyTable.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

// Virtual-key codes the matcher tells apart (the low-level hook reports
// the left and right keys; the plain codes come from other sources).
namespace vk {
constexpr unsigned Shift = 0x10;
constexpr unsigned Control = 0x11;
constexpr unsigned Menu = 0x12;  // Alt
constexpr unsigned LeftShift = 0xA0;
constexpr unsigned RightShift = 0xA1;
constexpr unsigned LeftControl = 0xA2;
constexpr unsigned RightControl = 0xA3;
constexpr unsigned LeftMenu = 0xA4;
constexpr unsigned RightMenu = 0xA5;
constexpr unsigned LeftWin = 0x5B;
constexpr unsigned RightWin = 0x5C;
}  // namespace vk

constexpr unsigned RightShiftScanCode = 0x36;

// One key transition as the low-level keyboard hook reports it.
struct KeyStroke {
    unsigned VirtualKey;
    unsigned ScanCode;  // scan code set 1; only the low byte names the key
    bool Extended;
    bool Up;
    unsigned Time = 0;      // the hook's time stamp, in milliseconds
    bool Injected = false;  // sent by a program: no typematic repeats follow it
};

// A slot that the main window armed, as the shared block lists it.
struct ArmedSlot {
    int SlotIndex;
    uint8_t Modifier;  // a ModifierCode for 0..94, FnModifier for 95..99
    uint8_t ScanCode;
};

// A slot event to post: WM_USER with wParam = Released, lParam = SlotIndex.
struct SlotEvent {
    int SlotIndex;
    int Released;
    bool operator==(const SlotEvent& other) const
    {
        return SlotIndex == other.SlotIndex && Released == other.Released;
    }
};

struct KeyVerdict {
    bool Swallow = false;  // keep the key from every window
    bool Post = false;     // post Event to the main window
    SlotEvent Event{};
    // A press was swallowed while Alt or Win is down: without another key
    // between, the system takes their release for a bare tap and opens the
    // front program's menu (the Start menu).
    bool MaskMenu = false;
};

// Whether the system holds a key down now (by its left/right virtual key).
using KeyStateProbe = std::function<bool(unsigned virtualKey)>;

class KeyMatcher {
public:
    // fnStandIn: the virtual key that plays the Fn key, 0 for none. With a
    // probe, a modifier that the system once showed held and now shows up
    // counts as released: its key-up was lost. (The system's state never
    // shows a key that a hook swallowed, so the stand-in is not asked about.)
    explicit KeyMatcher(unsigned fnStandIn = 0, KeyStateProbe probe = nullptr);

    // Replaces the armed slots. Keys already held keep their slot, so their
    // key-up is still posted.
    void Arm(const std::vector<ArmedSlot>& slots);
    KeyVerdict OnKey(const KeyStroke& key);
    // The key-ups owed for every held key, when their real key-ups will not
    // come (session locked or switched, window gone); everything held,
    // modifiers included, is forgotten.
    std::vector<SlotEvent> ReleaseAll();

    // A key held on the keyboard repeats (after the keyboard's delay, at its
    // rate) for as long as it is down, and a key pressed later takes the
    // repeats over. So when no key-down at all has come for longer than
    // `limitMs`, every key that went down on the keyboard is up: its key-up
    // was lost (on the secure desktop, say). 0 turns the rule off.
    void SetRepeatSilenceLimit(unsigned limitMs) { silenceLimitMs_ = limitMs; }
    // The key-ups owed for the held slot keys that the rule finds up at
    // `now`; the stand-in Fn key is let go by the same rule.
    std::vector<SlotEvent> ExpireSilentKeys(unsigned now);
    // True while a key is held that the rule may still let go.
    bool HoldsKeyboardKeys() const;

    uint8_t ModifierCode() const;
    bool IsHolding() const { return !held_.empty(); }

private:
    // The physical key: scan code plus the extended flag (the keypad and the
    // arrow keys share scan codes).
    static unsigned KeyId(const KeyStroke& key);
    bool TrackModifier(const KeyStroke& key);
    bool TrackWinKey(const KeyStroke& key);
    KeyVerdict Masked(KeyVerdict verdict) const;
    // Drops held modifiers and the stand-in that the system says are up.
    void DropLostKeyUps();
    int FindSlot(unsigned scanCode) const;
    KeyVerdict OnKeyDown(unsigned keyId, unsigned scanCode, bool fromKeyboard);
    KeyVerdict OnKeyUp(unsigned keyId);

    struct HeldKey {
        unsigned KeyId;
        int SlotIndex;
        bool FromKeyboard;  // not injected: typematic repeats tell it is still down
    };

    static constexpr int NoSlot = -1;
    static constexpr int ModifierCodeCount = 7;  // the codes are the bits 0..6
    static constexpr int KeyIdCount = 512;

    unsigned fnStandIn_;
    KeyStateProbe probe_;
    bool fnHeld_ = false;
    unsigned modifiersDown_ = 0;            // one bit per left / right modifier key
    unsigned winKeysDown_ = 0;              // left 1, right 2
    // Of the held keys (the modifier bits), those the system has
    // shown held: only for them does "up" mean a lost key-up. A swallowed
    // key never shows held, so the stand-in is let go by the repeat rule.
    unsigned seenHeldBySystem_ = 0;
    bool fnFromKeyboard_ = false;           // the stand-in's hold came from the keyboard
    unsigned silenceLimitMs_ = 0;
    unsigned lastKeyDownTime_ = 0;          // of any key, repeats included
    std::bitset<KeyIdCount> keysDown_;      // to tell an auto-repeat from a press
    std::vector<HeldKey> held_;             // keys that went down as a slot's key
    int8_t normalSlots_[256][ModifierCodeCount];
    int8_t fnSlots_[256];
};
