// The plausibility check (DoubleCheck): whether a telegram is confirmed by
// the one decoded from the minute just before it.
#pragma once

#include <optional>

#include "decoder/MinuteDecoder.h"

namespace tempul {

// Whether current follows previous: previous was received in the minute just
// before (its minute mark 60 s earlier, or 61 s after an announced leap
// second, within half a second) and names the minute before current (minute
// + 1, compared without wrapping at 60, so minute 0 of an hour never passes)
// with hour, day, month, year and zone the same. The zone counts because the
// clock is set to the instant the time names in that zone; it changes only at
// a minute 0, which never passes anyway. Compared with an older telegram, one
// corrupted minute after a few lost or rejected ones could pass for its
// successor, so there is no previous telegram: false.
bool Plausible(const std::optional<DecodedMinute>& previous, const DecodedMinute& current);

// Whether later's minute mark came one minute after earlier's, by the rule
// above.
bool ReceivedOneAfterTheOther(const DecodedMinute& earlier, const DecodedMinute& later);

}  // namespace tempul
