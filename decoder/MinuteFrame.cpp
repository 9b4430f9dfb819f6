#include "decoder/MinuteFrame.h"

namespace tempul {

namespace {

// A place's score fades to this part each minute, so that two gaps in a row
// count 1.7, three 2.2.
constexpr float kFade = 0.7f;
// The gap must have been seen in two minutes in a row and lead every other
// place by nearly one fresh gap.
constexpr float kFound = 1.6f;
constexpr float kLead = 0.9f;

}  // namespace

void MinuteFrame::Reset() { *this = MinuteFrame{}; }

int MinuteFrame::Place(int64_t k) const {
  const int64_t p = (k - base_) % 60;
  return static_cast<int>(p < 0 ? p + 60 : p);
}

int64_t MinuteFrame::LastGap(int64_t k) const { return k - ((Place(k) - gap_ + 60) % 60); }

bool MinuteFrame::Observe(int64_t k, bool missing) {
  const int place = Place(k);
  score_[place] = score_[place] * kFade + (missing ? 1.0f : 0.0f);

  int best = 0;
  for (int p = 1; p < 60; ++p)
    if (score_[p] > score_[best]) best = p;
  float second = 0;
  for (int p = 0; p < 60; ++p)
    if (p != best && score_[p] > second) second = score_[p];
  if (found_ && best == gap_) return false;
  // A new place must lead the one in use (or every other, when there is
  // none yet) clearly.
  const float rival = found_ ? score_[gap_] : second;
  if (score_[best] < kFound || score_[best] - rival < kLead || score_[best] - second < kLead)
    return false;
  found_ = true;
  gap_ = best;
  return true;
}

}  // namespace tempul
