// The key source's decisions: modifier state, slot lookup, held keys,
// auto-repeats, the Fn stand-in and the key-ups owed for lost ones.
#include "keysource/KeyMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned VkApps = 0x5D;
constexpr unsigned VkLeft = 0x25;
constexpr unsigned VkNumpad4 = 0x64;
// Slots are matched by scan code, not by virtual key, so these values are what ties a key-down to
// an entry of SampleSlots.
constexpr unsigned ScanR = 19, ScanD = 32, ScanLeft = 75, ScanUp = 72, ScanA = 30;

KeyStroke Down(unsigned virtualKey, unsigned scanCode, bool extended = false)
{
    return KeyStroke{virtualKey, scanCode, extended, false};
}

KeyStroke Up(unsigned virtualKey, unsigned scanCode, bool extended = false)
{
    return KeyStroke{virtualKey, scanCode, extended, true};
}

// The constants are key-downs; Released makes the matching key-up from one.
const KeyStroke LeftCtrl = Down(vk::LeftControl, 0x1D);
const KeyStroke RightCtrl = Down(vk::RightControl, 0x1D, true);
const KeyStroke LeftAlt = Down(vk::LeftMenu, 0x38);
const KeyStroke RightAlt = Down(vk::RightMenu, 0x38, true);
const KeyStroke LeftShift = Down(vk::LeftShift, 0x2A);
const KeyStroke RightShift = Down(vk::RightShift, RightShiftScanCode);
// The plain codes do not name a side. For Ctrl the extended flag marks the right key; for Shift,
// which has no such flag, the scan code does.
const KeyStroke PlainCtrlRight = Down(vk::Control, 0x1D, true);
const KeyStroke PlainShiftRight = Down(vk::Shift, RightShiftScanCode);
const KeyStroke KeyR = Down('R', ScanR);
const KeyStroke KeyD = Down('D', ScanD);
const KeyStroke KeyLeft = Down(VkLeft, ScanLeft, true);
const KeyStroke KeyUp = Down(0x26, ScanUp, true);

// Takes its key by value, so the shared constants stay key-downs.
KeyStroke Released(KeyStroke key)
{
    key.Up = true;
    return key;
}

// Slot 0 Ctrl+Alt+Left, 1 Ctrl+Alt+R, 2 Shift+R, 3 Ctrl+Alt+Shift+R,
// 4 Ctrl+R, 95 Fn+Up, 96 Fn+A.
std::vector<ArmedSlot> SampleSlots()
{
    return {{0, ModCtrlAlt, ScanLeft}, {1, ModCtrlAlt, ScanR}, {2, ModShift, ScanR},
            {3, ModCtrlAltShift, ScanR}, {4, ModCtrl, ScanR}, {95, FnModifier, ScanUp},
            {96, FnModifier, ScanA}};
}

class KeyMatcherTest : public ::testing::Test {
protected:
    explicit KeyMatcherTest(unsigned fnStandIn = 0) : matcher_(fnStandIn) { matcher_.Arm(SampleSlots()); }

    // Feeds the keys; every verdict but the last must let the key through.
    KeyVerdict Press(std::initializer_list<KeyStroke> keys)
    {
        // Only the last verdict comes back; the earlier ones are dropped unchecked, so a test that
        // cares about them calls OnKey itself. An empty list gives a default verdict.
        KeyVerdict last;
        for (const KeyStroke& key : keys)
            last = matcher_.OnKey(key);
        return last;
    }

    // A swallowed key that posts nothing, such as an auto-repeat, is neither Passes nor Posts;
    // tests spell that third outcome out.
    static bool Passes(const KeyVerdict& v) { return !v.Swallow && !v.Post; }
    static bool Posts(const KeyVerdict& v, int slot, int released)
    {
        // A posting key must also be swallowed, or the window in front would get it as well. The
        // event's second value is 0 for the key-down and 1 for the key-up.
        return v.Swallow && v.Post && v.Event == SlotEvent{slot, released};
    }

    KeyMatcher matcher_;
};

TEST(ModifierCodeTest, EachCombinationHasItsOwnCode)
{
    struct Case {
        bool ctrl, alt, shift;
        uint8_t code;
    };
    // All eight combinations of the three flags, so two that shared a code would show up here.
    const Case cases[] = {
        {false, false, false, 0},   {true, false, false, ModCtrl},     {false, true, false, ModAlt},
        {false, false, true, ModShift}, {true, true, false, ModCtrlAlt}, {false, true, true, ModAltShift},
        {true, false, true, ModCtrlShift}, {true, true, true, ModCtrlAltShift},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifierCodeOf(c.ctrl, c.alt, c.shift), c.code) << c.ctrl << c.alt << c.shift;
}

