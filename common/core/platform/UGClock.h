#pragma once
// The clocks the engine reads. Everything that measures or waits for time takes an IGClock, so
// that tests drive frame pacing, the start-up log's delay and the random seed from a clock they
// step by hand instead of sleeping.

#include <cstdint>

class IGClock {
public:
    virtual ~IGClock() = default;
    // The high-resolution counter in ticks of GetCounterFrequency; monotonic. False when the
    // counter cannot be read, in which case callers fall back to GetMilliseconds.
    virtual bool QueryCounter(std::int64_t& Value) = 0;
    // Counter ticks per second; 0 when there is no high-resolution counter.
    virtual std::int64_t GetCounterFrequency() = 0;
    // A monotonic millisecond time (a multimedia-style timer); also the tick count
    // that seeds the random generator.
    virtual std::int64_t GetMilliseconds() = 0;
    // Gives up the processor for about Milliseconds.
    virtual void Sleep(int Milliseconds) = 0;
    // Gives up the processor until the counter (QueryCounter) reaches Deadline; returns at once
    // when it has. The wake-up is late by the scheduler's latency only (well under a millisecond
    // on Linux), never early, so a frame timer can sleep to just before a frame is due.
    virtual void SleepUntil(std::int64_t Deadline) = 0;
    // A short busy-wait step between counter reads: a few processor pause hints.
    virtual void SpinPause() = 0;
};

// The real clock: std::chrono::steady_clock in nanoseconds.
class TGSystemClock : public IGClock {
public:
    bool QueryCounter(std::int64_t& Value) override;
    std::int64_t GetCounterFrequency() override { return 1000000000; }
    std::int64_t GetMilliseconds() override;
    void Sleep(int Milliseconds) override;
    // clock_nanosleep on CLOCK_MONOTONIC to the absolute deadline: no drift from the time spent
    // computing it, and interrupted sleeps resume towards the same deadline.
    void SleepUntil(std::int64_t Deadline) override;
    void SpinPause() override;
};

// A clock that moves only when told: Sleep, SleepUntil and SpinPause advance it by the time they
// stand for, so a loop that waits on it ends without real waiting. Counter ticks are
// microseconds.
class TGFakeClock : public IGClock {
public:
    bool QueryCounter(std::int64_t& Value) override;
    std::int64_t GetCounterFrequency() override { return 1000000; }
    std::int64_t GetMilliseconds() override { return FMicroseconds / 1000; }
    void Sleep(int Milliseconds) override;
    void SleepUntil(std::int64_t Deadline) override;
    void SpinPause() override {
        ++FSpinCount;
        FMicroseconds += FSpinStep;
    }

    void Advance(std::int64_t Microseconds) { FMicroseconds += Microseconds; }
    void AdvanceMs(std::int64_t Milliseconds) { FMicroseconds += Milliseconds * 1000; }
    std::int64_t GetMicroseconds() const { return FMicroseconds; }
    // Makes QueryCounter fail from now on, as a broken high-resolution counter would.
    void SetCounterBroken(bool Value) { FCounterBroken = Value; }
    // What each SpinPause costs, in microseconds (1 by default).
    void SetSpinStep(std::int64_t Microseconds) { FSpinStep = Microseconds; }
    // The sleeps asked for, in order, so that tests can check how a wait was made.
    int GetSleepCount() const { return FSleepCount; }
    int GetLastSleep() const { return FLastSleep; }
    // SleepUntil calls and the deadline of the last one (counter ticks).
    int GetSleepUntilCount() const { return FSleepUntilCount; }
    std::int64_t GetLastDeadline() const { return FLastDeadline; }
    int GetSpinCount() const { return FSpinCount; }

private:
    std::int64_t FMicroseconds = 1000000; // not 0, so that "never" and "at start" differ
    std::int64_t FSpinStep = 1;
    bool FCounterBroken = false;
    int FSleepCount = 0;
    int FLastSleep = 0;
    int FSleepUntilCount = 0;
    std::int64_t FLastDeadline = 0;
    int FSpinCount = 0;
};

// The process's clock: the system clock unless a test installed another. Never null.
IGClock& GetClock();
// Installs Clock as the process's clock (null restores the system clock); answers the previous
// one so that tests can put it back.
IGClock* SetClock(IGClock* Clock);
