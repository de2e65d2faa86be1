#include "UGClock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1000000000;

// CLOCK_MONOTONIC itself rather than steady_clock, so that the counter and the deadlines of
// SleepUntil are certainly on the same clock.
std::int64_t SteadyNanoseconds() {
    timespec Now{};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    return std::int64_t(Now.tv_sec) * NanosecondsPerSecond + Now.tv_nsec;
}

TGSystemClock SystemClock;
IGClock* CurrentClock = &SystemClock;

} // namespace

bool TGSystemClock::QueryCounter(std::int64_t& Value) {
    Value = SteadyNanoseconds();
    return true;
}

std::int64_t TGSystemClock::GetMilliseconds() {
    return SteadyNanoseconds() / 1000000;
}

void TGSystemClock::Sleep(int Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void TGSystemClock::SleepUntil(std::int64_t Deadline) {
    if (Deadline <= 0) return;
    timespec At{};
    At.tv_sec = time_t(Deadline / NanosecondsPerSecond);
    At.tv_nsec = long(Deadline % NanosecondsPerSecond);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &At, nullptr) == EINTR) {
    }
}

void TGSystemClock::SpinPause() {
    // The pause hint lets a sibling hyper-thread run and saves power while spinning; 96 of them
    // take a few microseconds, short against the fraction of a millisecond that is spun.
    for (int I = 0; I < 96; ++I) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
    }
}

bool TGFakeClock::QueryCounter(std::int64_t& Value) {
    if (FCounterBroken) return false;
    Value = FMicroseconds;
    return true;
}

void TGFakeClock::Sleep(int Milliseconds) {
    ++FSleepCount;
    FLastSleep = Milliseconds;
    FMicroseconds += std::int64_t(Milliseconds) * 1000;
}

void TGFakeClock::SleepUntil(std::int64_t Deadline) {
    ++FSleepUntilCount;
    FLastDeadline = Deadline;
    if (Deadline > FMicroseconds) FMicroseconds = Deadline;
}

IGClock& GetClock() {
    return *CurrentClock;
}

IGClock* SetClock(IGClock* Clock) {
    IGClock* Previous = CurrentClock;
    CurrentClock = Clock ? Clock : &SystemClock;
    return Previous;
}
