// Calendar arithmetic on dates of the proleptic Gregorian calendar, counted
// in days since 1970-01-01.
#pragma once

#include <cstdint>

namespace tempul {

struct CivilDate {
  int64_t year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// a / b rounded toward minus infinity (b != 0).
int64_t FloorDiv(int64_t a, int64_t b);

bool IsLeapYear(int64_t year);

// 28 to 31; 0 for a month outside 1..12.
int DaysInMonth(int64_t year, int month);

// Days since 1970-01-01 of a date (month 1..12; the day may lie beyond its
// month and counts on).
int64_t DaysFromCivil(int64_t year, int month, int day);

// The date of a day counted since 1970-01-01.
CivilDate CivilFromDays(int64_t days);

// 0 = Sunday ... 6 = Saturday of a day counted since 1970-01-01.
int WeekdayFromDays(int64_t days);

// The number of a date's day in its year, 1 for 1 January.
int DayOfYear(int64_t year, int month, int day);

// The date of day `doy` (1 ..) of a year; false where the year has no such
// day.
bool DateOfDay(int64_t year, int doy, int& month, int& day);

}  // namespace tempul
