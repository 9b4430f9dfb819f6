// Conversions between the control program's local date-time record and UTC,
// in the machine's time zone (TZ).
#pragma once

#include <cstdint>

#include "system/ControlProgram.h"

namespace tempul {

// Validates dt (month 1-12, day within its month, hour 0-23, minute and
// second 0-59, hundredths 0-99) and converts it to UTC nanoseconds since the
// epoch. In the repeated hour at the end of summer time, dt.summertime picks
// the instant (1 the first, summer-time one; 0 the second; -1 the first).
// A wall time that does not exist (skipped at the start of summer time) is
// refused. Returns false for a refused record.
bool LocalDateTimeToUtc(const DateTime& dt, int64_t& utc_ns);

// The local date-time record of an instant (hundredths truncated), with its
// weekday and time zone filled; summertime tells whether it is summer time.
DateTime UtcToLocalDateTime(int64_t utc_ns);

// The real clock: UTC nanoseconds since the epoch.
int64_t RealtimeNowUtcNs();

}  // namespace tempul
