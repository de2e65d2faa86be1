#pragma once
// The process's one random generator. Its entire state is RandSeed, so that an input recording
// that stores and restores the seed replays every random choice exactly:
//   seed := seed * 134775813 + 1 (mod 2^32); a draw below N is (seed * N) >> 32.
// Every random choice of the engine and the game draws from here.

#include <atomic>
#include <cstdint>

extern std::atomic<std::uint32_t> RandSeed;

// Advances the seed and answers a number in [0, Range); 0 when Range is not positive.
std::int32_t Random(std::int32_t Range);
// Advances the seed and answers a real in [0, 1).
double RandomFloat();
// Low + r * (High - Low) with r uniform in [0, 1).
double RandomInRange(double Low, double High);
// True or false with equal odds.
bool RandomBoolean();
