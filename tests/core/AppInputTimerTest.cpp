// Frame pacing on a fake clock: sleeping while more than 2.2 ms remain, spinning to the frame
// boundary, and measured (not assumed) game time.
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

TEST(InputTimerTest, SleepsWhileMoreThanSleepGainRemainsThenSpinsToTheBoundary) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    const std::int64_t Start = Clock.GetMicroseconds();
    // 1 ms sleeps while more than 2.2 ms remain: at 11.1, 10.1, ... 3.1 ms; then the spin.
    EXPECT_EQ(WaitForFrame(Timer), 10);
    EXPECT_EQ(Clock.GetSleepCount(), 9);
    EXPECT_EQ(Clock.GetLastSleep(), 1);
    // The spin ends exactly on the frame boundary: 1/90 s, rounded to the counter.
    EXPECT_EQ(Clock.GetMicroseconds() - Start, 11111);
    EXPECT_EQ(Timer.GetTickCount(), 11);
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
    // The frame in progress restarts in milliseconds; no spinning without the counter.
    const int Calls = WaitForFrame(Timer);
    EXPECT_FALSE(Timer.GetUsePC());
    EXPECT_GE(Calls, 9);
    EXPECT_EQ(Timer.GetTickCount(), 11 + 9);
    Clock.SetCounterBroken(false);
    WaitForFrame(Timer);
    EXPECT_FALSE(Timer.GetUsePC());
    EXPECT_EQ(Timer.GetTickCount(), 11 + 9 + 9);
}

TEST(InputTimerTest, TheWantedRateSetsTheFrameLength) {
    TGFakeClock Clock;
    TGInputTimer Timer(&Clock);
    Timer.SetWantedFPS(30);
    WaitForFrame(Timer);
    EXPECT_EQ(Timer.GetTickCount(), 33);
}

} // namespace
