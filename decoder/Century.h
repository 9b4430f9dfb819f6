// The century of a transmitted two-digit year, one rule for the clock and for
// the date the window shows.
#pragma once

#include <cstdint>

namespace tempul {

// Two-digit years 00-95 are 2000-2095, 96-99 are 1996-1999. A value above 99
// is no two-digit year (a rejected minute can leave one behind); it becomes
// 2000 + value, a year after 2099 that no valid telegram gives, so it can
// never pass for a real date.
int FullYear(uint16_t two_digit_year);

}  // namespace tempul
