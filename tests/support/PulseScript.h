// Receiver signals written by hand for tests: pulses at given times, turned
// into the port-byte changes a virtual receiver plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "signal/SignalSource.h"

namespace tempul::test {

struct Pulse {
  int64_t start_ms;
  int64_t length_ms;
};

// Appends the 59 second marks of one minute that begins (second 0) at
// start_ms: 100 ms for a 0 bit, 200 ms for a 1 bit; no mark in second 59.
void AppendMinute(std::vector<Pulse>& pulses, int64_t start_ms, const std::array<int, 59>& bits);

// Plays pulses (sorted by start, not overlapping) as byte `active` during a
// pulse and `idle` otherwise, beginning with idle at t = 0.
class PulseSignal : public SignalSource {
 public:
  explicit PulseSignal(std::vector<Pulse> pulses, uint8_t active = 0x80, uint8_t idle = 0x00);
  bool Next(SignalChange& change) override;

 private:
  std::vector<SignalChange> changes_;
  std::size_t next_ = 0;
};

}  // namespace tempul::test
