// Conversions between the control program's date-time record and UTC: in the
// zone the record names, and in the machine's time zone (TZ).
#pragma once

#include <cstdint>

#include "time/DateTime.h"

namespace tempul {

// Validates dt (year 1970-2099, month 1-12, day within its month, hour 0-23,
// minute and second 0-59, hundredths 0-99) and converts it to UTC
// nanoseconds since the epoch: its wall time read in the zone dt.timezone
// names. Returns false, leaving utc_ns alone, for a refused record.
bool ZonedDateTimeToUtc(const DateTime& dt, int64_t& utc_ns);

// The same validation, and the wall time read in the machine's zone instead
// (dt.timezone is not looked at). In the hour repeated when summer time ends
// the earlier, summer-time instant; a wall time skipped when summer time
// begins is refused.
bool LocalDateTimeToUtc(const DateTime& dt, int64_t& utc_ns);

// The date-time record of an instant in the machine's zone (hundredths
// truncated), with its zone and weekday: ZonedDateTimeToUtc gives the
// instant back.
DateTime UtcToLocalDateTime(int64_t utc_ns);

// The real clock: UTC nanoseconds since the epoch.
int64_t RealtimeNowUtcNs();

}  // namespace tempul
