#include "decoder/CodeDigits.h"

#include <algorithm>

#include "decoder/Century.h"
#include "time/CivilDate.h"

namespace tempul {

int ReadDigits(const TimeBits& bits, const Digits& d) {
  int v = 0;
  for (int k = 0; k < d.count; ++k)
    if (bits.Test(d.seconds[static_cast<size_t>(k)])) v += d.weights[static_cast<size_t>(k)];
  return v;
}

void PutDigits(TimeBits& bits, const Digits& d, int value) {
  for (int k = 0; k < d.count; ++k) {
    const int w = d.weights[static_cast<size_t>(k)];
    if (value >= w) {
      bits.Set(d.seconds[static_cast<size_t>(k)]);
      value -= w;
    }
  }
}

TimeBits BitsOfDigits(const Digits& d) {
  TimeBits t;
  for (int k = 0; k < d.count; ++k) t.Set(d.seconds[static_cast<size_t>(k)]);
  return t;
}

bool DigitsSound(const TimeBits& bits, const Digits& d) {
  int digit[3] = {0, 0, 0};
  for (int k = 0; k < d.count; ++k) {
    if (!bits.Test(d.seconds[static_cast<size_t>(k)])) continue;
    const int w = d.weights[static_cast<size_t>(k)];
    digit[w >= 100 ? 2 : w >= 10 ? 1 : 0] += w >= 100 ? w / 100 : w >= 10 ? w / 10 : w;
  }
  return digit[0] <= 9 && digit[1] <= 9 && digit[2] <= 9;
}

TimeBits MarkedBitsOf(const MinuteSymbols& symbols, int one, int marker) {
  TimeBits t;
  for (int s = 0; s < std::min(symbols.count, 60); ++s) {
    t.Set(s, symbols.at[static_cast<size_t>(s)] == one);
    t.Set(kSecondBit + s, symbols.at[static_cast<size_t>(s)] == marker);
  }
  return t;
}

bool IsMarkerSecond(std::span<const int> markers, int s) {
  return std::find(markers.begin(), markers.end(), s) != markers.end();
}

bool MarkersSound(const TimeBits& bits, std::span<const int> markers) {
  for (int s = 0; s < 60; ++s) {
    const bool marker = IsMarkerSecond(markers, s);
    if (bits.Test(kSecondBit + s) != marker || (marker && bits.Test(s))) return false;
  }
  return true;
}

ExpectedMinute MarkedMinute(const TimeBits& expected, const TimeBits& foretold,
                            std::span<const int> markers, int zero, int one, int marker) {
  ExpectedMinute e;
  e.symbols.count = 60;
  for (int s = 0; s < 60; ++s) {
    const bool is_marker = IsMarkerSecond(markers, s);
    e.symbols.at[static_cast<size_t>(s)] =
        static_cast<uint8_t>(is_marker ? marker : expected.Test(s) ? one : zero);
    e.foretold[static_cast<size_t>(s)] = is_marker || foretold.Test(s);
  }
  return e;
}

MinuteVerdict FillDateOfDay(DecodedMinute& m, int doy) {
  const int year = FullYear(m.year);
  int month = 0, day = 0;
  if (!DateOfDay(year, doy, month, day)) return MinuteVerdict::DayOfMonth;
  m.month = static_cast<uint16_t>(month);
  m.day = static_cast<uint16_t>(day);
  const int wd = WeekdayFromDays(DaysFromCivil(year, month, day));
  m.weekday = static_cast<uint8_t>(wd == 0 ? 7 : wd);
  return MinuteVerdict::Accepted;
}

}  // namespace tempul
