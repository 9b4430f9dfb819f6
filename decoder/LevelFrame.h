// Where the minute begins, from the evidence of each second that it carries
// one of the minute's own symbols (DCF77's gap, MSF's minute marker, the
// position markers of WWVB and JJY): each place of the minute sums that
// evidence over the last minutes, fading; a place is the minute's first when
// the places the code frames its minute by, counted from it, lead every
// other choice clearly. Silence and bursts give no evidence either way, so a
// loss of signal neither finds nor moves it.
#pragma once

#include <array>
#include <cstdint>

namespace tempul {

class LevelFrame {
 public:
  // framing[p]: whether place p of a minute carries the minute's own symbol
  // (DCF77: 59 alone, the default).
  LevelFrame();
  explicit LevelFrame(const std::array<bool, 60>& framing);
  void Reset();

  // The evidence (log-likelihood ratio) that second k carries the minute's
  // own symbol. True when this found the minute's start or moved it.
  bool Observe(int64_t k, float llr);

  bool found() const { return found_; }
  // The latest second 0 of a minute at or before second k.
  int64_t LastFirst(int64_t k) const;
  // A leap second: every minute from now on begins one second later.
  void InsertSecond() { ++base_; }
  // How far the start found leads the next choice, in nats.
  float Lead() const;

 private:
  int Place(int64_t k) const;
  float ScoreOf(int first) const;

  std::array<int, 60> framing_{};  // the framing places
  int framing_count_ = 0;
  std::array<float, 60> score_{};
  int64_t base_ = 0;
  bool found_ = false;
  int first_ = 0;  // the place of second 0
};

}  // namespace tempul
