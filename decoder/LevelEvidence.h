// What one second's level says, as log-likelihood ratios calibrated on the
// statistics of the line the decoder sees: the share of mark level in the
// window that carries a mark in every marked second (p_on) and in the window
// that never does (p_off), how often a whole second is noise (a burst) and
// how often the line is silent (no mark where one belongs, as in a loss of
// signal). Each 10 ms bin counts as one sample of the line, judged against
// each symbol of the code; a clean signal gives sure bits, a noisy one weak
// ones, a burst or silence none; the minute's own symbols (a gap, a minute
// marker, position markers) are told from data symbols the same way.
#pragma once

#include "decoder/LevelPhase.h"
#include "decoder/SecondShape.h"

namespace tempul {

struct SecondEvidence {
  // log P(level | the second's bit is 1) / P(level | it is 0), among the
  // code's data symbols (DCF77: the long mark against the short one).
  float bit_llr = 0;
  // The same for the second's second bit where the code has one (MSF's B),
  // or for its being a position marker against a data symbol (WWVB, JJY).
  float bit2_llr = 0;
  // log P(level | the minute's own symbol: DCF77's gap, MSF's minute
  //     marker, a position marker) / P(level | a data symbol).
  float frame_llr = 0;
  // How sure a mark began this second at the on-time edge (0 to 1), and the
  // edge's place against the second's start (ns), for the phase.
  float mark = 0;
  // log P(level | a mark at the on-time edge) / P(level | none).
  float mark_llr = 0;
  // Mark level in the window that never carries one, beyond what the line's
  // noise puts there: in standard deviations of that noise.
  float excess = 0;
  // How likely the second was a burst of noise throughout.
  float burst = 0;
  double edge_ns = 0;
  // The edge measurement's expected scatter, ns.
  double edge_scatter_ns = 0;
};

class LevelEvidence {
 public:
  explicit LevelEvidence(const SecondShape& shape = ShapeOf(Dcf77Code()));
  void Reset() { *this = LevelEvidence(shape_); }

  // Starts from the shares of mark level the phase's fold saw where every
  // marked second has a mark and where none has.
  void Seed(double on, double off);
  // Judges a second and learns from it.
  SecondEvidence Judge(const LevelSecond& s);

  double p_on() const { return p_on_; }
  double p_off() const { return p_off_; }
  double burst() const { return q_burst_; }
  double silent() const { return q_silent_; }

 private:
  SecondShape shape_;
  // The symbols of each class, for the judgement: data symbols whose bit is
  // 1 and 0, whose second bit is 1 and 0, position markers, the minute's
  // own symbols, data symbols, symbols with and without a pulse.
  struct Class {
    std::array<uint8_t, SecondShape::kMostSymbols> at{};
    int count = 0;
    double share = 0;
    void Add(int s, double sh) {
      at[static_cast<size_t>(count++)] = static_cast<uint8_t>(s);
      share += sh;
    }
  };
  Class bit1_, bit0_, second1_, second0_, marker_, framing_, data_, pulsed_, unpulsed_;
  bool two_bits_ = false;  // the second bit is a bit (MSF), not a marker
  double p_on_ = 0.85, p_off_ = 0.1;
  double q_burst_ = 0.05, q_silent_ = 0.05;
  double seen_ = 0;  // seconds judged, up to the statistics' memory
};

// The soft value of a symbol, -1 (surely 0) to +1 (surely 1), of its
// log-likelihood ratio: the expected value of the symbol as +-1.
float SoftValue(float llr);
// The log-likelihood ratio of a soft value (the inverse, bounded).
float LlrOfSoft(float value);

}  // namespace tempul
