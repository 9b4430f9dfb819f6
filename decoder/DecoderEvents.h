// What the I/O thread reports as it goes, for the --events stream and for
// tests: each decoded minute and each application of an accepted telegram.
// Called on the I/O thread; an observer must not block for long.
#pragma once

#include <cstdint>
#include <optional>

#include "system/ControlProgram.h"
#include "decoder/DecoderState.h"

namespace tempul {

struct MinuteEvent {
  MonoNs t = 0;  // time base when the minute was decoded
  bool accepted = false;
  uint16_t minute = 0, hour = 0, day = 0, month = 0, year = 0;  // as decoded
};

struct ApplyEvent {
  MonoNs t = 0;  // time base when the telegram was applied (the set happened)
  bool plausible = false;
  // The instant the set used, exactly (the record's time plus the time
  // since second 1 began), in UTC nanoseconds since the epoch. Absent when
  // no set was attempted: the telegram not plausible, or the record naming
  // no valid date and time.
  std::optional<int64_t> set_utc_ns;
  std::optional<int> result;  // the set's result; absent when none was attempted
  int32_t timeset = 0;        // TimeSet afterwards
};

class DecoderEvents {
 public:
  virtual ~DecoderEvents() = default;
  virtual void OnMinute(const MinuteEvent& e) = 0;
  virtual void OnApply(const ApplyEvent& e) = 0;
};

// The observer in use, or none. Install before the I/O thread starts.
void SetDecoderEvents(DecoderEvents* events);
DecoderEvents* CurrentDecoderEvents();

}  // namespace tempul
