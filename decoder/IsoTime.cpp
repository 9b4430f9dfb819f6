#include "decoder/IsoTime.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace tempul {

namespace {

constexpr int64_t kNsPerSec = 1'000'000'000;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Reads exactly n decimal digits at pos.
bool Digits(std::string_view s, size_t& pos, size_t n, int& value) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += n;
  value = v;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

struct WallTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The wall time as if it were UTC, in seconds since the epoch.
int64_t WallSeconds(const WallTime& w) {
  return DaysFromCivil(w.year, w.month, w.day) * 86400 + w.hour * 3600 + w.minute * 60 +
         w.second;
}

bool SameWallTime(const std::tm& tm, const WallTime& w) {
  return tm.tm_year + 1900 == w.year && tm.tm_mon + 1 == w.month && tm.tm_mday == w.day &&
         tm.tm_hour == w.hour && tm.tm_min == w.minute && tm.tm_sec == w.second;
}

// The earliest instant at which the machine's clock reads w. None when the
// wall time does not exist (skipped when summer time begins).
std::optional<int64_t> LocalWallSeconds(const WallTime& w) {
  std::optional<int64_t> best;
  for (int isdst : {-1, 0, 1}) {
    std::tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    tm.tm_isdst = isdst;
    const time_t t = mktime(&tm);
    // mktime normalises a time that does not exist and may answer -1 for an
    // error as well as for the second before the epoch: the instant counts
    // only when it reads back as the wall time asked for.
    std::tm back{};
    if (!localtime_r(&t, &back) || !SameWallTime(back, w)) continue;
    if (!best || static_cast<int64_t>(t) < *best) best = static_cast<int64_t>(t);
  }
  return best;
}

}  // namespace

bool ParseIsoTime(std::string_view text, int64_t& utc_ns) {
  size_t pos = 0;
  WallTime w;
  if (!Digits(text, pos, 4, w.year) || !Expect(text, pos, '-') ||
      !Digits(text, pos, 2, w.month) || !Expect(text, pos, '-') ||
      !Digits(text, pos, 2, w.day))
    return false;
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != ' ')) return false;
  ++pos;
  if (!Digits(text, pos, 2, w.hour) || !Expect(text, pos, ':') ||
      !Digits(text, pos, 2, w.minute))
    return false;
  int64_t fraction_ns = 0;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!Digits(text, pos, 2, w.second)) return false;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      int64_t scale = kNsPerSec;
      size_t count = 0;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (++count > 9) return false;
        scale /= 10;
        fraction_ns += (text[pos] - '0') * scale;
        ++pos;
      }
      if (count == 0) return false;
    }
  }
  if (w.month < 1 || w.month > 12 || w.day < 1 || w.day > DaysInMonth(w.year, w.month) ||
      w.hour > 23 || w.minute > 59 || w.second > 59)
    return false;

  int64_t seconds = 0;
  if (pos == text.size()) {
    const std::optional<int64_t> local = LocalWallSeconds(w);
    if (!local) return false;
    seconds = *local;
  } else if (text[pos] == 'Z') {
    if (++pos != text.size()) return false;
    seconds = WallSeconds(w);
  } else if (text[pos] == '+' || text[pos] == '-') {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int oh = 0, om = 0;
    if (!Digits(text, pos, 2, oh)) return false;
    if (pos < text.size() && text[pos] == ':') ++pos;
    if (!Digits(text, pos, 2, om) || pos != text.size()) return false;
    if (oh > 23 || om > 59) return false;
    seconds = WallSeconds(w) - sign * (oh * 3600 + om * 60);
  } else {
    return false;
  }

  // Nanoseconds since the epoch reach from 1677 to 2262.
  int64_t ns = 0;
  if (__builtin_mul_overflow(seconds, kNsPerSec, &ns) ||
      __builtin_add_overflow(ns, fraction_ns, &ns))
    return false;
  utc_ns = ns;
  return true;
}

std::string FormatIsoTime(int64_t utc_ns) {
  const int64_t seconds = FloorDiv(utc_ns, kNsPerSec);
  int64_t rem = utc_ns % kNsPerSec;
  if (rem < 0) rem += kNsPerSec;
  const int64_t ms = rem / 1'000'000;
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  long offset = tm.tm_gmtoff;
  char sign = '+';
  if (offset < 0) {
    sign = '-';
    offset = -offset;
  }
  // An offset with seconds (local mean time before the zones began) is
  // written to the minute.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms), sign, offset / 3600, offset / 60 % 60);
  return buf;
}

}  // namespace tempul
