// Frame pacing on a fake clock: one sleep to just before the frame boundary, a short spin to it,
// and measured (not assumed) game time.
#include "UGInputTimer.h"

#include <gtest/gtest.h>

namespace {

// Calls Wait until a frame is due; answers how many calls it took.
int WaitForFrame(TGInputTimer& Timer, bool Minimized = false) {
    int Calls = 1;
    while (!Timer.Wait(Minimized))
        ++Calls;
    return Calls;
}

TEST(InputTimerTest, SleepsOnceToJustBeforeTheBoundaryThenSpinsTheRest) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    const std::int64_t Start = Clock.GetMicroseconds();
    for (int Frame = 1; Frame <= 3; ++Frame) {
        const std::int64_t FrameStart = Clock.GetMicroseconds();
        // One sleep to an absolute deadline 0.2 ms before the frame is due, then the frame.
        EXPECT_EQ(WaitForFrame(Timer), 2) << Frame;
        EXPECT_EQ(Clock.GetSleepUntilCount(), Frame);
        EXPECT_EQ(Clock.GetLastDeadline() - FrameStart, 11111 - 200) << Frame;
        // The spin covers only the last 0.2 ms (1 us per fake pause).
        EXPECT_EQ(Clock.GetSpinCount(), 200 * Frame);
    }
    EXPECT_EQ(Clock.GetSleepCount(), 0); // no loop of short sleeps
    // The spin ends exactly on the frame boundary: 1/90 s, rounded to the counter.
    EXPECT_EQ(Clock.GetMicroseconds() - Start, 3 * 11111);
    EXPECT_EQ(Timer.GetTickCount(), 33);
}

TEST(InputTimerTest, AFrameWithLessThanTheSleepGainLeftIsNotSleptFor) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    Clock.Advance(11111 - 150); // a long draw: 0.15 ms left
    EXPECT_TRUE(Timer.Wait());
    EXPECT_EQ(Clock.GetSleepUntilCount(), 0);
    EXPECT_EQ(Clock.GetSpinCount(), 150);
    EXPECT_EQ(Timer.GetTickCount(), 11);
}

TEST(InputTimerTest, TheSystemClockNeverWakesBeforeTheDeadline) {
    TGSystemClock Clock;
    for (int I = 0; I < 5; ++I) {
        std::int64_t Now = 0;
        ASSERT_TRUE(Clock.QueryCounter(Now));
        const std::int64_t Deadline = Now + 1000000; // 1 ms
        Clock.SleepUntil(Deadline);
        ASSERT_TRUE(Clock.QueryCounter(Now));
        EXPECT_GE(Now, Deadline);
    }
    // A deadline in the past returns at once rather than failing.
    Clock.SleepUntil(1);
}

TEST(InputTimerTest, TheTickCountIsMeasuredTimeWithoutDrift) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    std::vector<std::int64_t> Ticks;
    for (int I = 0; I < 9; ++I) {
        WaitForFrame(Timer);
        Ticks.push_back(Timer.GetTickCount());
    }
    // Frames of 11.111 ms; the rounded counts never drift from the real time.
    EXPECT_EQ(Ticks, (std::vector<std::int64_t>{11, 22, 33, 44, 56, 67, 78, 89, 100}));

    // A late frame (a long draw) is counted with its real length, at once and without spinning.
    Clock.AdvanceMs(40);
    const std::int64_t Before = Clock.GetMicroseconds();
    EXPECT_TRUE(Timer.Wait());
    EXPECT_EQ(Clock.GetMicroseconds(), Before);
    EXPECT_EQ(Timer.GetTickCount(), 140);
}

TEST(InputTimerTest, MinimisedItSleepsLongerAndDoesNotSpin) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    EXPECT_FALSE(Timer.Wait(true));
    EXPECT_EQ(Clock.GetLastSleep(), 20);
    const std::int64_t Before = Clock.GetMicroseconds();
    EXPECT_TRUE(Timer.Wait(true)); // 20 ms passed: due, taken as it is
    EXPECT_EQ(Clock.GetMicroseconds(), Before);
    EXPECT_EQ(Timer.GetTickCount(), 20);
}

TEST(InputTimerTest, ResetLeavesTimeWithoutFramesOut) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    WaitForFrame(Timer);
    Clock.AdvanceMs(5000); // inactive, no frames
    Timer.Reset();
    WaitForFrame(Timer);
    EXPECT_EQ(Timer.GetTickCount(), 22);
}

TEST(InputTimerTest, ABrokenCounterFallsBackToMillisecondsForGood) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    WaitForFrame(Timer);
    Clock.SetCounterBroken(true);
    // The frame in progress restarts in milliseconds: 1 ms sleeps until 11 ms (under 0.2 ms of
    // the frame left cannot be told apart on that clock), no spinning without the counter.
    const int Calls = WaitForFrame(Timer);
    EXPECT_FALSE(Timer.GetUsePC());
    EXPECT_EQ(Calls, 12);
    EXPECT_EQ(Clock.GetLastSleep(), 1);
    EXPECT_EQ(Timer.GetTickCount(), 11 + 11);
    Clock.SetCounterBroken(false);
    WaitForFrame(Timer);
    EXPECT_FALSE(Timer.GetUsePC());
    EXPECT_EQ(Timer.GetTickCount(), 11 + 11 + 11);
}

TEST(InputTimerTest, TheWantedRateSetsTheFrameLength) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    Timer.SetWantedFPS(30);
    WaitForFrame(Timer);
    EXPECT_EQ(Timer.GetTickCount(), 33);
}

} // namespace
