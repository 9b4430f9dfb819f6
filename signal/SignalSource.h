// A receiver's signal as a schedule of changes of its port byte on the
// virtual time line: a simulated transmitter or a recorded signal.
#pragma once

#include <cstdint>

#include "system/ControlProgram.h"

namespace tempul {

struct SignalChange {
  MonoNs t = 0;      // from the start of the time line
  uint8_t byte = 0;  // what INP8 reads at the receiver's port from t on
  bool operator==(const SignalChange&) const = default;
};

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  // The next change, in time order (t never decreases). False at the end.
  virtual bool Next(SignalChange& change) = 0;
};

}  // namespace tempul
