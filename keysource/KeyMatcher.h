// The key source's decisions for the keys its hook serves (the stand-in Fn
// key with its slot keys, and slots another program registered first),
// free of Windows so they are tested natively: which modifiers are held,
// which armed slot a key-down names, which keys are held for a slot (their
// key-up belongs to it), which key-downs are only auto-repeats, and the
// key-ups owed when key-ups were lost.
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
    // The stand-in went down and up with no slot key between: the front
    // program gets the plain tap it was kept from, now.
    bool ReplayStandIn = false;
};

// How the keyboard repeats a held key, as the system's settings say.
struct KeyboardRepeat {
    int DelayIndex = 1;         // 0..3: 250 ms steps from 250 ms
    unsigned SpeedIndex = 31;   // 0..31: about 2.5 to 30 repeats a second
    bool FilterKeysOn = false;  // the accessibility filter sets its own timing
    unsigned FilterDelayMs = 0;   // before the first repeat; 0: the keyboard's
    unsigned FilterRepeatMs = 0;  // between repeats; 0: no repeats at all
};

// How long the last key pressed may stay without a repeat before it counts
// as up: the delay, one repeat period and a margin for a busy system. 0
// (never) when the keyboard does not repeat.
unsigned RepeatSilenceLimitMs(const KeyboardRepeat& repeat);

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
    // The key-ups for the slot keys held now, whose keys stay down (their
    // window lost the front): their repeats and key-ups are kept back and
    // start nothing.
    std::vector<SlotEvent> InterruptHeld();

    // Only the last key pressed repeats (after the keyboard's delay, at its
    // rate), and a key that lost the repeats to a later one never gets them
    // back. So when the last key pressed has not repeated for longer than
    // `limitMs`, it is up: its key-up was lost (on the secure desktop, say).
    // A key held while another went down after it is never let go this
    // way. 0 turns the rule off.
    void SetRepeatSilenceLimit(unsigned limitMs) { silenceLimitMs_ = limitMs; }
    // The key-up owed for the last key pressed when the rule finds it up at
    // `now`: a slot key posts its key-up, the stand-in Fn key is let go.
    // Should its repeats come after all, they are no new press.
    std::vector<SlotEvent> ExpireSilentKeys(unsigned now);
    // True while the last key pressed is one the rule may let go.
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
    KeyVerdict OnStandIn(const KeyStroke& key);
    KeyVerdict OnKeyDown(unsigned keyId, unsigned scanCode, bool fromKeyboard);
    KeyVerdict OnKeyUp(unsigned keyId);
    void NotePress(const KeyStroke& key, unsigned keyId);
    bool LastPressedIsHeldFromKeyboard() const;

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
    bool fnArmed_ = false;                  // some Fn slot is armed: the stand-in is the Fn key
    bool fnHeld_ = false;
    bool fnSwallowed_ = false;              // its press was kept from the windows, so its release is
    bool fnUsed_ = false;                   // a slot key went down while it was held
    unsigned fnKeyId_ = 0;
    unsigned modifiersDown_ = 0;            // one bit per left / right modifier key
    unsigned winKeysDown_ = 0;              // left 1, right 2
    // Of the held keys (the modifier bits), those the system has
    // shown held: only for them does "up" mean a lost key-up. A swallowed
    // key never shows held, so the stand-in is let go by the repeat rule.
    unsigned seenHeldBySystem_ = 0;
    bool fnFromKeyboard_ = false;           // the stand-in's hold came from the keyboard
    unsigned silenceLimitMs_ = 0;
    static constexpr unsigned NoKey = ~0u;
    unsigned lastPressed_ = NoKey;          // the key that repeats, if any is held
    unsigned lastPressedTime_ = 0;          // of its press or its last repeat
    bool silenceSpent_ = true;              // the rule already acted on this silence
    std::bitset<KeyIdCount> keysDown_;      // to tell an auto-repeat from a press
    std::bitset<KeyIdCount> silenced_;      // let go by silence; its repeats are no press
    std::vector<HeldKey> held_;             // keys that went down as a slot's key
    int8_t normalSlots_[256][ModifierCodeCount];
    int8_t fnSlots_[256];
};
