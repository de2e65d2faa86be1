#include "UGRandom.h"

std::atomic<std::uint32_t> RandSeed{0};

namespace {

// One step of the generator. Atomic so that a stray draw from another thread cannot tear the
// state; replays stay exact as long as draws happen in the same order.
std::uint32_t NextSeed() {
    std::uint32_t Old = RandSeed.load(std::memory_order_relaxed);
    std::uint32_t New;
    do {
        New = Old * 134775813u + 1u;
    } while (!RandSeed.compare_exchange_weak(Old, New, std::memory_order_relaxed));
    return New;
}

} // namespace

std::int32_t Random(std::int32_t Range) {
    const std::uint32_t Seed = NextSeed();
    if (Range <= 0) return 0;
    return static_cast<std::int32_t>((std::uint64_t(Seed) * std::uint64_t(Range)) >> 32);
}

double RandomFloat() {
    return NextSeed() * (1.0 / 4294967296.0);
}

double RandomInRange(double Low, double High) {
    return Low + RandomFloat() * (High - Low);
}

bool RandomBoolean() {
    return Random(2) == 1;
}
