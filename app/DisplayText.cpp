#include "app/DisplayText.h"

#include <cstdio>

#include "decoder/Century.h"

namespace tempul {

std::string TopLine(uint16_t sync_state) {
  switch (sync_state) {
    case 1:
      return "     Waiting for Sync signal     ";
    case 2:
      return "   Sync found - decoding data   ";
    default:
      return "";
  }
}

std::string MiddleLine(uint16_t hour, uint16_t minute, uint16_t day, uint16_t month,
                       uint16_t year) {
  char buf[100];
  std::snprintf(buf, sizeof buf, " Time: %02d:%02d  Date: %d.%d.%d ", int{hour}, int{minute},
                int{day}, int{month}, FullYear(year));
  return buf;
}

std::string BottomLine(uint16_t bit_index) {
  if (bit_index == 0) return "";
  char buf[100];
  std::snprintf(buf, sizeof buf, " Second Counter: %02d ", bit_index - 1);
  return buf;
}

}  // namespace tempul
