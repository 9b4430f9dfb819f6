// The century of a transmitted two-digit year.
#pragma once

#include <cstdint>

namespace tempul {

// Two-digit years 00-95 are 2000-2095, 96-99 are 1996-1999.
int FullYear(uint16_t two_digit_year);

}  // namespace tempul