TEST_F(KeyMatcherTest, LeftAndRightModifierKeysCountAlike)
{
    struct Case {
        const char* name;
        std::vector<KeyStroke> keys;
        uint8_t code;
    };
    const std::vector<Case> cases = {
        {"left ctrl", {LeftCtrl}, ModCtrl},
        {"right ctrl", {RightCtrl}, ModCtrl},
        {"plain ctrl, extended", {PlainCtrlRight}, ModCtrl},
        {"right alt + left ctrl", {RightAlt, LeftCtrl}, ModCtrlAlt},
        {"both shifts", {LeftShift, RightShift}, ModShift},
        {"plain right shift", {PlainShiftRight}, ModShift},
        {"left ctrl, left alt, right shift", {LeftCtrl, LeftAlt, RightShift}, ModCtrlAltShift},
        {"right alt, left shift", {RightAlt, LeftShift}, ModAltShift},
        {"both ctrls, left one up", {LeftCtrl, RightCtrl, Released(LeftCtrl)}, ModCtrl},
        {"ctrl up by its plain code", {RightCtrl, Released(PlainCtrlRight)}, 0},
        {"alt and shift, alt up", {LeftAlt, LeftShift, Released(LeftAlt)}, ModShift},
    };
    for (const Case& c : cases) {
        // A new matcher for each case, with no slots armed: no modifier carries over, and only the
        // modifier state is under test. Left and right are tracked apart, so with both Ctrls down,
        // letting the left one go still leaves ModCtrl. A key that went down as right Ctrl is also
        // let go by the plain code with the extended flag.
        KeyMatcher matcher;
        for (const KeyStroke& key : c.keys)
            EXPECT_TRUE(Passes(matcher.OnKey(key))) << c.name << ": modifiers always reach the windows";
        EXPECT_EQ(matcher.ModifierCode(), c.code) << c.name;
    }
}

TEST_F(KeyMatcherTest, AKeyDownNamesTheSlotOfItsModifierCombination)
{
    struct Case {
        const char* name;
        std::vector<KeyStroke> modifiers;
        KeyStroke key;
        int slot;  // -1: the key goes through
    };
    const std::vector<Case> cases = {
        {"ctrl+alt+left", {LeftCtrl, LeftAlt}, KeyLeft, 0},
        {"right ctrl + right alt + left", {RightCtrl, RightAlt}, KeyLeft, 0},
        {"keypad 4 shares the scan code of left", {LeftCtrl, LeftAlt}, Down(VkNumpad4, ScanLeft), 0},
        {"ctrl+alt+r", {LeftCtrl, LeftAlt}, KeyR, 1},
        {"shift+r", {RightShift}, KeyR, 2},
        {"ctrl+alt+shift+r", {LeftShift, RightAlt, LeftCtrl}, KeyR, 3},
        {"ctrl+r", {RightCtrl}, KeyR, 4},
        {"alt+r is not armed", {LeftAlt}, KeyR, -1},
        {"ctrl+shift+r is not armed", {LeftCtrl, LeftShift}, KeyR, -1},
        {"r alone", {}, KeyR, -1},
        {"ctrl+alt+d is not armed", {LeftCtrl, LeftAlt}, KeyD, -1},
        {"an Fn slot's modifier 1 is not ctrl", {LeftCtrl}, KeyUp, -1},
    };
    for (const Case& c : cases) {
        // A matcher of its own for each case: R is not released at the end, so in a shared one the
        // next R would count as an auto-repeat.
        KeyMatcher matcher;
        matcher.Arm(SampleSlots());
        for (const KeyStroke& modifier : c.modifiers)
            matcher.OnKey(modifier);
        const KeyVerdict verdict = matcher.OnKey(c.key);
        // The combination has to match exactly. Ctrl+Shift+R goes through although Ctrl+R and
        // Shift+R are both armed, because neither slot serves as a fallback for the other.
        if (c.slot < 0)
            EXPECT_TRUE(Passes(verdict)) << c.name;
        else
            EXPECT_TRUE(Posts(verdict, c.slot, 0)) << c.name << " -> slot " << verdict.Event.SlotIndex;
    }
}

