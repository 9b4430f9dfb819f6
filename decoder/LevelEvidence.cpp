#include "decoder/LevelEvidence.h"

#include <algorithm>
#include <cmath>

namespace tempul {

namespace {

// The shares are kept off 0 and 1: a clean line still gives a bin wrong now
// and then (an edge's jitter), and no single bin may be proof.
constexpr double kLeastShare = 0.005;
// How fast the statistics follow the line: shares over about five minutes
// of marked seconds, bursts and silence over about a minute.
constexpr double kShareRate = 1.0 / 300;
constexpr double kStateRate = 1.0 / 60;
constexpr double kLeastState = 0.002;
constexpr double kMostState = 0.9;
// A symbol's evidence is bounded: the bins of a window are not quite
// independent samples, and no bit is more than this sure.
constexpr float kMostLlr = 12;

double LogSumExp(double a, double b, double c) {
  const double m = std::max({a, b, c});
  return m + std::log(std::exp(a - m) + std::exp(b - m) + std::exp(c - m));
}

double Sum(const LevelSecond& s, int from, int to) {
  double a = 0;
  for (int i = from; i < to; ++i) a += s.active[static_cast<size_t>(i)];
  return a;
}

}  // namespace

float SoftValue(float llr) { return std::tanh(llr / 2); }

float LlrOfSoft(float value) {
  const float v = std::clamp(value, -0.99999f, 0.99999f);
  return 2 * std::atanh(v);
}

LevelEvidence::LevelEvidence(const SecondShape& shape) : shape_(shape) {
  for (int s = 0; s < shape_.symbol_count; ++s) {
    const SymbolShape& sym = shape_.symbols[static_cast<size_t>(s)];
    const double share = shape_.share[static_cast<size_t>(s)];
    if (sym.role == SymbolRole::Data) {
      data_.Add(s, share);
      ((sym.bits & 1) ? bit1_ : bit0_).Add(s, share);
      ((sym.bits & 2) ? second1_ : second0_).Add(s, share);
      if (sym.bits & 2) two_bits_ = true;
    } else {
      framing_.Add(s, share);
      if (sym.role == SymbolRole::Marker) marker_.Add(s, share);
    }
    (sym.pulse_count > 0 ? pulsed_ : unpulsed_).Add(s, share);
  }
}

void LevelEvidence::Seed(double on, double off) {
  if (!(on > off)) return;
  p_on_ = on;
  p_off_ = off;
}

SecondEvidence LevelEvidence::Judge(const LevelSecond& s) {
  const SecondShape& sh = shape_;
  const double a_on = Sum(s, sh.always_from, sh.always_to);
  const double n_on = sh.always_to - sh.always_from;
  const double a_off = Sum(s, sh.never_from, sh.never_to);
  const double n_off = sh.never_to - sh.never_from;

  const double on = std::clamp(p_on_, 0.5 + kLeastShare, 1 - kLeastShare);
  const double off = std::clamp(p_off_, kLeastShare, std::min(0.5 - kLeastShare, on - 0.01));

  // The second's level under each symbol, under no mark at all (the gap, or
  // silence) and under a burst of noise, over the bins judged.
  const double l_on1 = std::log(on), l_on0 = std::log1p(-on);
  const double l_off1 = std::log(off), l_off0 = std::log1p(-off);
  std::array<double, SecondShape::kMostSymbols> x{};
  double none = 0;
  int judged = 0;
  for (int i = 0; i < SecondShape::kBins; ++i) {
    if (!sh.judged[static_cast<size_t>(i)]) continue;
    const double a = s.active[static_cast<size_t>(i)];
    const double at_on = a * l_on1 + (1 - a) * l_on0;
    const double at_off = a * l_off1 + (1 - a) * l_off0;
    none += at_off;
    ++judged;
    for (int k = 0; k < sh.symbol_count; ++k)
      x[static_cast<size_t>(k)] += sh.level[static_cast<size_t>(k)][static_cast<size_t>(i)] ? at_on : at_off;
  }
  const double burst = judged * std::log(0.5);
  // The level under a class of symbols, each as likely as the others.
  auto under = [&](const Class& c) {
    if (c.count == 0) return -1e300;
    double m = -1e300;
    for (int i = 0; i < c.count; ++i) m = std::max(m, x[c.at[static_cast<size_t>(i)]]);
    double sum = 0;
    for (int i = 0; i < c.count; ++i) sum += std::exp(x[c.at[static_cast<size_t>(i)]] - m);
    return m + std::log(sum / c.count);
  };

  const double good = std::max(1 - q_burst_ - q_silent_, 0.05);
  const double l_data = std::log(good * std::max(data_.share, 1e-6));
  const double l_burst = std::log(q_burst_);
  const double l_silent = std::log(q_silent_);
  const double other_burst = l_burst + burst;
  const double other_silent = l_silent + none;
  // What is neither of two data classes: the minute's own symbols, silence,
  // a burst.
  double others = LogSumExp(other_silent, other_burst, -1e300);
  for (int i = 0; i < framing_.count; ++i) {
    const int k = framing_.at[static_cast<size_t>(i)];
    others = LogSumExp(others, std::log(good * std::max(sh.share[static_cast<size_t>(k)], 1e-6)) + x[static_cast<size_t>(k)], -1e300);
  }

  SecondEvidence e;
  // The bits: of a data symbol, no word on them otherwise.
  auto bit = [&](const Class& one, const Class& zero) {
    if (one.count == 0 || zero.count == 0) return 0.0f;
    const double num = LogSumExp(l_data + under(one), others, -1e300);
    const double den = LogSumExp(l_data + under(zero), others, -1e300);
    return std::clamp(static_cast<float>(num - den), -kMostLlr, kMostLlr);
  };
  e.bit_llr = bit(bit1_, bit0_);
  if (two_bits_) {
    e.bit2_llr = bit(second1_, second0_);
  } else if (marker_.count > 0) {
    const double num = LogSumExp(std::log(good) + under(marker_), other_silent, other_burst);
    const double den = LogSumExp(std::log(good) + under(data_), other_silent, other_burst);
    e.bit2_llr = std::clamp(static_cast<float>(num - den), -kMostLlr, kMostLlr);
  }

  // The minute's own symbol against a data symbol, where silence and
  // bursts may hide either.
  const double l_good = std::log(good);
  const double marked = under(pulsed_);
  const double framing = LogSumExp(l_good + under(framing_), other_silent, other_burst);
  const double not_framing = LogSumExp(l_good + under(data_), other_silent, other_burst);
  e.frame_llr = std::clamp(static_cast<float>(framing - not_framing), -2 * kMostLlr, 2 * kMostLlr);

  // The posterior of each state, to learn from: a pulse at the edge, none
  // (a symbol without one, or silence), a burst.
  const double l_mark = std::log(good * std::max(pulsed_.share, 1e-6));
  const double l_none = std::log(good * unpulsed_.share + q_silent_);
  const double per_minute = unpulsed_.share;
  // The posterior of each state, to learn from.
  const double all = LogSumExp(l_mark + marked, l_none + none, other_burst);
  const double r_mark = std::exp(l_mark + marked - all);
  const double r_none = std::exp(l_none + none - all);
  const double r_burst = std::exp(l_burst + burst - all);
  e.mark = static_cast<float>(r_mark);
  e.excess = static_cast<float>((a_off / n_off - off) / std::sqrt(off * (1 - off) / n_off + 1e-4));
  e.mark_llr = std::clamp(static_cast<float>(marked - none), -kMostLlr, kMostLlr);
  e.burst = static_cast<float>(r_burst);

  // The edge: mark level in the window around it is off before the edge and
  // on after it.
  const double w = s.edge_half_ns;
  const double spread = on - off;
  e.edge_ns = std::clamp((w * (on + off) - s.edge_active_ns) / spread, -0.9 * w, 0.9 * w);
  const double bin = s.period_ns / SecondShape::kBins;
  const double var_bins = 2 * sh.edge_half_bins * 0.5 * (on * (1 - on) + off * (1 - off));
  e.edge_scatter_ns = std::sqrt(var_bins) * bin / spread;

  // A running mean at first, then a fading one.
  seen_ = std::min(seen_ + 1, 1 / kShareRate);
  const double share_rate = std::max(kShareRate, 1 / (seen_ + 10));
  const double state_rate = std::max(kStateRate, 1 / (seen_ + 10));
  p_on_ += share_rate * r_mark * (a_on / n_on - p_on_);
  p_off_ += share_rate * (r_mark + r_none) * (a_off / n_off - p_off_);
  q_burst_ = std::clamp(q_burst_ + state_rate * (r_burst - q_burst_), kLeastState, kMostState);
  const double silent = std::max(r_none - per_minute, 0.0);
  q_silent_ = std::clamp(q_silent_ + state_rate * (silent - q_silent_), kLeastState, kMostState);
  return e;
}

}  // namespace tempul
