// What the length of a second mark says about its bit: a soft value from
// -1 (surely a 0, about 100 ms) to +1 (surely a 1, about 200 ms), near 0 in
// between, where the length tells little.
#pragma once

#include "time/Nanoseconds.h"

namespace tempul {

// Pulses shorter than this are spikes, longer ones interference; neither is
// a second mark.
inline constexpr MonoNs kShortestMark = 50 * kNsPerMs;
inline constexpr MonoNs kLongestMark = 350 * kNsPerMs;

inline bool MarkLength(MonoNs length) { return length >= kShortestMark && length <= kLongestMark; }

// The soft value of a mark of that length (kShortestMark to kLongestMark).
float MarkValue(MonoNs length);

}  // namespace tempul