TEST_F(KeyMatcherTest, APressPostsOneKeyDownAndOneKeyUpWhateverTheModifiersDoMeanwhile)
{
    Press({LeftCtrl, LeftAlt});
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyLeft), 0, 0));
    for (int repeat = 0; repeat < 3; ++repeat) {
        // A second key-down with no key-up between is how the matcher recognizes an auto-repeat.
        // It is still swallowed, since a window that never saw the press should not get its
        // repeats.
        const KeyVerdict verdict = matcher_.OnKey(KeyLeft);
        EXPECT_TRUE(verdict.Swallow && !verdict.Post) << "an auto-repeat is kept back and posts nothing";
    }
    // The modifiers come up first: the key still belongs to its slot.
    EXPECT_TRUE(Passes(Press({Released(LeftAlt), Released(LeftCtrl)})));
    // No modifier is down by now, so a fresh lookup would find no slot. The key-up is matched by
    // the held key instead, which gives slot 0 its {0, 1}.
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyLeft)), 0, 1));
    EXPECT_FALSE(matcher_.IsHolding());
    EXPECT_TRUE(Passes(matcher_.OnKey(Released(KeyLeft)))) << "a second key-up is not the slot's";
}

TEST_F(KeyMatcherTest, AnotherKeyOrAnotherPressIsMatchedAfresh)
{
    Press({RightCtrl, RightAlt});
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyLeft), 0, 0));
    // Holds are kept for each key on its own: R can go down and up twice while Left stays held,
    // and Left still gets its own key-up at the end.
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyR), 1, 0)) << "two slots' keys held at once";
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyR)), 1, 1));
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyR), 1, 0)) << "the next press of the same key";
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyR)), 1, 1));
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyLeft)), 0, 1));
}

TEST_F(KeyMatcherTest, TheRepeatsOfAKeyThatWentDownUnmatchedStayUnmatched)
{
    // R goes down with no modifier and is remembered as down but unmatched. Without that memory,
    // the repeat that follows Ctrl+Alt would look like a press of Ctrl+Alt+R and post slot 1.
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR)));
    Press({LeftCtrl, LeftAlt});
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR))) << "an auto-repeat is no new press";
    EXPECT_TRUE(Passes(matcher_.OnKey(Released(KeyR))));
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyR), 1, 0)) << "a real press after it";
}

TEST_F(KeyMatcherTest, LostKeyUpsAreOwedForEveryHeldKeyAndTheModifiersAreForgotten)
{
    Press({LeftCtrl, LeftAlt, KeyLeft, KeyR});
    ASSERT_TRUE(matcher_.IsHolding());
    // The vectors are compared in order: slot 0, pressed first, comes before slot 1. The caller
    // has to post these events, since the matcher forgets the holds and will not offer them again.
    EXPECT_EQ(matcher_.ReleaseAll(), (std::vector<SlotEvent>{{0, 1}, {1, 1}}));
    EXPECT_FALSE(matcher_.IsHolding());
    EXPECT_TRUE(matcher_.ReleaseAll().empty()) << "owed once only";
    EXPECT_EQ(matcher_.ModifierCode(), 0) << "their key-ups were lost as well";
    EXPECT_TRUE(Passes(matcher_.OnKey(Released(KeyLeft)))) << "the late key-up is no longer the slot's";
    // Were Ctrl and Alt still remembered, this R would post slot 1. Both the held keys and the
    // modifiers have to go for the matcher to start afresh.
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR))) << "no stuck Ctrl+Alt turns a plain R into a hotkey";
}

TEST_F(KeyMatcherTest, AKeyHeldWhileItsSlotIsDisarmedStillGetsItsKeyUp)
{
    Press({LeftCtrl, LeftAlt});
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyLeft), 0, 0));
    // Arming replaces the slots but leaves the holds alone. The key-up still goes to slot 0, which
    // no longer exists in the table, so whoever got the key-down is not left waiting.
    matcher_.Arm({});
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyLeft)), 0, 1));
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyLeft))) << "disarmed: the key reaches the windows";
}

