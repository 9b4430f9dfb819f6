// Applying a telegram to the system clock: the one path from a decoder's
// ApplyRequest to SetDateTime, TimeSet and the apply event, shared by every
// decoder.
#pragma once

#include "decoder/MinuteDecoder.h"
#include "time/DateTime.h"

namespace tempul {

// What the apply path keeps from one telegram to the next; the I/O thread
// owns one for its run.
struct ApplyState {};

// Fills the record with the minute `time` names, at `second`, with DeltaTime
// added to the hour, in the zone the transmitter's time is in (UTC+1 or
// UTC+2) shifted by the same offset: the record names the instant the
// telegram names, whatever the machine's zone. The offset carries into day,
// month and year; a transmitted date that does not exist is passed on as it
// is, so that the set refuses it. False, the record unusable, when the
// offset would carry more than a day.
bool FillSetTimeRecord(DateTime& rec, const DecodedMinute& time, int second);

// Applies the telegram now: with SetSysTime on, sets the clock when the
// request is plausible; updates TimeSet and tells the observers.
void ApplyTelegram(const ApplyRequest& request, ApplyState& state);

}  // namespace tempul
