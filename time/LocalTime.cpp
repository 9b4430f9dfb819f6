#include "time/LocalTime.h"

#include <time.h>

#include <mutex>

#include "time/CivilDate.h"
#include "time/Nanoseconds.h"

namespace tempul {

namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;

bool ValidRecord(const DateTime& dt) {
  if (dt.year < kFirstYear || dt.year > kLastYear) return false;
  if (dt.month < 1 || dt.month > 12) return false;
  if (dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month)) return false;
  return dt.hours <= 23 && dt.minutes <= 59 && dt.seconds <= 59 && dt.hundredths <= 99;
}

struct tm WallClock(const DateTime& dt, int isdst) {
  struct tm tm {};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hours;
  tm.tm_min = dt.minutes;
  tm.tm_sec = dt.seconds;
  tm.tm_isdst = isdst;
  return tm;
}

bool SameWallClock(const struct tm& a, const DateTime& dt) {
  return a.tm_year == dt.year - 1900 && a.tm_mon == dt.month - 1 && a.tm_mday == dt.day &&
         a.tm_hour == dt.hours && a.tm_min == dt.minutes && a.tm_sec == dt.seconds;
}

// The instant at which the local clock shows dt's fields, with the given
// summer-time flag (-1: let the time zone decide). mktime normalises a wall
// time that does not exist with that flag into other fields; false then.
// The flag that comes back must be the one asked for: in a zone without
// summer time glibc would otherwise shift the time by the flag alone.
bool Resolve(const DateTime& dt, int isdst, time_t& t) {
  struct tm tm = WallClock(dt, isdst);
  t = mktime(&tm);
  if (!SameWallClock(tm, dt)) return false;
  if (isdst == 0 && tm.tm_isdst != 0) return false;
  if (isdst > 0 && tm.tm_isdst <= 0) return false;
  return true;
}

// glibc guards its time-zone state with a lock of its own that the thread
// sanitizer cannot see; both threads convert times, so the conversions take
// this lock as well.
std::mutex& TimeZoneMutex() {
  static std::mutex mutex;
  return mutex;
}

int64_t WithHundredths(int64_t seconds, const DateTime& dt) {
  return seconds * kNsPerSecond + int64_t{dt.hundredths} * 10 * kNsPerMs;
}

}  // namespace

bool ZonedDateTimeToUtc(const DateTime& dt, int64_t& utc_ns) {
  if (!ValidRecord(dt)) return false;
  const int64_t wall = DaysFromCivil(dt.year, dt.month, dt.day) * 86400 +
                       int64_t{dt.hours} * 3600 + int64_t{dt.minutes} * 60 + dt.seconds;
  utc_ns = WithHundredths(wall + int64_t{dt.timezone} * 60, dt);
  return true;
}

bool LocalDateTimeToUtc(const DateTime& dt, int64_t& utc_ns) {
  if (!ValidRecord(dt)) return false;
  std::lock_guard lock(TimeZoneMutex());
  time_t t = 0;
  if (!Resolve(dt, -1, t)) return false;  // skipped when summer time began
  // In the repeated hour when summer time ends, both flags name the same
  // wall time, an hour apart: the summer-time one comes first.
  time_t summer = 0;
  time_t standard = 0;
  if (Resolve(dt, 1, summer) && Resolve(dt, 0, standard) && summer != standard) t = summer;
  utc_ns = WithHundredths(static_cast<int64_t>(t), dt);
  return true;
}

DateTime UtcToLocalDateTime(int64_t utc_ns) {
  const int64_t secs = FloorDiv(utc_ns, kNsPerSecond);
  int64_t frac = utc_ns % kNsPerSecond;  // secs * kNsPerSecond may not fit
  if (frac < 0) frac += kNsPerSecond;
  const time_t t = static_cast<time_t>(secs);
  struct tm tm {};
  {
    std::lock_guard lock(TimeZoneMutex());
    localtime_r(&t, &tm);
  }
  DateTime dt;
  dt.hours = static_cast<uint8_t>(tm.tm_hour);
  dt.minutes = static_cast<uint8_t>(tm.tm_min);
  dt.seconds = static_cast<uint8_t>(tm.tm_sec);
  dt.hundredths = static_cast<uint8_t>(frac / (10 * kNsPerMs));
  dt.day = static_cast<uint8_t>(tm.tm_mday);
  dt.month = static_cast<uint8_t>(tm.tm_mon + 1);
  dt.year = static_cast<uint16_t>(tm.tm_year + 1900);
  dt.timezone = static_cast<int16_t>(-tm.tm_gmtoff / 60);
  dt.weekday = static_cast<uint8_t>(tm.tm_wday);
  return dt;
}

int64_t RealtimeNowUtcNs() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

}  // namespace tempul
