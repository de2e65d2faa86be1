#include "UGInputTimer.h"

#include "UGNumbers.h"

TGInputTimer::TGInputTimer(IGClock* Clock) : FClock(Clock) {
    // Counting from now rather than from the clock's origin keeps the tick count small: a
    // recording stores it as a 32-bit number.
    Reset();
}

std::int64_t TGInputTimer::ReadClock(std::int64_t& Frequency) {
    if (FUsePC) {
        std::int64_t Now = 0;
        if (Clock().QueryCounter(Now) && Clock().GetCounterFrequency() > 0) {
            Frequency = Clock().GetCounterFrequency();
            return Now;
        }
        // The previous frame was measured in counter ticks: restart the measurement in
        // milliseconds instead of comparing the two.
        FUsePC = false;
        FLastTick = Clock().GetMilliseconds();
    }
    Frequency = 1000;
    return Clock().GetMilliseconds();
}

void TGInputTimer::Reset() {
    std::int64_t Frequency = 0;
    FLastTick = ReadClock(Frequency);
}

bool TGInputTimer::Wait(bool Minimized) {
    std::int64_t Frequency = 0;
    std::int64_t Now = ReadClock(Frequency);
    const std::int64_t Target = FLastTick + Round(double(Frequency) / FWantedFPS);
    if (FUsePC && !Minimized) {
        // Compared in counter ticks, not seconds: a clock that wakes exactly at the deadline
        // must not find a rounding error's worth of time left and sleep again.
        const std::int64_t WakeAt = Target - Round(double(Frequency) * SleepGain);
        if (Now < WakeAt) {
            Clock().SleepUntil(WakeAt);
            return false;
        }
        while (Now < Target) {
            Clock().SpinPause();
            std::int64_t Frequency2 = 0;
            Now = ReadClock(Frequency2);
            if (!FUsePC) break; // the counter failed while spinning; take this frame now
        }
        if (!FUsePC) {
            Now = FLastTick;
            Frequency = 1000;
        }
    } else {
        const double Remaining = 1.0 / FWantedFPS - double(Now - FLastTick) / double(Frequency);
        if (Remaining > SleepGain) {
            Clock().Sleep(Minimized ? 20 : 1);
            return false;
        }
    }
    FAccumulator += double(Now - FLastTick) / double(Frequency);
    FTickCount = Round(FAccumulator * 1000);
    FLastTick = Now;
    return true;
}
