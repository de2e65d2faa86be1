#include "UGClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

void TGSystemClock::SpinPause() {
    // The pause hint lets a sibling hyper-thread run and saves power while spinning; 96 of them
    // take a few microseconds, short against the 2.2 ms that the spin covers at most.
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

IGClock& GetClock() {
    return *CurrentClock;
}

IGClock* SetClock(IGClock* Clock) {
    IGClock* Previous = CurrentClock;
    CurrentClock = Clock ? Clock : &SystemClock;
    return Previous;
}
