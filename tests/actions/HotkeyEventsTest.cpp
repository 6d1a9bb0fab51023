// Slot events reaching the real main window: repeats while a key is held,
// events from another process, and the session actions' question.
#include "Hotkey/Hotkey.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/SessionActions.h"
#include "actions/TableFile.h"
#include "actions/WindowActions.h"
#include "platform/TTimer.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

constexpr int Step = 3;

std::string FolderWith(const std::function<void(HotkeyTable&)>& fill)
{
    const std::string folder = MakeScratchFolder("events");
    WriteWholeFile(folder + "Hotkey.tbl", TableFileBytes(fill));
    return folder;
}

LONG NormalLeft(HWND window)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    return placement.rcNormalPosition.left;
}

class HotkeyEventsTest : public ::testing::Test {
protected:
    void Build(const std::function<void(HotkeyTable&)>& fill)
    {
        harness_ = std::make_unique<MainFormHarness>(FolderWith(fill));
        harness_->ShowAndActivate();
        window_ = harness_->Form()->Handle();
        SetForegroundWindow(window_);
        PumpUntil([&] { return GetForegroundWindow() == window_; });
        startLeft_ = NormalLeft(window_);
    }
    int StepsMovedRight() const { return (NormalLeft(window_) - startLeft_) / Step; }
    void Event(unsigned slot, unsigned released)
    {
        PostMessageA(window_, WM_USER, released, slot);
        PumpUntil([] { return false; }, 30);
    }

    std::unique_ptr<MainFormHarness> harness_;
    HWND window_ = nullptr;
    LONG startLeft_ = 0;
};

void MoveSlots(HotkeyTable& t)
{
    PutSlot(t, 0, ModCtrlAlt, 30, ActMoveRight, Step, 1);
    PutSlot(t, 1, ModCtrlAlt, 31, ActMoveLeft, Step, 1);
    PutSlot(t, 2, ModCtrlAlt, 32, ActMoveRight, Step, 0);  // disabled
    PutSlot(t, 3, ModCtrlAlt, 33, ActExtendRight, Step, 1);
    t.Header.NormalCount = 4;
}

TEST_F(HotkeyEventsTest, AHeldMoveKeyStepsOnceAtKeyDownAndOncePerTick)
{
    Build(MoveSlots);
    TTimer* timer = harness_->Form()->WindowTimer;
    timer->SetEnabled(false);
    RunHotkeyAction(0, 0);
    EXPECT_EQ(StepsMovedRight(), 1);
    EXPECT_TRUE(timer->Enabled());
    timer->SetEnabled(false);  // the ticks are counted by hand here
    for (int tick = 0; tick < 3; ++tick)
        harness_->Form()->WindowTimerTimer(timer);
    EXPECT_EQ(StepsMovedRight(), 4) << "three ticks give four steps";
    Slots[0].Parameter = 2 * Step;  // every tick reads the slot's current step
    harness_->Form()->WindowTimerTimer(timer);
    EXPECT_EQ(StepsMovedRight(), 6);
}

TEST_F(HotkeyEventsTest, TheRealTimerRepeatsUntilTheKeyComesUp)
{
    Build(MoveSlots);
    Event(0, 0);
    PumpUntil([&] { return StepsMovedRight() >= 5; }, 10000);
    EXPECT_GE(StepsMovedRight(), 5);
    Event(2, 1);  // a disabled slot's key-up stops nothing
    const int before = StepsMovedRight();
    PumpUntil([&] { return StepsMovedRight() > before + 2; }, 5000);
    EXPECT_GT(StepsMovedRight(), before + 2);
    Event(1, 1);  // the key-up of any enabled move slot stops the repeat
    EXPECT_FALSE(harness_->Form()->WindowTimer->Enabled());
    const int stopped = StepsMovedRight();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(StepsMovedRight(), stopped);
}

TEST_F(HotkeyEventsTest, ASecondSlotTakesTheRepeatOverAndAnyMoveKeyUpEndsIt)
{
    Build(MoveSlots);
    harness_->Form()->WindowTimer->SetEnabled(false);
    RunHotkeyAction(0, 0);  // A: move right
    RunHotkeyAction(3, 0);  // B: extend right, still held
    EXPECT_EQ(RepeatSlot, &Slots[3]);
    EXPECT_EQ(RepeatAction, ActExtendRight);
    RunHotkeyAction(0, 1);  // A comes up: the repeat stops although B is held
    EXPECT_FALSE(harness_->Form()->WindowTimer->Enabled());
}

bool Maximized(HWND window)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    return placement.showCmd == SW_SHOWMAXIMIZED;
}

