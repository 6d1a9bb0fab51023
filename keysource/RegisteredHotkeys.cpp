/*
 * Keeps the system's hotkey registrations in line with the wanted slots, and tracks which
 * registered hotkeys are held. In HotkeyRegistrations each wanted slot ends up in either
 * registered_ or refused_, depending on the answer to the register call. HeldHotkeys takes a press
 * into held_, from where a key seen up, a drop or an interruption removes it. An interrupted slot
 * waits in a second map until its key is up, and its presses are ignored meanwhile.
 */
#include "keysource/RegisteredHotkeys.h"

#include <utility>

HotkeyRegistrations::HotkeyRegistrations(Register registerHotkey, Unregister unregisterHotkey)
    : register_(std::move(registerHotkey)), unregister_(std::move(unregisterHotkey))
{
}

void HotkeyRegistrations::Update(const std::vector<HotkeyCombination>& wanted)
{
    // If a slot is listed twice, emplace keeps the first entry. The map also makes the requests
    // below run in order of slot index.
    std::map<int, HotkeyCombination> wantedBySlot;
    for (const HotkeyCombination& combination : wanted)
        wantedBySlot.emplace(combination.SlotIndex, combination);
    // Let go first: a combination that moved from one slot to another is free again.
    for (auto it = registered_.begin(); it != registered_.end();) {
        const auto want = wantedBySlot.find(it->first);
        if (want != wantedBySlot.end() && want->second == it->second) {
            ++it;
            continue;
        }
        unregister_(it->first);
        it = registered_.erase(it);
    }
    // A refusal stays only while its combination is unchanged; one that changed is erased here so
    // that the last loop asks for it.
    for (auto it = refused_.begin(); it != refused_.end();) {
        const auto want = wantedBySlot.find(it->first);
        it = want != wantedBySlot.end() && want->second == it->second ? std::next(it) : refused_.erase(it);
    }
    for (const auto& [slot, combination] : wantedBySlot) {
        if (registered_.count(slot) || refused_.count(slot))
            continue;
        // A combination without a virtual key is filed as refused without asking the system, so it
        // shows up in RefusedSlots.
        if (combination.VirtualKey != 0 && register_(combination))
            registered_.emplace(slot, combination);
        else
            refused_.emplace(slot, combination);
    }
}

void HotkeyRegistrations::RetryRefused()
{
    // The old refusals are moved out first, because the loop fills refused_ again while it walks
    // them.
    std::map<int, HotkeyCombination> refused;
    refused.swap(refused_);
    for (const auto& [slot, combination] : refused) {
        if (combination.VirtualKey != 0 && register_(combination))
            registered_.emplace(slot, combination);
        else
            refused_.emplace(slot, combination);
    }
}

std::vector<int> HotkeyRegistrations::RefusedSlots() const
{
    std::vector<int> slots;
    for (const auto& entry : refused_)
        slots.push_back(entry.first);
    return slots;
}

// The pointer leads into registered_ and holds only until Update or Clear removes that slot's
// entry.
const HotkeyCombination* HotkeyRegistrations::Registered(int slotIndex) const
{
    const auto it = registered_.find(slotIndex);
    return it == registered_.end() ? nullptr : &it->second;
}

bool HeldHotkeys::Press(int slotIndex, unsigned virtualKey)
{
    // emplace leaves an existing entry alone and reports false, which is how a repeat is told from
    // a press.
    return !interrupted_.count(slotIndex) && held_.emplace(slotIndex, virtualKey).second;
}

std::vector<int> HeldHotkeys::Released(const KeyIsDown& keyIsDown)
{
    // These are forgotten without being returned, since Interrupt already reported them as
    // released.
    for (auto it = interrupted_.begin(); it != interrupted_.end();)
        it = keyIsDown(it->second) ? std::next(it) : interrupted_.erase(it);
    std::vector<int> released;
    for (auto it = held_.begin(); it != held_.end();) {
        if (keyIsDown(it->second)) {
            ++it;
            continue;
        }
        released.push_back(it->first);
        it = held_.erase(it);
    }
    return released;
}

bool HeldHotkeys::Drop(int slotIndex)
{
    return held_.erase(slotIndex) != 0;
}

std::vector<int> HeldHotkeys::ReleaseAll()
{
    std::vector<int> released;
    for (const auto& entry : held_)
        released.push_back(entry.first);
    held_.clear();
    interrupted_.clear();
    return released;
}

std::vector<int> HeldHotkeys::Interrupt()
{
    std::vector<int> released;
    for (const auto& entry : held_) {
        released.push_back(entry.first);
        // Press refuses interrupted slots, so no slot is in both maps and this insert finds its
        // place free.
        interrupted_.insert(entry);
    }
    held_.clear();
    return released;
}
