#include "decoder/Century.h"

namespace tempul {

int FullYear(uint16_t two_digit_year) {
  const int y = two_digit_year;
  if (y >= 96 && y <= 99) return 1900 + y;
  return 2000 + y;
}

}  // namespace tempul
