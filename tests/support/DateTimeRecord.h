// Date-time records and instants written out in a test.
#pragma once

#include <ctime>
#include <cstdint>

#include "system/ControlProgram.h"

namespace tempul::test {

// A record of a wall time in the zone timezone minutes west of UTC (-60:
// UTC+1).
inline DateTime Record(int year, int month, int day, int h, int m, int s, int hundredths = 0,
                       int timezone = 0) {
  DateTime dt;
  dt.year = static_cast<uint16_t>(year);
  dt.month = static_cast<uint8_t>(month);
  dt.day = static_cast<uint8_t>(day);
  dt.hours = static_cast<uint8_t>(h);
  dt.minutes = static_cast<uint8_t>(m);
  dt.seconds = static_cast<uint8_t>(s);
  dt.hundredths = static_cast<uint8_t>(hundredths);
  dt.timezone = static_cast<int16_t>(timezone);
  return dt;
}

// UTC nanoseconds of a UTC date and time.
inline int64_t UtcNs(int year, int month, int day, int h = 0, int m = 0, int s = 0,
                     int hundredths = 0) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  return static_cast<int64_t>(timegm(&tm)) * kNsPerSecond + hundredths * 10 * kNsPerMs;
}

}  // namespace tempul::test
