// Applying a telegram to the system clock: the one path from a decoder's
// ApplyRequest to SetDateTime, TimeSet and the apply event, shared by every
// decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/DecoderEvents.h"
#include "decoder/MinuteDecoder.h"
#include "time/DateTime.h"

namespace tempul {

// An instant named by a telegram: the UTC time (nanoseconds since the epoch)
// at which a second began, and the reading of the control program's
// BootTime at that moment.
struct TimeAnchor {
  int64_t utc_ns = 0;
  MonoNs boot = 0;
};

// What the apply path keeps from one telegram to the next; the I/O thread
// owns one for its run.
struct ApplyState {
  // The time TEMPUL knows: the instant of its last set in this run, carried
  // forward on BootTime. Absent before the first set. It rests on one
  // telegram, or on more (a telegram that passed the plausibility check, or
  // one that another agreed with).
  std::optional<TimeAnchor> known;
  bool known_by_more = false;
  // A telegram that disagreed with the known time, and how many telegrams
  // in a row have confirmed it since.
  std::optional<TimeAnchor> candidate;
  int confirmations = 0;
  // Before the first set: the telegrams applied in the last quarter of an
  // hour, oldest first.
  std::vector<TimeAnchor> recent;
  // The reason that repeats which was told last (None: none told, or a set
  // succeeded since).
  NoSetReason told = NoSetReason::None;
};

// Fills the record with the minute `time` names, at `second`, with DeltaTime
// added to the hour, in the zone the transmitter's time is in (UTC+1 or
// UTC+2) shifted by the same offset: the record names the instant the
// telegram names, whatever the machine's zone. The offset carries into day,
// month and year; a transmitted date that does not exist is passed on as it
// is, so that the set refuses it. False, the record unusable, when the
// offset would carry more than a day.
bool FillSetTimeRecord(DateTime& rec, const DecodedMinute& time, int second);

// Applies the telegram now: with SetSysTime on, sets the clock when the
// request is plausible and agrees with the time TEMPUL knows (or has been
// confirmed); updates TimeSet and tells the observers. The first time the
// clock is not set for a reason that will repeat (a record that names no
// valid time, the system refusing, no permission), and again whenever that
// reason changes, it says which and why on standard error and in the event.
void ApplyTelegram(const ApplyRequest& request, ApplyState& state);

}  // namespace tempul