TEST_F(KeyMatcherTest, AHoldInterruptedWhenItsWindowLostTheFrontStartsNothingUntilItsKeyComesUp)
{
    Press({LeftCtrl, LeftAlt});
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyLeft), 0, 0));
    // Unlike ReleaseAll, this keeps the key known as down, only silenced. After ReleaseAll the
    // late key-up reaches the windows; here the repeats and the key-up are swallowed without a
    // post.
    EXPECT_EQ(matcher_.InterruptHeld(), (std::vector<SlotEvent>{{0, 1}}));
    const KeyVerdict repeat = matcher_.OnKey(KeyLeft);
    EXPECT_TRUE(repeat.Swallow && !repeat.Post) << "its repeats are no new press";
    const KeyVerdict up = matcher_.OnKey(Released(KeyLeft));
    EXPECT_TRUE(up.Swallow && !up.Post) << "its key-up was posted already";
    // Ctrl and Alt were not pressed again, so InterruptHeld must have left the modifier state as
    // it was.
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyLeft), 0, 0)) << "pressed again, it acts";
}

TEST(KeyMatcherArmingTest, OnlyWellFormedSlotsAreArmedAndTheLowerOfTwoWins)
{
    KeyMatcher matcher;
    // The valid pair is listed with the higher index first, so the result shows that the lower
    // index wins and not the earlier entry.
    matcher.Arm({{7, ModCtrl, ScanD}, {5, ModCtrl, ScanD},  // the same key twice
                 {9, 3, ScanR},                              // 3 is no ModifierCode
                 {97, ModCtrlAlt, ScanA},                    // an Fn slot names the Fn key only
                 {-1, ModCtrl, ScanA}, {100, FnModifier, ScanR}});
    matcher.OnKey(LeftCtrl);
    EXPECT_EQ(matcher.OnKey(KeyD).Event, (SlotEvent{5, 0}));
    // Ctrl is still down, so this makes Ctrl+Alt. That is exactly what slot 97 asks for with A,
    // and its not posting shows that the entry was refused rather than merely unmatched.
    matcher.OnKey(LeftAlt);
    EXPECT_FALSE(matcher.OnKey(KeyR).Post);
    EXPECT_FALSE(matcher.OnKey(Down('A', ScanA)).Post);
}

TEST_F(KeyMatcherTest, ASwallowedPressWhileAltOrWinIsDownAsksForTheMenuMask)
{
    // Windows opens a menu when Alt or Win comes up with no other key seen in between. A swallowed
    // key is one it does not see, so the verdict asks for a mask. Win is no part of a slot's
    // combination: Win+Ctrl+R still matches the Ctrl+R slot.
    const KeyStroke leftWin = Down(vk::LeftWin, 0x5B, true);
    const struct {
        const char* name;
        std::vector<KeyStroke> modifiers;
        KeyStroke key;
        bool mask;
    } cases[] = {
        {"Ctrl+Alt+R, swallowed", {LeftCtrl, LeftAlt}, KeyR, true},
        {"right Alt", {LeftCtrl, RightAlt}, KeyR, true},
        {"Win+Ctrl+R, swallowed", {leftWin, LeftCtrl}, KeyR, true},
        {"Ctrl+R: no Alt, no Win", {LeftCtrl}, KeyR, false},
        {"Alt+D passes: the key itself ends the bare tap", {LeftAlt}, KeyD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's matcher, so the held keys and modifiers of the last one
        // are dropped first. Otherwise the Win key of the third case would still ask for a mask in
        // the fourth.
        matcher_.ReleaseAll();
        for (const KeyStroke& modifier : c.modifiers)
            matcher_.OnKey(modifier);
        EXPECT_EQ(matcher_.OnKey(c.key).MaskMenu, c.mask);
        // The same key-down again, with no key-up between, is a repeat.
        EXPECT_FALSE(matcher_.OnKey(c.key).MaskMenu) << "a repeat: the mask went with the press";
        EXPECT_FALSE(matcher_.OnKey(Released(c.key)).MaskMenu);
    }
}

class FnStandInTest : public KeyMatcherTest {
protected:
    FnStandInTest() : KeyMatcherTest(VkApps) {}
    const KeyStroke Apps = Down(VkApps, 0x5D, true);
};

TEST_F(FnStandInTest, TheStandInIsTheFnKeyAndNeverReachesAWindow)
{
    const KeyVerdict standInDown = matcher_.OnKey(Apps);
    EXPECT_TRUE(standInDown.Swallow && !standInDown.Post);
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyUp), 95, 0));
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyUp)), 95, 1));
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR))) << "Fn + an unarmed key goes through";
    matcher_.OnKey(Released(KeyR));
    const KeyVerdict standInUp = matcher_.OnKey(Released(Apps));
    EXPECT_TRUE(standInUp.Swallow && !standInUp.Post);
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyUp))) << "without Fn the key is a plain arrow";
}

