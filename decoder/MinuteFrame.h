// Where the minute begins: the second that has no mark, minute after minute.
// Each place in the minute keeps a score of how often its second had no mark
// lately; the minute mark is found when one place leads clearly, which takes
// two minutes of sound reception and more when marks go missing elsewhere.
#pragma once

#include <array>
#include <cstdint>

namespace tempul {

class MinuteFrame {
 public:
  void Reset();

  // The lock's second k was finalised: it had a mark or it had none. True
  // when this changed the place of the minute mark (or found it); the gap
  // need not be second k itself.
  bool Observe(int64_t k, bool missing);

  bool found() const { return found_; }
  // The latest gap at or before second k.
  int64_t LastGap(int64_t k) const;

  // A leap second put a mark into the gap and the gap one second later:
  // every minute from now on begins one second later.
  void InsertSecond() { ++base_; }

 private:
  int Place(int64_t k) const;

  std::array<float, 60> score_{};
  int64_t base_ = 0;
  bool found_ = false;
  int gap_ = 0;
};

}  // namespace tempul
