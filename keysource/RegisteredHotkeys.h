// Normal hotkeys go through the system's own hotkey registration: it sees
// them before any window does, also while a program running as
// administrator is in front, and it leaves the keys in the system's key
// state, so a held key is asked, never guessed. Only a slot whose keys
// another program registered first falls to the keyboard hook. Free of
// Windows (the calls come in as functions), so it is tested natively.
#pragma once

#include <functional>
#include <map>
#include <vector>

// A normal slot as the system's registration takes it.
struct HotkeyCombination {
    int SlotIndex;
    unsigned Modifiers;   // the system's flags: Alt 1, Ctrl 2, Shift 4
    unsigned VirtualKey;  // 0: the key has no virtual key; only the hook can see it
    bool operator==(const HotkeyCombination& other) const
    {
        return SlotIndex == other.SlotIndex && Modifiers == other.Modifiers && VirtualKey == other.VirtualKey;
    }
};

// The registrations of the armed normal slots, kept in line with what the
// block arms: one id per slot, a refused one served by the hook instead.
class HotkeyRegistrations {
public:
    // True when the system registered the combination for the slot.
    using Register = std::function<bool(const HotkeyCombination&)>;
    using Unregister = std::function<void(int slotIndex)>;

    HotkeyRegistrations(Register registerHotkey, Unregister unregisterHotkey);

    // Registers what is new or changed and unregisters what is no longer
    // wanted; a refused combination is asked again only when it changes or
    // on RetryRefused.
    void Update(const std::vector<HotkeyCombination>& wanted);
    // Asks again for every refused one (the other program may have let go).
    void RetryRefused();
    // Unregisters everything (paused, stepped aside, ending).
    void Clear() { Update({}); }

    bool IsRegistered(int slotIndex) const { return registered_.count(slotIndex) != 0; }
    // The slots the hook must serve: refused by the system.
    std::vector<int> RefusedSlots() const;
    // The combination of a registered slot; nullptr for none.
    const HotkeyCombination* Registered(int slotIndex) const;

private:
    Register register_;
    Unregister unregister_;
    std::map<int, HotkeyCombination> registered_;
    std::map<int, HotkeyCombination> refused_;
};

// The registered hotkeys held down. The system's hotkey message is the
// key-down (its repeats while held are not new presses); the key-up is the
// system's key state reading the key up, asked while any is held.
class HeldHotkeys {
public:
    using KeyIsDown = std::function<bool(unsigned virtualKey)>;

    // True for a new press, false for a repeat of one held.
    bool Press(int slotIndex, unsigned virtualKey);
    // The slots whose keys the system shows up now; they are let go.
    std::vector<int> Released(const KeyIsDown& keyIsDown);
    // Lets the slot go when it is held (it was unregistered): true if it was.
    bool Drop(int slotIndex);
    std::vector<int> ReleaseAll();
    // Lets every held slot go while its key stays down (its window lost the
    // front): the system's repeats of it start nothing until it comes up.
    std::vector<int> Interrupt();
    // True while a key is held or interrupted: its key-up is still awaited.
    bool Any() const { return !held_.empty() || !interrupted_.empty(); }

private:
    std::map<int, unsigned> held_;         // slot index -> virtual key
    std::map<int, unsigned> interrupted_;  // let go, the key still down
};