TEST_F(FnStandInTest, FnMatchesFnSlotsOnlyAndTheKeyUpFollowsTheKey)
{
    Press({LeftCtrl, LeftAlt, Apps});
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR))) << "with Fn held, Ctrl+Alt+R is not the normal slot";
    // Ctrl and Alt are still down, yet slot 96 matches: with Fn held, a slot is looked up by Fn
    // and scan code alone. The same rule keeps R above from reaching slot 1.
    EXPECT_TRUE(Posts(matcher_.OnKey(Down('A', ScanA)), 96, 0)) << "other modifiers do not matter with Fn";
    matcher_.OnKey(Released(Apps));
    EXPECT_TRUE(Posts(matcher_.OnKey(Up('A', ScanA)), 96, 1)) << "Fn came up first";
}

// The system's key state, as a test sets it.
class SystemKeyStateTest : public ::testing::Test {
protected:
    // The second argument is asked whether a key is down, and answers from held_. As held_ is
    // declared after matcher_, it does not exist while the matcher is being built, so the callback
    // must not run before the constructor body.
    SystemKeyStateTest() : matcher_(VkApps, [this](unsigned key) { return held_.count(key) != 0; })
    {
        matcher_.Arm(SampleSlots());
    }
    static bool Passes(const KeyVerdict& v) { return !v.Swallow && !v.Post; }
    static bool Posts(const KeyVerdict& v, int slot, int released)
    {
        return v.Swallow && v.Post && v.Event == SlotEvent{slot, released};
    }

    KeyMatcher matcher_;
    std::set<unsigned> held_;
    const KeyStroke Apps = Down(VkApps, 0x5D, true);
};

TEST_F(SystemKeyStateTest, AModifierWhoseKeyUpWasLostDoesNotLatch)
{
    // The system state is set before the key is fed, because the matcher checks its own memory of
    // a modifier against it.
    held_ = {vk::LeftControl};
    matcher_.OnKey(LeftCtrl);
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyR), 4, 0));
    EXPECT_TRUE(Posts(matcher_.OnKey(Released(KeyR)), 4, 1));
    // No key-up is fed, so the matcher's own memory still says Ctrl is down. Going by that alone,
    // the next R would post slot 4 again.
    held_.clear();  // its key-up went by unseen
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyR))) << "the system says it is up";
    // Ends the unmatched press; without this key-up the last R below would be its repeat and would
    // not post.
    matcher_.OnKey(Released(KeyR));
    held_ = {vk::LeftControl};
    matcher_.OnKey(LeftCtrl);  // pressed again: held again
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyR), 4, 0));
}

TEST_F(SystemKeyStateTest, TheSwallowedStandInIsNeverAskedAboutAndStaysHeldUntilItsKeyUp)
{
    // As on Windows: a key the hook swallowed never shows in the system's
    // state, so the state cannot be what lets the stand-in go.
    matcher_.OnKey(Apps);
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyUp), 95, 0));
    matcher_.OnKey(Released(KeyUp));
    EXPECT_TRUE(Posts(matcher_.OnKey(KeyUp), 95, 0));
    matcher_.OnKey(Released(KeyUp));
    matcher_.OnKey(Released(Apps));
    EXPECT_TRUE(Passes(matcher_.OnKey(KeyUp)));
}

// Keys with time stamps, as a keyboard gives them: a held key repeats after
// the delay at the keyboard's rate; a key a program sends never repeats.
KeyStroke At(KeyStroke key, unsigned time, bool injected = false)
{
    // Silence is measured from these stamps, not from a clock, so tests can cover minutes at once.
    key.Time = time;
    key.Injected = injected;
    return key;
}

class RepeatSilenceTest : public KeyMatcherTest {
protected:
    static constexpr unsigned Limit = 800;  // delay 500 + rate 33 + margin
    RepeatSilenceTest() : KeyMatcherTest(VkApps) { matcher_.SetRepeatSilenceLimit(Limit); }

    // The key held from `from` to `to`, repeating as the keyboard does;
    // the time of its last repeat.
    unsigned Repeat(const KeyStroke& key, unsigned from, unsigned to)
    {
        // With `to` before the first repeat, `from` itself comes back. From 10 to 3000 the first
        // repeat is at 510 and 75 more follow, 33 apart, so the result is 2985.
        unsigned last = from;
        for (unsigned t = from + 500; t <= to; t += 33)
            matcher_.OnKey(At(key, last = t));
        return last;
    }
    const KeyStroke Apps = Down(VkApps, 0x5D, true);
};

