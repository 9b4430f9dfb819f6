// Where each second begins, found from the line's level alone: the level is
// integrated into 10 ms bins of each second by the phase in use; the bins of
// the last half minute or so, folded onto one second, are correlated with
// the second's shape to find the phase to within a bin (robust to a level
// that is wrong a third of the time), and then the on-time edge measured in
// every second (the share of mark level in the 50 ms either side of it)
// refines it, with the length of the second, by a Kalman filter over some
// hundreds of seconds. A clock running up to about 1000 ppm fast or slow is
// followed; over a loss of signal the phase runs on, on the PC's clock.
//
// Fixed memory; nothing is allocated per change of the level.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/SecondShape.h"
#include "time/Nanoseconds.h"

namespace tempul {

// One second as the line's level filled it.
struct LevelSecond {
  int64_t k = 0;     // seconds counted by the phase
  MonoNs start = 0;  // where it began, by the phase
  double period_ns = 1e9;
  // The share of each 10 ms bin the line spent at mark level.
  std::array<float, SecondShape::kBins> active{};
  // Mark level in the window around the on-time edge (the last bins of the
  // second before and the first of this one), in ns, and the window's half
  // width in ns.
  double edge_active_ns = 0;
  double edge_half_ns = 0;
  bool locked = false;  // the phase was locked when the second began
};

class LevelSecondSink {
 public:
  virtual ~LevelSecondSink() = default;
  virtual void OnSecond(const LevelSecond& second) = 0;
};

class LevelPhase {
 public:
  explicit LevelPhase(const SecondShape& shape = SecondShape{});
  void Reset();

  // The line is at `active` from t on (t never decreases). Every second that
  // ended before t is handed to sink first, in order.
  void Change(MonoNs t, bool active, LevelSecondSink& sink);
  // The level stays as it is up to t: hands on the seconds that ended.
  void Advance(MonoNs t, LevelSecondSink& sink);

  bool locked() const { return locked_; }
  // How often the phase was found anew far from where it was (the seconds'
  // places are not what they were before).
  uint32_t relocks() const { return relocks_; }

  // The on-time edge of second k was seen at `edge` (ns on the monotonic
  // clock), with a weight from 0 (no mark) to 1 (surely a mark) and the
  // scatter of such measurements the caller expects (ns).
  void Measure(int64_t k, double edge, double weight, double scatter_ns);

  MonoNs Predict(int64_t k) const;
  int64_t SecondAt(MonoNs t) const;
  double PeriodNs() const { return period_; }
  // The phase's own standard error, ns.
  double PhaseErrorNs() const;

  // The average second: the share of mark level per bin over the last
  // seconds (a fading mean), bin 0 at the locked on-time edge.
  const std::array<float, SecondShape::kBins>& Average() const { return average_; }
  // The share of mark level in bins [from, to) over the last half minute.
  double RecentShare(int from, int to) const;

 private:
  void Fill(MonoNs until, LevelSecondSink& sink);
  void FinishSecond(LevelSecondSink& sink);
  void BeginSecond(int64_t k);
  MonoNs BinEnd(int bin) const;
  void Fold(const LevelSecond& s);
  void MoveTo(int64_t k);
  // At the first lock: the seconds kept from before it are taken again by
  // the lock's phase, so that none received is lost; `next` is the second
  // that was to begin, `shift` where the fold found the edge.
  void Rewind(int64_t next, int shift, LevelSecondSink& sink);

  SecondShape shape_;
  double least_z_ = 0;  // how clearly the fold must show the phase
  // The line's level and how far it is integrated.
  bool level_ = false;
  MonoNs pos_ = 0;
  bool started_ = false;
  // The second being filled.
  LevelSecond cur_;
  std::array<double, SecondShape::kBins> ns_{};
  double prev_tail_ns_ = 0;  // mark level in the last edge bins of the second before
  int bin_ = 0;
  MonoNs filler_end_ = 0;  // before this, the level belongs to no second

  // The fold and the coarse phase.
  std::array<double, SecondShape::kBins> fold_{};
  double fold_weight_ = 0;
  std::array<float, SecondShape::kBins> average_{};
  std::array<double, SecondShape::kBins> long_{};
  double long_weight_ = 0;
  bool locked_ = false;
  uint32_t relocks_ = 0;
  int pending_shift_ = 0;
  int moved_to_ = 0, moved_for_ = 0;  // the place the fold says, how many seconds in a row
  bool rewind_ = false;

  // The last changes of the line, for the first lock to take them again.
  struct Kept {
    MonoNs t = 0;
    bool level = false;
  };
  static constexpr int kKept = 4096;
  std::array<Kept, kKept> kept_{};
  int kept_next_ = 0, kept_count_ = 0;
  bool before_kept_ = false;  // the level before the oldest kept change

  // The phase: second k_ref_ begins phase_ ns after origin_.
  MonoNs origin_ = 0;
  int64_t k_ref_ = 0;
  double phase_ = 0;
  double period_ = 1e9;
  double p00_ = 0, p01_ = 0, p11_ = 0;  // covariance, ns^2, ns^2/s, ns^2/s^2
  double scatter2_ = 0;                 // mean square of the innovations
};

}  // namespace tempul
