#include "decoder/LevelFrame.h"

#include <algorithm>
#include <cstddef>

namespace tempul {

namespace {

// A place's evidence fades to this part each minute: about the last seven
// minutes count once the start is found, so that it moves soon when it must
// (a leap second nobody could tell); about the last twenty before, so that
// a weak signal's minute is found at all.
constexpr float kFade = 0.85f;
constexpr float kSearchFade = 0.95f;
// The start must make its framing places more likely framing than not, and
// lead every other start by this many nats; a start in use is left only
// for one that leads it so.
constexpr float kLeast = 1.0f;
constexpr float kLead = 10.0f;

std::array<bool, 60> GapAt59() {
  std::array<bool, 60> f{};
  f[59] = true;
  return f;
}

}  // namespace

LevelFrame::LevelFrame() : LevelFrame(GapAt59()) {}

LevelFrame::LevelFrame(const std::array<bool, 60>& framing) {
  for (int p = 0; p < 60; ++p)
    if (framing[static_cast<size_t>(p)]) framing_[static_cast<size_t>(framing_count_++)] = p;
}

void LevelFrame::Reset() {
  score_.fill(0);
  base_ = 0;
  found_ = false;
  first_ = 0;
}

int LevelFrame::Place(int64_t k) const {
  const int64_t p = (k - base_) % 60;
  return static_cast<int>(p < 0 ? p + 60 : p);
}

float LevelFrame::ScoreOf(int first) const {
  float sum = 0;
  for (int i = 0; i < framing_count_; ++i)
    sum += score_[static_cast<size_t>((first + framing_[static_cast<size_t>(i)]) % 60)];
  return sum;
}

int64_t LevelFrame::LastFirst(int64_t k) const { return k - ((Place(k) - first_ + 60) % 60); }

float LevelFrame::Lead() const {
  float second = -1e30f;
  for (int p = 0; p < 60; ++p)
    if (p != first_) second = std::max(second, ScoreOf(p));
  return ScoreOf(first_) - second;
}

bool LevelFrame::Observe(int64_t k, float llr) {
  const size_t place = static_cast<size_t>(Place(k));
  score_[place] = score_[place] * (found_ ? kFade : kSearchFade) + llr;
  std::array<float, 60> by_first{};
  int best = 0;
  for (int p = 0; p < 60; ++p) {
    by_first[static_cast<size_t>(p)] = ScoreOf(p);
    if (by_first[static_cast<size_t>(p)] > by_first[static_cast<size_t>(best)]) best = p;
  }
  if (found_ && best == first_) return false;
  float second = -1e30f;
  for (int p = 0; p < 60; ++p)
    if (p != best && by_first[static_cast<size_t>(p)] > second) second = by_first[static_cast<size_t>(p)];
  const float b = by_first[static_cast<size_t>(best)];
  if (b < kLeast * static_cast<float>(framing_count_) || b - second < kLead) return false;
  found_ = true;
  first_ = best;
  return true;
}

}  // namespace tempul
