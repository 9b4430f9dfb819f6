// A control-program date-time record written out in a test.
#pragma once

#include <cstdint>

#include "decoder/ControlProgram.h"

namespace tempul::test {

inline DateTime Record(int year, int month, int day, int h, int m, int s, int hundredths = 0,
                       int summertime = -1) {
  DateTime dt;
  dt.year = static_cast<uint16_t>(year);
  dt.month = static_cast<uint8_t>(month);
  dt.day = static_cast<uint8_t>(day);
  dt.hours = static_cast<uint8_t>(h);
  dt.minutes = static_cast<uint8_t>(m);
  dt.seconds = static_cast<uint8_t>(s);
  dt.hundredths = static_cast<uint8_t>(hundredths);
  dt.summertime = static_cast<int8_t>(summertime);
  return dt;
}

}  // namespace tempul::test
