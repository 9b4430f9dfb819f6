#include "decoder/LevelPhase.h"

#include <algorithm>
#include <cmath>

namespace tempul {

namespace {

constexpr int kBins = SecondShape::kBins;
constexpr double kNominal = 1e9;
constexpr double kMostDrift = 1.5e-3;
// The fold that finds the phase forgets with a time constant of about half
// a minute: long enough to see the shape through a level wrong a third of
// the time, short enough that 1000 ppm moves the edge by less than a bin or
// three meanwhile.
constexpr double kFoldFade = 1.0 - 1.0 / 30;
// The average second of the reception view: the last ten minutes.
constexpr double kLongFade = 1.0 - 1.0 / 600;
// The fold must hold this many seconds before it is read, and its best
// place must lead every place farther than kFar bins off clearly: by kLead
// of mark level and by kZ times the places' own scatter.
constexpr double kLeastFold = 6;
constexpr int kFar = 12;
constexpr double kLead = 0.06;
constexpr double kZ = 7;
// A locked phase moves to another place only when the marks went there (the
// receiver's clock jumped): that place is farther than kShiftBins (the
// filter follows smaller errors itself), the place in use has kept less
// than kKeptShare of the best one's correlation, for kPersist seconds in a row.
constexpr int kShiftBins = 8;
constexpr double kKeptShare = 0.5;
constexpr int kPersist = 5;
// The filter forgets old edges slowly: about the last ten minutes count for
// the phase, the last hour for the length of the second (a PC's clock
// changes its rate slowly).
constexpr double kForget = 1.0 - 1.0 / 600;
constexpr double kForgetRate = 1.0 - 1.0 / 3600;
constexpr double kPriorPhase = 10e6;  // a bin or two, from the fold
constexpr double kPriorRate = 1.2e6;  // ns per second: 1200 ppm
constexpr double kLeastScatter = 0.3e6;
constexpr double kFirstScatter = 3e6;
constexpr double kClip = 3;
// The first lock takes again at most this many seconds from before it.
constexpr int kMostRewind = 75;
// A code whose symbols are long (WWVB's and JJY's up to 800 ms) folds into a
// broad correlation even when clean: its places far from the phase scatter
// by its own shape, not by noise. The lead asked for is then at most this
// share of the one a clean signal of the code gives.
constexpr double kCleanZShare = 0.6;

// The correlation of a fold with the shape at each place c: mark level in
// the always window against the never window, by sums over a prefix of the
// fold taken twice round; the best place, by how much it leads the places
// farther than kFar bins from it, and in how many of their scatters.
struct Correlation {
  int best = 0;
  double lead = 0;
  double z = 0;
  double at_zero = 0;
  double at_best = 0;
};

Correlation Correlate(const std::array<double, kBins>& fold, double weight, const SecondShape& shape) {
  std::array<double, 2 * kBins + 1> prefix{};
  for (int i = 0; i < 2 * kBins; ++i)
    prefix[static_cast<size_t>(i + 1)] = prefix[static_cast<size_t>(i)] + fold[static_cast<size_t>(i % kBins)];
  auto window = [&](int from, int count) {
    from %= kBins;
    return (prefix[static_cast<size_t>(from + count)] - prefix[static_cast<size_t>(from)]) / (count * weight);
  };
  const int on = shape.always_to - shape.always_from + 2;  // from the edge to the shortest pulse's end
  const int off_from = shape.never_from, off_count = shape.never_to - shape.never_from;
  std::array<double, kBins> c{};
  for (int p = 0; p < kBins; ++p) c[static_cast<size_t>(p)] = window(p, on) - window(p + off_from, off_count);
  Correlation r;
  for (int p = 1; p < kBins; ++p)
    if (c[static_cast<size_t>(p)] > c[static_cast<size_t>(r.best)]) r.best = p;
  double far_max = -1e9, sum = 0, sum2 = 0;
  int n = 0;
  for (int p = 0; p < kBins; ++p) {
    const int d = std::min((p - r.best + kBins) % kBins, (r.best - p + kBins) % kBins);
    if (d < kFar) continue;
    const double v = c[static_cast<size_t>(p)];
    far_max = std::max(far_max, v);
    sum += v;
    sum2 += v * v;
    ++n;
  }
  const double mean = sum / n;
  const double sd = std::max(std::sqrt(std::max(sum2 / n - mean * mean, 0.0)), 0.004);
  r.at_best = c[static_cast<size_t>(r.best)];
  r.at_zero = c[0];
  r.lead = r.at_best - far_max;
  r.z = (r.at_best - mean) / sd;
  return r;
}

// How clear the phase of a clean signal of the code is: its symbols' mean
// second, folded.
double CleanZ(const SecondShape& shape) {
  if (shape.symbol_count == 0) return 1e9;
  std::array<double, kBins> fold{};
  for (int s = 0; s < shape.symbol_count; ++s)
    for (int i = 0; i < kBins; ++i)
      fold[static_cast<size_t>(i)] += shape.share[static_cast<size_t>(s)] * shape.level[static_cast<size_t>(s)][static_cast<size_t>(i)];
  return Correlate(fold, 1.0, shape).z;
}

}  // namespace

LevelPhase::LevelPhase(const SecondShape& shape) : shape_(shape), least_z_(std::min(kZ, kCleanZShare * CleanZ(shape))) {
  p00_ = kPriorPhase * kPriorPhase;
  p11_ = kPriorRate * kPriorRate;
  scatter2_ = kFirstScatter * kFirstScatter;
}

void LevelPhase::Reset() { *this = LevelPhase(shape_); }

MonoNs LevelPhase::Predict(int64_t k) const {
  return origin_ + static_cast<MonoNs>(std::llround(phase_ + period_ * static_cast<double>(k - k_ref_)));
}

int64_t LevelPhase::SecondAt(MonoNs t) const {
  const double since = static_cast<double>(t - origin_) - phase_;
  return k_ref_ + static_cast<int64_t>(std::floor(since / period_));
}

double LevelPhase::PhaseErrorNs() const { return std::sqrt(std::max(p00_, 0.0)); }

MonoNs LevelPhase::BinEnd(int bin) const {
  return cur_.start + static_cast<MonoNs>(std::llround(period_ * (bin + 1) / kBins));
}

void LevelPhase::BeginSecond(int64_t k) {
  cur_.k = k;
  cur_.start = Predict(k);
  cur_.period_ns = period_;
  cur_.locked = locked_;
  ns_.fill(0);
  bin_ = 0;
  // A second that begins well after the level reached (the phase moved on):
  // the time between belongs to none.
  filler_end_ = cur_.start > pos_ ? cur_.start : 0;
}

void LevelPhase::Change(MonoNs t, bool active, LevelSecondSink& sink) {
  Advance(t, sink);
  level_ = active;
  if (locked_) return;  // kept only until the first lock
  Kept& slot = kept_[static_cast<size_t>(kept_next_)];
  if (kept_count_ == kKept) before_kept_ = slot.level;
  slot = {t, active};
  kept_next_ = (kept_next_ + 1) % kKept;
  kept_count_ = std::min(kept_count_ + 1, kKept);
}

void LevelPhase::Rewind(int64_t next, int shift, LevelSecondSink& sink) {
  MoveTo(next);
  phase_ += shift * period_ / kBins;
  const MonoNs present = Predict(next);
  const int oldest = (kept_next_ - kept_count_ + kKept) % kKept;
  const MonoNs from_kept = kept_count_ > 0 ? kept_[static_cast<size_t>(oldest)].t : pos_;
  const double back = std::floor(static_cast<double>(present - from_kept) / period_);
  const int n = static_cast<int>(std::clamp(back, 0.0, static_cast<double>(kMostRewind)));
  // Second `next` begins n seconds before the present one.
  phase_ -= n * period_;
  const MonoNs until = pos_;
  const bool level_now = level_;
  fold_.fill(0);
  long_.fill(0);
  fold_weight_ = long_weight_ = 0;
  prev_tail_ns_ = 0;
  const MonoNs from = Predict(next);
  bool level = before_kept_;
  int i = 0;
  for (; i < kept_count_; ++i) {
    const Kept& c = kept_[static_cast<size_t>((oldest + i) % kKept)];
    if (c.t > from) break;
    level = c.level;
  }
  pos_ = from;
  level_ = level;
  BeginSecond(next);
  for (; i < kept_count_; ++i) {
    const Kept& c = kept_[static_cast<size_t>((oldest + i) % kKept)];
    if (c.t > until) break;
    Fill(c.t, sink);
    level_ = c.level;
  }
  Fill(until, sink);
  level_ = level_now;
  kept_count_ = 0;
}

void LevelPhase::Advance(MonoNs t, LevelSecondSink& sink) {
  if (!started_) {
    started_ = true;
    pos_ = t;
    origin_ = t;
    k_ref_ = 0;
    phase_ = 0;
    BeginSecond(0);
    return;
  }
  if (t > pos_) Fill(t, sink);
}

void LevelPhase::Fill(MonoNs until, LevelSecondSink& sink) {
  while (pos_ < until) {
    if (filler_end_ > pos_) {
      pos_ = std::min(until, filler_end_);
      continue;
    }
    const MonoNs end = BinEnd(bin_);
    const MonoNs to = std::min(until, end);
    if (to > pos_ && level_) ns_[static_cast<size_t>(bin_)] += static_cast<double>(to - pos_);
    pos_ = std::max(pos_, to);
    if (pos_ >= end) {
      if (++bin_ == kBins) FinishSecond(sink);
    }
  }
}

void LevelPhase::FinishSecond(LevelSecondSink& sink) {
  const double bin_ns = period_ / kBins;
  for (int i = 0; i < kBins; ++i)
    cur_.active[static_cast<size_t>(i)] =
        static_cast<float>(std::clamp(ns_[static_cast<size_t>(i)] / bin_ns, 0.0, 1.0));
  const int h = shape_.edge_half_bins;
  double head = 0, tail = 0;
  for (int i = 0; i < h; ++i) {
    head += ns_[static_cast<size_t>(i)];
    tail += ns_[static_cast<size_t>(kBins - 1 - i)];
  }
  cur_.edge_active_ns = prev_tail_ns_ + head;
  cur_.edge_half_ns = h * bin_ns;
  prev_tail_ns_ = tail;
  Fold(cur_);
  sink.OnSecond(cur_);
  const int64_t next = cur_.k + 1;
  if (rewind_) {
    rewind_ = false;
    const int shift = pending_shift_;
    pending_shift_ = 0;
    Rewind(next, shift, sink);
    return;
  }
  if (pending_shift_ != 0) {
    // The fold found the phase elsewhere: move it on by that much.
    MoveTo(next);
    phase_ += pending_shift_ * period_ / kBins;
    std::rotate(fold_.begin(), fold_.begin() + pending_shift_, fold_.end());
    std::rotate(long_.begin(), long_.begin() + pending_shift_, long_.end());
    pending_shift_ = 0;
    prev_tail_ns_ = 0;
    p00_ = kPriorPhase * kPriorPhase;
    p01_ = 0;
    p11_ = std::max(p11_, kPriorRate * kPriorRate / 4);
    scatter2_ = kFirstScatter * kFirstScatter;
  }
  BeginSecond(next);
}

void LevelPhase::Fold(const LevelSecond& s) {
  for (int i = 0; i < kBins; ++i) {
    const double a = s.active[static_cast<size_t>(i)];
    fold_[static_cast<size_t>(i)] = fold_[static_cast<size_t>(i)] * kFoldFade + a;
    long_[static_cast<size_t>(i)] = long_[static_cast<size_t>(i)] * kLongFade + a;
  }
  fold_weight_ = fold_weight_ * kFoldFade + 1;
  long_weight_ = long_weight_ * kLongFade + 1;
  for (int i = 0; i < kBins; ++i)
    average_[static_cast<size_t>(i)] =
        static_cast<float>(long_[static_cast<size_t>(i)] / long_weight_);
  if (fold_weight_ < kLeastFold) return;

  const Correlation corr = Correlate(fold_, fold_weight_, shape_);
  const int best = corr.best;
  const bool clear = corr.lead >= kLead && corr.z >= least_z_;
  if (!clear) {
    moved_for_ = 0;
    return;
  }
  const int shift = best < kBins / 2 ? best : best - kBins;
  if (!locked_) {
    locked_ = true;
    rewind_ = true;
    pending_shift_ = best;  // forward only: the next second begins that much later
    return;
  }
  const bool moved = std::abs(shift) > kShiftBins && corr.at_zero < kKeptShare * corr.at_best;
  if (!moved) {
    moved_for_ = 0;
    return;
  }
  if (best != moved_to_) moved_for_ = 0;
  moved_to_ = best;
  if (++moved_for_ < kPersist) return;
  moved_for_ = 0;
  ++relocks_;
  pending_shift_ = best;
}

void LevelPhase::MoveTo(int64_t k) {
  const int64_t steps = k - k_ref_;
  if (steps == 0) return;
  const double d = static_cast<double>(steps);
  phase_ += period_ * d;
  const double p00 = p00_ + 2 * d * p01_ + d * d * p11_;
  const double p01 = p01_ + d * p11_;
  const double fade = steps > 0 ? std::pow(kForget, d) : 1.0;
  const double fade_rate = steps > 0 ? std::pow(kForgetRate, d) : 1.0;
  p00_ = p00 / fade;
  p01_ = p01 / std::sqrt(fade * fade_rate);
  p11_ = std::min(p11_ / fade_rate, kPriorRate * kPriorRate);
  k_ref_ = k;
  const MonoNs whole = static_cast<MonoNs>(std::llround(phase_));
  origin_ += whole;
  phase_ -= static_cast<double>(whole);
}

double LevelPhase::RecentShare(int from, int to) const {
  if (fold_weight_ <= 0 || to <= from) return 0;
  double s = 0;
  for (int i = from; i < to; ++i) s += fold_[static_cast<size_t>(i)];
  return s / (to - from) / fold_weight_;
}

void LevelPhase::Measure(int64_t k, double edge, double weight, double scatter_ns) {
  if (!locked_ || weight <= 0) return;
  MoveTo(k);
  const double y = edge - static_cast<double>(origin_) - phase_;
  // The scatter the statistics of the line give, or the one seen, if more.
  const double scatter = std::max({std::sqrt(scatter2_), scatter_ns, kLeastScatter});
  const double r = scatter * scatter / std::min(weight, 1.0);
  const double s = p00_ + r;
  // An innovation counts at most a few times its own expected size.
  const double bound = kClip * std::sqrt(p00_ + scatter * scatter);
  const double clipped = std::clamp(y, -bound, bound);
  const double k0 = p00_ / s;
  const double k1 = p01_ / s;
  phase_ += k0 * clipped;
  period_ += k1 * clipped;
  period_ = std::clamp(period_, kNominal * (1 - kMostDrift), kNominal * (1 + kMostDrift));
  const double p00 = p00_, p01 = p01_;
  p00_ = p00 - k0 * p00;
  p01_ = p01 - k0 * p01;
  p11_ = p11_ - k1 * p01;
  const double w = 0.02 * std::min(weight, 1.0);
  const double most = 4 * scatter;
  scatter2_ += w * (std::min(y * y, most * most) - scatter2_);
}

}  // namespace tempul