TEST_F(RepeatSilenceTest, TheLastKeyWhoseRepeatsStoppedIsUpAndItsLateRepeatsAreNoNewPress)
{
    Press({At(LeftCtrl, 0), At(LeftAlt, 0)});
    EXPECT_TRUE(Posts(matcher_.OnKey(At(KeyLeft, 10)), 0, 0));
    const unsigned lastRepeat = Repeat(KeyLeft, 10, 3000);
    // The limit itself is still in time: with the last repeat at 2985, the key is kept at 3785 and
    // let go at 3786.
    EXPECT_TRUE(matcher_.ExpireSilentKeys(lastRepeat + Limit).empty()) << "still repeating a moment ago";
    // Its key-up was lost on the secure desktop: the repeats stop.
    EXPECT_TRUE((matcher_.ExpireSilentKeys(lastRepeat + Limit + 1) == std::vector<SlotEvent>{SlotEvent{0, 1}}));
    EXPECT_TRUE(matcher_.ExpireSilentKeys(6000).empty()) << "owed once";
    // Or the keyboard repeats more slowly than the rule thought: still held.
    const KeyVerdict late = matcher_.OnKey(At(KeyLeft, 7000));
    // Letting go of a silent key posts its key-up but keeps the key known as down until a real
    // key-up arrives. That is why the repeat at 7000 is swallowed without starting a second press.
    EXPECT_TRUE(late.Swallow && !late.Post) << "a repeat, not a new press";
    const KeyVerdict up = matcher_.OnKey(At(Released(KeyLeft), 7100));
    EXPECT_TRUE(up.Swallow && !up.Post) << "its key-up was posted already";
    // Ctrl and Alt have been silent since 0 and still count: the silence rule took only Left, the
    // last key pressed.
    EXPECT_TRUE(Posts(matcher_.OnKey(At(KeyLeft, 8000)), 0, 0)) << "the next press acts again";
}

TEST_F(RepeatSilenceTest, AKeyASenderHoldsNeverRepeatsAndIsNotLetGo)
{
    Press({At(LeftCtrl, 0, true), At(LeftAlt, 0, true)});
    EXPECT_TRUE(Posts(matcher_.OnKey(At(KeyLeft, 10, true)), 0, 0));
    // Left is held, but the answer is no because its key-down was marked as injected. For the same
    // reason 60 seconds of silence owe nothing.
    EXPECT_FALSE(matcher_.HoldsKeyboardKeys());
    EXPECT_TRUE(matcher_.ExpireSilentKeys(60000).empty());
    EXPECT_TRUE(Posts(matcher_.OnKey(At(Released(KeyLeft), 60000, true)), 0, 1));
}

// A keyboard as Windows drives it: only the last key pressed repeats (after
// the delay, at the rate), and a key that lost the repeats to a later one
// does not get them back when that one comes up. The key source checks for
// silence every 10 ms here.
class WindowsKeyboard {
public:
    WindowsKeyboard(KeyMatcher& matcher, unsigned delayMs, unsigned periodMs)
        : matcher_(matcher), delayMs_(delayMs), periodMs_(periodMs)
    {
    }
    void Press(const KeyStroke& key, unsigned at)
    {
        // Repeats and silence checks due before this moment are played first, so the matcher sees
        // everything in time order. Calls must therefore come with times that do not decrease; an
        // earlier time would advance nothing.
        AdvanceTo(at);
        Feed(At(key, at));
        repeating_ = key;
        nextRepeat_ = at + delayMs_;
        // A period of 0 means no repeats. It also has to keep AdvanceTo out of its inner loop,
        // where adding 0 to the next repeat time would never end it.
        repeats_ = periodMs_ != 0;
    }
    void Release(const KeyStroke& key, unsigned at)
    {
        AdvanceTo(at);
        // Letting go of some other key leaves the repeats running; only the key that is repeating
        // stops them.
        if (repeats_ && repeating_.VirtualKey == key.VirtualKey)
            repeats_ = false;
        Feed(At(Released(key), at));
    }
    // Let go where the hook never sees it (the secure desktop): the repeats stop, no key-up comes.
    void LoseRelease(const KeyStroke& key, unsigned at)
    {
        AdvanceTo(at);
        if (repeats_ && repeating_.VirtualKey == key.VirtualKey)
            repeats_ = false;
    }
    void AdvanceTo(unsigned at)
    {
        for (; now_ < at; now_ += 10) {
            // Repeats come before the silence check of the same tick, so a key is not let go while
            // its repeat is waiting. Each keeps its own stamp: one due at 543 is fed on tick 550
            // but marked 543.
            while (repeats_ && nextRepeat_ <= now_) {
                Feed(At(repeating_, nextRepeat_));
                nextRepeat_ += periodMs_;
            }
            for (const SlotEvent& event : matcher_.ExpireSilentKeys(now_))
                posted_.push_back({event, now_});
        }
    }
    // The time is the key's own stamp for an event OnKey posted, and the tick for a key let go
    // through silence.
    struct Posted {
        SlotEvent Event;
        unsigned At;
    };
    std::vector<Posted> posted_;
    std::string typed_;  // key-downs the front window got, by virtual key

private:
    void Feed(const KeyStroke& key)
    {
        const KeyVerdict verdict = matcher_.OnKey(key);
        if (verdict.Post)
            posted_.push_back({verdict.Event, key.Time});
        if (!verdict.Swallow && !key.Up && key.VirtualKey >= '0' && key.VirtualKey <= 'Z')
            typed_ += char(key.VirtualKey);
    }

