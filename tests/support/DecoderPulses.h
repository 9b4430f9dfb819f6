// Pulses for testing a decoder on its own: taken from a signal source (the
// simulated transmitter with its noise, a recording), put on a receiver clock
// that runs fast or slow or jumps, with spikes added or stretches cut out; and
// a decoder fed with them, its outcomes kept.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/MinuteDecoder.h"
#include "signal/SignalSource.h"

namespace tempul::test {

// The pulses (the active level of `bit`) of a source up to `until`.
std::vector<tempul::Pulse> PulsesOf(SignalSource& source, uint8_t bit, MonoNs until);

// The receiver's clock against true time: it runs `ppm` fast (negative:
// slow); from true instant `jump_at` on it reads `jump` more.
struct ReceiverClock {
  double ppm = 0;
  MonoNs jump_at = -1;  // none
  MonoNs jump = 0;
  MonoNs Read(MonoNs true_t) const;  // the clock's reading at a true instant
  MonoNs True(MonoNs read) const;    // the true instant of a reading
};

// The pulses stamped by that clock instead of the true one.
void Restamp(std::vector<tempul::Pulse>& pulses, const ReceiverClock& clock);

// Adds pulses, keeping the order and merging pulses that overlap, as the
// receiver's level would show them.
void AddPulses(std::vector<tempul::Pulse>& pulses, const std::vector<tempul::Pulse>& more);

// Removes every pulse that begins in [from, to).
void CutOut(std::vector<tempul::Pulse>& pulses, MonoNs from, MonoNs to);

// What a decoder answered: each decoded minute and each apply request, with
// the end of the pulse it came with (the moment of the set).
struct DecoderRun {
  std::vector<DecodedMinute> minutes;
  struct Apply {
    ApplyRequest request;
    MonoNs at = 0;
  };
  std::vector<Apply> applies;
  int minute_marks = 0;
};

DecoderRun Feed(MinuteDecoder& decoder, const std::vector<tempul::Pulse>& pulses);

// The UTC instant (ns since the epoch) the clock is set to when the request
// is applied at `at`: its second plus the time since that second began.
int64_t SetUtc(const ApplyRequest& request, MonoNs at);

}  // namespace tempul::test
