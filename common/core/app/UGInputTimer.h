#pragma once
// Frame pacing: decides when the next frame is due (90 per second by default) and keeps the
// game's tick count, which is measured time, never assumed time, so no drift accumulates.

#include "UGClock.h"

#include <cstdint>

// Below this many seconds before a frame is due, sleeping would risk oversleeping the frame:
// the rest is spun on the counter. A sleep to an absolute deadline wakes within a fraction of a
// millisecond, so only that much is left to spin.
inline constexpr double SleepGain = 0.0002;

class TGInputTimer {
public:
    // Clock null: the process's clock (GetClock) at each use. The first frame counts from now.
    explicit TGInputTimer(IGClock* Clock = nullptr);

    // Answers whether a frame is due. While more than SleepGain remains it sleeps and answers
    // false, so the caller can handle the events that came meanwhile: on the counter in one
    // sleep until SleepGain before the frame boundary; minimised 20 ms, and 1 ms on the
    // millisecond clock. Otherwise it spins to the exact frame boundary (not when minimised),
    // advances the tick count by the measured time since the previous frame and answers true.
    bool Wait(bool Minimized = false);
    // Restarts the measurement from now, so that time spent without frames (before
    // activation) is not counted; the tick count keeps its value.
    void Reset();

    // Milliseconds of measured frame time since creation.
    std::int64_t GetTickCount() const { return FTickCount; }
    int GetWantedFPS() const { return FWantedFPS; }
    void SetWantedFPS(int Value) { FWantedFPS = Value > 0 ? Value : 1; }
    // Whether the high-resolution counter is in use; a failed read switches to the millisecond
    // clock for good.
    bool GetUsePC() const { return FUsePC; }

private:
    IGClock& Clock() const { return FClock ? *FClock : GetClock(); }
    // The clock's value and its frequency; switches to milliseconds when the counter fails.
    std::int64_t ReadClock(std::int64_t& Frequency);

    IGClock* FClock;
    double FAccumulator = 0;
    std::int64_t FTickCount = 0;
    std::int64_t FLastTick = 0;
    int FWantedFPS = 90;
    bool FUsePC = true;
};
