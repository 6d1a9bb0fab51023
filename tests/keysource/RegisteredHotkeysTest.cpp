// Normal hotkeys through the system's registration: what is registered as
// the armed slots change, what falls to the hook, and when a held
// registered hotkey comes up. The system is a fake that refuses a
// combination another program holds, as RegisterHotKey does.
#include "keysource/RegisteredHotkeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives HotkeyRegistrations and HeldHotkeys with no real hotkey or keyboard. FakeSystem supplies
// the register and unregister callbacks and logs each call, so a test can compare the exact calls
// as well as the resulting state. HeldHotkeys gets the key state through a predicate over a set,
// so a test lets a key come up by changing that set. The modifier values are those RegisterHotKey
// takes, and they combine by OR.
constexpr unsigned Alt = 1, Ctrl = 2, Shift = 4;
// A letter's virtual key equals its capital ASCII code.
constexpr unsigned VkLeft = 0x25, VkRight = 0x27, VkR = 'R';

class FakeSystem {
public:
    std::set<std::pair<unsigned, unsigned>> heldElsewhere;  // modifiers, key
    std::set<std::pair<unsigned, unsigned>> ours;
    std::vector<std::string> calls;

    // Both callbacks capture this, so the fake must outlive the registrations made from it; the
    // tests declare it first for that reason.
    HotkeyRegistrations Registrations()
    {
        return HotkeyRegistrations(
            [this](const HotkeyCombination& c) {
                // Logged before the decision, so a refused attempt shows in calls too.
                calls.push_back("register " + std::to_string(c.SlotIndex));
                const auto key = std::make_pair(c.Modifiers, c.VirtualKey);
                // Our own combinations refuse as well: one that moves to another slot has to be
                // unregistered before it is registered again.
                if (heldElsewhere.count(key) || ours.count(key))
                    return false;
                byId_[c.SlotIndex] = key;
                ours.insert(key);
                return true;
            },
            [this](int slot) {
                calls.push_back("unregister " + std::to_string(slot));
                // Unregistering names just the slot, so byId_ finds its combination. For a slot
                // never registered, the lookup makes a {0, 0} entry that matches nothing in ours
                // and is erased on the next line.
                ours.erase(byId_[slot]);
                byId_.erase(slot);
            });
    }

private:
    std::map<int, std::pair<unsigned, unsigned>> byId_;
};

TEST(HotkeyRegistrationsTest, ArmedSlotsAreRegisteredOnceAndTheRestLetGo)
{
    FakeSystem system;
    HotkeyRegistrations registrations = system.Registrations();
    registrations.Update({{0, Ctrl | Alt, VkLeft}, {1, Ctrl | Alt, VkRight}});
    EXPECT_TRUE(registrations.IsRegistered(0) && registrations.IsRegistered(1));
    system.calls.clear();
    // Slot 0 keeps its combination and causes no call. Slot 1 goes from modifiers 3 to 5 with the
    // same key, so the old registration goes before the new one comes.
    registrations.Update({{0, Ctrl | Alt, VkLeft}, {1, Alt | Shift, VkRight}});
    EXPECT_EQ(system.calls, (std::vector<std::string>{"unregister 1", "register 1"})) << "only what changed";
    system.calls.clear();
    registrations.Clear();  // paused
    EXPECT_EQ(system.calls, (std::vector<std::string>{"unregister 0", "unregister 1"}));
    EXPECT_TRUE(system.ours.empty()) << "every key reaches the other programs";
}

TEST(HotkeyRegistrationsTest, ACombinationAnotherProgramHoldsFallsToTheHookUntilItIsFree)
{
    FakeSystem system;
    system.heldElsewhere = {{Ctrl | Alt, VkLeft}};
    HotkeyRegistrations registrations = system.Registrations();
    // The fake has no rule against key 0, so slot 2 must be refused by HotkeyRegistrations itself;
    // that is also why it stays refused after the retry below.
    registrations.Update({{0, Ctrl | Alt, VkLeft}, {1, Ctrl, VkR}, {2, Ctrl, 0}});
    EXPECT_EQ(registrations.RefusedSlots(), (std::vector<int>{0, 2})) << "held elsewhere, and a key with no virtual key";
    system.calls.clear();
    registrations.Update({{0, Ctrl | Alt, VkLeft}, {1, Ctrl, VkR}, {2, Ctrl, 0}});
    EXPECT_TRUE(system.calls.empty()) << "a refusal is not asked again on every change";
    system.heldElsewhere.clear();  // the other program ended
    registrations.RetryRefused();   // after a resume or an unlock
    EXPECT_TRUE(registrations.IsRegistered(0));
    EXPECT_EQ(registrations.RefusedSlots(), (std::vector<int>{2}));
    // Slots 0 and 2 are absent from the new list, which takes slot 2 out of the refused ones too.
    registrations.Update({{1, Ctrl, VkR}});
    EXPECT_TRUE(registrations.RefusedSlots().empty()) << "a disarmed slot is nobody's";
}

TEST(HeldHotkeysTest, TheHotkeyMessageIsTheKeyDownAndTheKeyStateTheKeyUp)
{
    HeldHotkeys held;
    // isDown reads this set by reference, so assigning to it later changes what the next Released
    // call sees.
    std::set<unsigned> down = {VkLeft};
    const auto isDown = [&](unsigned key) { return down.count(key) != 0; };
    EXPECT_TRUE(held.Press(0, VkLeft));
    EXPECT_FALSE(held.Press(0, VkLeft)) << "the system repeats its message while held: no second key-down";
    for (int tick = 0; tick < 1000; ++tick)
        ASSERT_TRUE(held.Released(isDown).empty()) << "held for minutes, still held";
    EXPECT_TRUE(held.Press(1, VkR));
    down = {VkR};  // Left came up (or the secure desktop took the keyboard: it reads up)
    // Slot 1 is still held because R reads down, so Released names slot 0 alone and Any stays
    // true.
    EXPECT_EQ(held.Released(isDown), (std::vector<int>{0}));
    EXPECT_TRUE(held.Any());
    EXPECT_TRUE(held.Drop(1)) << "unregistered while held: its key-up is owed";
    EXPECT_FALSE(held.Any());
    EXPECT_TRUE(held.Press(0, VkLeft)) << "the next press acts again";
    EXPECT_EQ(held.ReleaseAll(), (std::vector<int>{0}));
}

TEST(HeldHotkeysTest, AHoldInterruptedWhenItsWindowLostTheFrontStartsNothingUntilItsKeyComesUp)
{
    HeldHotkeys held;
    std::set<unsigned> down = {VkLeft};
    const auto isDown = [&](unsigned key) { return down.count(key) != 0; };
    held.Press(0, VkLeft);
    // Interrupt hands back the slots whose key-up is to be posted now, but keeps watching their
    // keys so that repeats are not taken for new presses.
    EXPECT_EQ(held.Interrupt(), (std::vector<int>{0}));
    EXPECT_FALSE(held.Press(0, VkLeft)) << "the system's repeats of the key still held";
    EXPECT_TRUE(held.Released(isDown).empty());
    EXPECT_TRUE(held.Any()) << "its key-up is still looked for";
    down.clear();
    // This poll sees the key up and ends the watch without reporting slot 0 a second time; without
    // it the next Press would still be refused.
    EXPECT_TRUE(held.Released(isDown).empty()) << "its key-up was posted already";
    EXPECT_FALSE(held.Any());
    EXPECT_TRUE(held.Press(0, VkLeft)) << "pressed again, it acts";
}

}  // namespace
