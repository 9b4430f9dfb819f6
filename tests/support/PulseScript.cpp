#include "PulseScript.h"

namespace tempul::test {

void AppendMinute(std::vector<Pulse>& pulses, int64_t start_ms, const std::array<int, 59>& bits) {
  for (int i = 0; i < 59; ++i) pulses.push_back({start_ms + 1000 * i, bits[i] ? 200 : 100});
}

PulseSignal::PulseSignal(std::vector<Pulse> pulses, uint8_t active, uint8_t idle) {
  changes_.push_back({0, idle});
  for (const Pulse& p : pulses) {
    changes_.push_back({p.start_ms * kNsPerMs, active});
    changes_.push_back({(p.start_ms + p.length_ms) * kNsPerMs, idle});
  }
}

bool PulseSignal::Next(SignalChange& change) {
  if (next_ == changes_.size()) return false;
  change = changes_[next_++];
  return true;
}

}  // namespace tempul::test
