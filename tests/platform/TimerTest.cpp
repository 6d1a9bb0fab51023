// The timer: ticks while enabled, stops at once when disabled, keeps its
// rhythm when enabled again, and survives a failing handler.
#include "platform/Exception.h"
#include "platform/TTimer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TimerTest, TicksWhileEnabledAndStopsAtOnceWhenDisabled)
{
    TTimer timer(nullptr);
    int ticks = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* from) {
        ++ticks;
        sender = from;
    };
    timer.Interval = 10;
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5000)) << ticks;
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    const int ticksWhenStopped = ticks;
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ticks, ticksWhenStopped);

    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks > ticksWhenStopped; }, 5000)) << "enabled again";
}

TEST(TimerTest, EnablingAnEnabledTimerKeepsItsRhythm)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(150);
    // Enabled again every few milliseconds: a timer that started afresh
    // each time would never reach its first tick.
    EXPECT_TRUE(PumpUntil(
        [&] {
            timer.SetEnabled(true);
            return ticks > 0;
        },
        5000));
}

TEST(TimerTest, AFailingHandlerDoesNotStopTheTicks)
{
    TTimer timer(nullptr);  // no application here: the error is dropped, not shown
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw Exception("handler failed");
    };
    timer.Interval = 10;
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5000)) << ticks;
}

TEST(TimerTest, AHandlerThrowingSomethingOtherThanAnExceptionDoesNotStopTheTicks)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw 42;
    };
    timer.Interval = 10;
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5000)) << ticks;
}

TEST(TimerTest, FreedTimerTicksNoMore)
{
    int ticks = 0;
    auto* timer = new TTimer(nullptr);
    timer->OnTimer = [&](TObject* sender) {
        ++ticks;
        static_cast<TTimer*>(sender)->Free();  // from its own handler, as a one-shot does
    };
    timer->Interval = 10;
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }, 5000));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ticks, 1);
}
