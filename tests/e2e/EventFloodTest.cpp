// A flood of slot events from another process: the program keeps running,
// its table keeps the rules and its memory stays where it was.
#include "table/TableCodec.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Every action that neither starts a process nor ends the session, on
// normal and Fn slots, some disabled.
std::vector<uint8_t> EveryQuietAction()
{
    return TableFileBytes([](HotkeyTable& t) {
        for (int action = ActNone; action <= ActRestore; ++action)
            PutSlot(t, action, ModCtrlAlt, uint8_t(16 + action), uint8_t(action),
                    IsStepAction(unsigned(action)) ? 1 + action : 0, action % 5 == 4 ? 0 : 1);
        t.Header.NormalCount = ActRestore + 1;
        const uint8_t fnActions[] = {ActMoveUp, ActMaximize, ActShowNormal, ActShrinkDown, ActMinimize};
        for (int k = 0; k < FnSlotCount; ++k)
            PutSlot(t, FirstFnSlot + k, FnModifier, uint8_t(2 + k), fnActions[k],
                    IsStepAction(fnActions[k]) ? 7 : 0, 1);
    });
}

// Posts one event, waiting while the window's queue is full.
bool PostPaced(HWND window, WPARAM released, LPARAM slot)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (PostMessageA(window, WM_USER, released, slot))
            return true;
        Sleep(1);
    }
    return false;
}

void Flood(HWND window, int count, std::mt19937& random)
{
    std::uniform_int_distribution<int> slot(0, 255), flag(0, 1);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(PostPaced(window, WPARAM(flag(random)), LPARAM(slot(random)))) << "event " << i;
}

// Waits until the program has worked through what was posted: a sent
// message is answered only once the window's thread is back in its loop,
// and a last key-up stops any repeat.
void Settle(HWND window)
{
    for (int slot = 0; slot < 100; ++slot)
        PostPaced(window, 1, slot);
    for (int round = 0; round < 50; ++round) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        Sleep(20);
    }
}

TEST(EventFloodTest, HundredThousandEventsLeaveTheProgramWholeAndItsMemoryFlat)
{
    ProgramRun run(EveryQuietAction());
    ASSERT_TRUE(run.Start());
    std::mt19937 random(20261215);
    Flood(run.MainWindow(), 2000, random);  // warm-up: the first moves and paints settle the heap
    Settle(run.MainWindow());
    const SIZE_T before = run.WorkingSet();
    Flood(run.MainWindow(), 100000, random);
    Settle(run.MainWindow());
    ASSERT_TRUE(run.Running());
    const SIZE_T after = run.WorkingSet();
    std::printf("working set before the flood %zu KB, after %zu KB\n", size_t(before / 1024), size_t(after / 1024));
    EXPECT_LE(double(after), double(before) * 1.10) << before << " -> " << after;
    EXPECT_GE(double(after), double(before) * 0.90) << before << " -> " << after;
    ASSERT_TRUE(run.Close());
    const std::vector<uint8_t> saved = ReadWholeFile(run.Folder() + "Hotkey.tbl");
    auto table = std::make_unique<HotkeyTable>();
    EXPECT_EQ(DecodeHotkeyTable(saved.data(), saved.size(), *table), TableLoadOutcome::Clean);
    EXPECT_TRUE(ObeysTableRules(*table));
    EXPECT_EQ(table->Header.NormalCount, uint32_t(ActRestore + 1));
}

}  // namespace