// Nothing may keep a window moving that the user cannot stop: a repeat ends
// with its slot's key-up even once the slot is disabled, when the slot is
// disarmed, and at the first tick that finds the slot holding another kind
// of action.
TEST_F(HotkeyEventsTest, ARepeatEndsWhenItsSlotIsDisarmedChangedOrItsOwnKeyComesUp)
{
    const struct {
        const char* name;
        unsigned slot;
        std::function<void()> end;
    } cases[] = {
        {"the slot disarmed", 0, [] { UnregisterNormalHotkey(0); }},
        {"a resize edited to Maximize", 3, [] { Slots[3].Action = ActMaximize; }},
        {"a move edited to Minimize", 0, [] { Slots[0].Action = ActMinimize; }},
        {"its key source ended", 0, [] { KeySourceBlock::Open(KeySourceBlockName.Get()).NameKeySource(EndedProcessId()); }},
        {"its key-up after it was disabled", 0, [this] {
             Slots[0].Enabled = 0;
             harness_->Form()->WindowTimer->SetEnabled(false);  // only the key-up may end it
             Event(0, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(MoveSlots);
        Event(c.slot, 0);
        ASSERT_NE(RepeatSlot, nullptr);
        c.end();
        PumpUntil([] { return RepeatSlot == nullptr; }, 5000);
        EXPECT_EQ(RepeatSlot, nullptr);
        EXPECT_FALSE(harness_->Form()->WindowTimer->Enabled());
        const LONG stopped = NormalLeft(window_);
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(NormalLeft(window_), stopped);
        EXPECT_FALSE(Maximized(window_));
        EXPECT_FALSE(IsIconic(window_));
        harness_.reset();
    }
}

// Runs the key source tool as a second process and waits for it.
void PostFromAnotherProcess(const std::string& arguments)
{
    std::string tool = ReleaseHotkeyExe();
    tool = tool.substr(0, tool.rfind('\\'));
    tool = tool.substr(0, tool.rfind('\\')) + "\\test-programs\\keysource.exe";
    std::string commandLine = "\"" + tool + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << tool;
    WaitForSingleObject(process.hProcess, 20000);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << arguments;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST_F(HotkeyEventsTest, EventsPostedByAnotherProcessReachTheDispatcher)
{
    Build([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrl, 30, ActMoveRight, Step, 1);
        t.Header.NormalCount = 1;
    });
    // After the load the slot is packed to index 0; put it where the events name it.
    Slots[5] = Slots[0];
    Slots[0] = HotkeySlot{};
    harness_->Form()->WindowTimer->OnTimer = nullptr;  // one step per key-down, no repeats
    const struct {
        const char* arguments;
        int steps;
    } cases[] = {
        {"raw 1024 256 261", 1},   // wParam's low byte 0: key down; lParam's low byte: slot 5
        {"raw 1025 1 5", 1},       // WM_USER+1 alike: key up, no step
        {"raw 1025 0 5", 2},
        {"raw 1024 1 5", 2},
        {"raw 1024 0 100", 2},     // outside the table: nothing
        {"raw 1024 0 255", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        PostFromAnotherProcess(c.arguments);
        PumpUntil([&] { return StepsMovedRight() >= c.steps; }, 3000);
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(StepsMovedRight(), c.steps);
    }
}

TEST_F(HotkeyEventsTest, ASessionKeyAsksOncePerPressAndNeverOverAnOpenQuestion)
{
    Build([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 38, ActLogOff, 0, 1);
        PutSlot(t, 1, ModCtrlAlt, 19, ActReboot, 0, 1);
        t.Header.NormalCount = 2;
    });
    int questions = 0;
    std::vector<UINT> ended;
    int privilegeCalls = 0;
    Session.EndSession.Replace([&](UINT flags) {
        ended.push_back(flags);
        return TRUE;
    });
    Session.EnableShutdownPrivilege.Replace([&] { ++privilegeCalls; });
    auto shown = MessageForm->OnShow;
    MessageForm->OnShow = [&, shown](TObject* sender) {
        ++questions;
        shown(sender);
    };
    HWND dialog = MessageForm->Handle();
    auto answerWhenShown = [&](WORD key, std::function<void()> whileOpen) {
        return std::thread([=] {
            WaitUntil([&] { return IsWindowVisible(dialog) != 0; });
            if (whileOpen)
                whileOpen();
            PostMessageA(dialog, WM_KEYDOWN, key, 0);
        });
    };

    // A press: key-down asks, the key-up and another session key arrive
    // while the question is open; then Right and Enter answer Cancel.
    std::thread player = answerWhenShown(VK_RIGHT, [&] {
        PostMessageA(window_, WM_USER, 1, 0);
        PostMessageA(window_, WM_USER, 0, 1);
        Sleep(200);
    });
    std::thread enter([&] {
        player.join();
        Sleep(50);
        PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
    });
    RunHotkeyAction(0, 0);
    enter.join();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(MessageForm->MessageText, "Are you sure you want to Log off?");
    EXPECT_TRUE(ended.empty()) << "Cancel does nothing";

    // A key-up that comes after the answer asks nothing more; should it ask,
    // Cancel answers so the test goes on.
    std::atomic<bool> released{false};
    std::thread canceller([&] {
        while (!released) {
            if (IsWindowVisible(dialog)) {
                PostMessageA(dialog, WM_KEYDOWN, VK_RIGHT, 0);
                PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
                WaitUntil([&] { return IsWindowVisible(dialog) == 0; });
            }
            Sleep(10);
        }
    });
    RunHotkeyAction(0, 1);
    released = true;
    canceller.join();
    EXPECT_EQ(questions, 1) << "the key-up asked again";

    // OK on a system that is not of the NT platform: no privilege work.
    IsNtPlatform = 0;
    std::thread ok = answerWhenShown(VK_RETURN, nullptr);
    RunHotkeyAction(1, 0);
    ok.join();
    EXPECT_EQ(ended, std::vector<UINT>{EWX_REBOOT});
    EXPECT_EQ(privilegeCalls, 0);
    IsNtPlatform = 1;
    std::thread okNt = answerWhenShown(VK_RETURN, nullptr);
    RunHotkeyAction(1, 0);
    okNt.join();
    EXPECT_EQ(privilegeCalls, 1);
}

}  // namespace
