#include "decoder/MarkLength.h"

#include <algorithm>

namespace tempul {

namespace {

// The border between a 0 and a 1, and how far from it a length is sure: real
// receivers give 0 marks of 70 to 130 ms and 1 marks of 170 to 230 ms.
constexpr double kBorderMs = 150;
constexpr double kSureMs = 25;
// Beyond this a mark is more and more likely to be a 1 lengthened by
// interference, or interference alone.
constexpr double kLongMs = 250;
constexpr double kFadeMs = 100;
// Below this a short 0 shades into a spike.
constexpr double kShortMs = 70;

}  // namespace

float MarkValue(MonoNs length) {
  const double ms = static_cast<double>(length) / static_cast<double>(kNsPerMs);
  double v = std::clamp((ms - kBorderMs) / kSureMs, -1.0, 1.0);
  if (ms > kLongMs) v *= std::max(0.0, 1 - (ms - kLongMs) / kFadeMs);
  const double shortest = static_cast<double>(kShortestMark) / static_cast<double>(kNsPerMs);
  if (ms < kShortMs) v *= std::clamp((ms - shortest) / (kShortMs - shortest), 0.0, 1.0);
  return static_cast<float>(v);
}

}  // namespace tempul
