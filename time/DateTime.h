// The date-time record of the control program.
#pragma once

#include <cstdint>

namespace tempul {

// A date and time as the control program reports and sets it: the wall
// time in the zone that timezone names. Reported in the machine's zone; set
// in the zone the caller names, so that the record means one instant even
// in the hour repeated when summer time ends.
struct DateTime {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
  uint8_t day = 1;
  uint8_t month = 1;
  uint16_t year = 1970;  // four digits
  int16_t timezone = 0;  // minutes west of UTC (-60: UTC+1)
  uint8_t weekday = 0;   // 0 = Sunday; not used for setting
};

}  // namespace tempul