    KeyMatcher& matcher_;
    unsigned delayMs_, periodMs_;
    unsigned now_ = 0;
    KeyStroke repeating_{};
    unsigned nextRepeat_ = 0;
    bool repeats_ = false;
};

// A key is down exactly while the user holds it: silence lets a key go only
// when it was the last key pressed and stopped repeating.
TEST(HeldKeysTest, AKeyIsHeldUntilItsKeyUpWhateverOtherKeysDo)
{
    const KeyStroke apps = Down(VkApps, 0x5D, true), digit1 = Down('1', 2), keyQ = Down('Q', 16);
    const struct {
        const char* name;
        unsigned limitMs, delayMs, periodMs;
        std::function<void(WindowsKeyboard&)> play;
        std::vector<std::pair<SlotEvent, unsigned>> posted;  // event, time
        std::string typed;
    } cases[] = {
        {"Ctrl+Alt+Left held 2.8 s, Q tapped at 0.5 s: Left lost its repeats, not its hold", 933, 500, 33,
         [&](WindowsKeyboard& k) {
             // Q goes down 10 ms before Left's first repeat would come at 510, so Left is silent
             // from 10 to 2800, far beyond the limit of 933. It is not let go, because it is no
             // longer the last key pressed.
             k.Press(LeftCtrl, 0), k.Press(LeftAlt, 0), k.Press(KeyLeft, 10);
             k.Press(keyQ, 500), k.Release(keyQ, 560);
             k.Release(KeyLeft, 2800), k.Release(LeftAlt, 2810), k.Release(LeftCtrl, 2810);
         },
         {{{0, 0}, 10}, {{0, 1}, 2800}}, "Q"},
        {"the stand-in held, 1 tapped twice 2 s apart: Fn+1 twice, no digit", 933, 500, 33,
         [&](WindowsKeyboard& k) {
             k.Press(apps, 0), k.Press(digit1, 200), k.Release(digit1, 260);
             k.Press(digit1, 2260), k.Release(digit1, 2320), k.Release(apps, 2500);
         },
         {{{97, 0}, 200}, {{97, 1}, 260}, {{97, 0}, 2260}, {{97, 1}, 2320}}, ""},
        {"repeats off: a key held for minutes stays held", 0, 500, 0,
         [&](WindowsKeyboard& k) {
             // Here the limit of 0 switches the silence rule off; any other limit would end this
             // hold, since no repeat ever comes.
             k.Press(LeftCtrl, 0), k.Press(LeftAlt, 0), k.Press(KeyLeft, 10), k.Release(KeyLeft, 120000);
         },
         {{{0, 0}, 10}, {{0, 1}, 120000}}, ""},
        {"the last key pressed, its key-up lost: let go once its repeats are missed", 933, 500, 33,
         [&](WindowsKeyboard& k) {
             k.Press(LeftCtrl, 0), k.Press(LeftAlt, 0), k.Press(KeyLeft, 10);
             // Repeats run from 510 in steps of 33, and the next would be at 1005. Silence passes
             // the limit after 972 + 933 = 1905, and the first tick beyond that is 1910.
             k.LoseRelease(KeyLeft, 1000);  // its last repeat came at 972
             k.AdvanceTo(3000);
         },
         {{{0, 0}, 10}, {{0, 1}, 1910}}, ""},
        {"a limit older than the keyboard's new, slower settings (not yet read again): the key let go early starts "
         "no second press with its repeats", 400, 500, 500,
         [&](WindowsKeyboard& k) {
             // The limit of 400 runs out before the first repeat at 510: 10 + 400 = 410, so tick
             // 420 lets Left go. The repeats that follow and the key-up at 3000 post nothing more.
             k.Press(LeftCtrl, 0), k.Press(LeftAlt, 0), k.Press(KeyLeft, 10), k.Release(KeyLeft, 3000);
         },
         {{{0, 0}, 10}, {{0, 1}, 420}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMatcher matcher(VkApps);
        // Scan code 2 is that of digit1, which makes slot 97 Fn+1. Q has no slot, so it is typed
        // even with Ctrl+Alt down.
        matcher.Arm({{0, ModCtrlAlt, ScanLeft}, {97, FnModifier, 2}});
        matcher.SetRepeatSilenceLimit(c.limitMs);
        WindowsKeyboard keyboard(matcher, c.delayMs, c.periodMs);
        c.play(keyboard);
        std::vector<std::pair<SlotEvent, unsigned>> posted;
        for (const auto& p : keyboard.posted_)
            posted.push_back({p.Event, p.At});
        EXPECT_EQ(posted.size(), c.posted.size());
        // The size check above does not stop the test, so the loop goes only as far as the shorter
        // list and still shows which event differs.
        for (size_t i = 0; i < std::min(posted.size(), c.posted.size()); ++i) {
            EXPECT_EQ(posted[i].first, c.posted[i].first) << "event " << i;
            EXPECT_EQ(posted[i].second, c.posted[i].second) << "event " << i;
        }
        EXPECT_EQ(keyboard.typed_, c.typed);
    }
}

TEST(RepeatSilenceLimitTest, TheSystemsRepeatSettingsGiveTheLimit)
{
    // The limit is the delay plus one repeat period plus a margin of 400. The delay setting counts
    // in steps of 250 ms from 250, so 1 gives 500 and 3 gives 1000. With FilterKeys on, its own
    // times replace the keyboard's, except that a delay of 0 falls back to the keyboard's. No
    // repeats at all gives 0, which turns the silence rule off.
    const struct {
        const char* name;
        KeyboardRepeat repeat;
        unsigned limitMs;
    } cases[] = {
        {"the usual keyboard: 500 ms, 30 a second", {1, 31, false, 0, 0}, 500 + 33 + 400},
        {"the slowest keyboard: 1 s, 2.5 a second", {3, 0, false, 0, 0}, 1000 + 400 + 400},
        {"FilterKeys with no repeats: silence lets nothing go", {1, 31, true, 1000, 0}, 0},
        {"FilterKeys with slow repeats", {1, 31, true, 1000, 500}, 1000 + 500 + 400},
        {"FilterKeys with the keyboard's delay", {2, 31, true, 0, 300}, 750 + 300 + 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepeatSilenceLimitMs(c.repeat), c.limitMs) << c.name;
}

TEST_F(FnStandInTest, TappedAloneTheStandInReachesTheFrontProgramOnItsRelease)
{
    EXPECT_TRUE(matcher_.OnKey(Apps).Swallow);
    const KeyVerdict tap = matcher_.OnKey(Released(Apps));
    EXPECT_TRUE(tap.Swallow && tap.ReplayStandIn) << "the menu key still opens menus";
    matcher_.OnKey(Apps);
    matcher_.OnKey(KeyUp);
    matcher_.OnKey(Released(KeyUp));
    EXPECT_FALSE(matcher_.OnKey(Released(Apps)).ReplayStandIn) << "it was the Fn key this time";
}

TEST_F(FnStandInTest, WithNoFnHotkeyOnTheStandInIsAKeyLikeOthers)
{
    matcher_.Arm({{0, ModCtrlAlt, ScanLeft}});  // none of Fn, or paused
    EXPECT_TRUE(Passes(matcher_.OnKey(Apps)));
    EXPECT_TRUE(Passes(matcher_.OnKey(Released(Apps))));
    EXPECT_FALSE(matcher_.OnKey(Released(Apps)).ReplayStandIn);
}

TEST(KeyMatcherWithoutStandInTest, FnSlotsAreLeftToAVendorDriver)
{
    KeyMatcher matcher;
    matcher.Arm(SampleSlots());
    EXPECT_TRUE(!matcher.OnKey(Down(VkApps, 0x5D, true)).Swallow) << "the applications key is a key like others";
    EXPECT_FALSE(matcher.OnKey(KeyUp).Post);
}

}  // namespace
