// Durations and monotonic instants in nanoseconds.
#pragma once

#include <cstdint>

namespace tempul {

// Nanoseconds of a monotonic clock; 0 is the start of the program.
using MonoNs = int64_t;

inline constexpr MonoNs kNsPerMs = 1'000'000;
inline constexpr MonoNs kNsPerSecond = 1'000'000'000;
inline constexpr MonoNs kNsPerMinute = 60 * kNsPerSecond;

}  // namespace tempul
