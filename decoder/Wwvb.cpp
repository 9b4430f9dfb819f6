// WWVB, the amplitude time code of NIST's 60 kHz transmitter at Fort
// Collins, by NIST's "WWVB time code format" (NIST Special Publications
// 250-67 and 432): each second begins with the carrier's power reduced, for
// 200 ms (a 0), 500 ms (a 1) or 800 ms (a marker); the reduction is the
// receiver's pulse. Markers stand at seconds 9, 19, 29, 39, 49 and 59 and at
// second 0, the frame reference, so two markers in a row begin the minute.
// The frame names the minute that began at its frame reference, in UTC.
// Bit i is the bit of second i.
//
// NIST: 1-3 minute 40 20 10, 5-8 minute 8 4 2 1; 12-13 hour 20 10, 15-18
// 8 4 2 1; 22-23 day of year 200 100, 25-28 80 40 20 10, 30-33 8 4 2 1;
// 36-38 DUT1 sign (1 0 1 positive, 0 1 0 negative), 40-43 DUT1 0.8 0.4 0.2
// 0.1 s; 45-48 year 80 40 20 10, 50-53 8 4 2 1; 55 leap year; 56 a leap
// second at the end of the month; 57-58 daylight saving time (00 standard,
// 11 DST, 10 begins today, 01 ends today). No parity. A leap second is
// inserted as second 60 of 23:59 UTC, a marker: three markers in a row.
#include <algorithm>
#include <array>

#include "decoder/Century.h"
#include "decoder/CodeDigits.h"
#include "decoder/TimeCodeFormat.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

constexpr Digits kMinuteDigits{FieldKind::Minute, {1, 2, 3, 5, 6, 7, 8}, {40, 20, 10, 8, 4, 2, 1}, 7};
constexpr Digits kHourDigits{FieldKind::Hour, {12, 13, 15, 16, 17, 18}, {20, 10, 8, 4, 2, 1}, 6};
constexpr Digits kDayDigits{FieldKind::DayOfYear,
                            {22, 23, 25, 26, 27, 28, 30, 31, 32, 33},
                            {200, 100, 80, 40, 20, 10, 8, 4, 2, 1},
                            10};
constexpr Digits kYearDigits{FieldKind::Year, {45, 46, 47, 48, 50, 51, 52, 53}, {80, 40, 20, 10, 8, 4, 2, 1}, 8};
constexpr Digits kDigits[] = {kMinuteDigits, kHourDigits, kDayDigits, kYearDigits};
// The spans, for Fields(); the weights are those above.
constexpr TimeField kFields[] = {{FieldKind::Minute, 1, 8, true, true},
                                 {FieldKind::Hour, 12, 7, true, true},
                                 {FieldKind::DayOfYear, 22, 12, true, true},
                                 {FieldKind::Year, 45, 9, true, true}};

constexpr int kMarkerSeconds[] = {0, 9, 19, 29, 39, 49, 59};
constexpr int kZeroSeconds[] = {4, 10, 11, 14, 20, 21, 24, 34, 35, 44, 54};
// Bit 55, the leap year, is not looked at: NIST sets it some time after 1 January.
constexpr int kLeapSecond = 56, kDstToday = 57, kDstYesterday = 58;

constexpr int kZero = 0, kOne = 1, kMarker = 2;
constexpr SymbolShape kSymbols[] = {
    {"0", {{{0, 200}}}, 1, 0, SymbolRole::Data},
    {"1", {{{0, 500}}}, 1, 1, SymbolRole::Data},
    {"M", {{{0, 800}}}, 1, 0, SymbolRole::Marker},
};
constexpr LengthClass kLengthClasses[] = {
    {"0", 140, 260, kZero},
    {"1", 420, 580, kOne},
    {"M", 720, 880, kMarker},
};
constexpr MarkLengths kMarks{100, 950};
constexpr int kZones[] = {0};


class Wwvb final : public TimeCodeFormat {
 public:
  std::string_view Name() const override { return "wwvb"; }
  std::span<const SymbolShape> Symbols() const override { return kSymbols; }
  std::span<const LengthClass> LengthClasses() const override { return kLengthClasses; }
  MarkLengths Marks() const override { return kMarks; }
  float SoftBit(MonoNs length) const override {
    const double ms = static_cast<double>(length) / static_cast<double>(kNsPerMs);
    return static_cast<float>(std::clamp((ms - 350) / 25, -1.0, 1.0));
  }

  MinuteMarkKind MinuteMark() const override { return MinuteMarkKind::TwoMarkers; }
  int SecondsPerMinute() const override { return 60; }
  int DataSeconds() const override { return 60; }
  int NamedMinute() const override { return 0; }

  std::span<const TimeField> Fields() const override { return kFields; }
  std::span<const ParityGroup> ParityGroups() const override { return {}; }
  int FlagBit(TimeFlag flag) const override {
    switch (flag) {
      case TimeFlag::SummerTime: return kDstToday;
      case TimeFlag::ZoneChange: return kDstYesterday;
      case TimeFlag::LeapSecond: return kLeapSecond;
      default: return -1;
    }
  }

  std::span<const int> Zones() const override { return kZones; }
  int ZoneAt(int64_t) const override { return 0; }

  // Bit 56 announces a leap second at the end of the month: at the end of
  // 23:59 UTC of its last day.
  bool LeapMinute(const DecodedMinute& m) const override {
    if (!m.leap_announced || m.hour != 23 || m.minute != 59) return false;
    const int year = FullYear(m.year);
    return m.day == DaysInMonth(year, m.month);
  }
  bool AfterLeapSecond(int64_t utc_minute) const override {
    if (utc_minute % 1440 != 0) return false;
    return CivilFromDays(utc_minute / 1440).day == 1;
  }
  // NIST: the leap second is a marker at second 60, like second 0 after it:
  // nothing tells it from the frame reference until the second after.
  LeapInsertion LeapSecondGoesIn() const override { return {59, kMarker}; }

  TimeBits ForetoldBits() const override {
    TimeBits t;
    for (const Digits& d : kDigits) t |= BitsOfDigits(d);
    for (int s : kZeroSeconds) t.Set(s);
    // Not the leap-year bit: NIST sets it some time after 1 January.
    // Which seconds are markers.
    for (int s = 0; s < 60; ++s) t.Set(kSecondBit + s);
    return t;
  }
  TimeBits FieldBits(FieldKind field) const override {
    for (const Digits& d : kDigits)
      if (d.kind == field) return BitsOfDigits(d);
    return {};
  }
  TimeBits ZoneBits() const override { return {}; }

  TimeBits ExpectedBits(const LegalMinute& m) const override {
    TimeBits t;
    PutDigits(t, kMinuteDigits, m.minute);
    PutDigits(t, kHourDigits, m.hour);
    PutDigits(t, kDayDigits, DayOfYear(m.year, m.month, m.day));
    PutDigits(t, kYearDigits, m.year % 100);
    for (int s : kMarkerSeconds) t.Set(kSecondBit + s);
    return t;
  }

  ExpectedMinute ExpectedSymbols(const LegalMinute& m) const override {
    return MarkedMinute(ExpectedBits(m), ForetoldBits(), kMarkerSeconds, kZero, kOne, kMarker);
  }

  TimeBits BitsOf(const MinuteSymbols& symbols) const override {
    return MarkedBitsOf(symbols, kOne, kMarker);
  }

  DecodedMinute Decode(const TimeBits& bits) const override {
    DecodedMinute m = ReadFields(bits);
    m.utc_ns = SecondZeroUtcNs(m);
    return m;
  }

 private:
  DecodedMinute ReadFields(const TimeBits& bits) const {
    DecodedMinute m;
    m.minute = static_cast<uint16_t>(ReadDigits(bits, kMinuteDigits));
    m.hour = static_cast<uint16_t>(ReadDigits(bits, kHourDigits));
    const int doy = ReadDigits(bits, kDayDigits);
    m.year = static_cast<uint16_t>(ReadDigits(bits, kYearDigits));
    m.utc_offset_hours = 0;
    m.leap_announced = bits.Test(kLeapSecond);
    m.zone_change_announced = bits.Test(kDstToday) != bits.Test(kDstYesterday);
    // No parity: every group counts as sound.
    m.parity_minute = m.parity_hour = m.parity_date = true;
    m.verdict = Judge(bits, m, doy);
    return m;
  }

  // What the transmitter can send: the unused bits 0, BCD digits, fields in
  // range, a day the year has, the leap-year bit of the year. Fills month,
  // day and weekday from the day of the year.
  static MinuteVerdict Judge(const TimeBits& bits, DecodedMinute& m, int doy) {
    for (int s : kZeroSeconds)
      if (bits.Test(s)) return MinuteVerdict::ConstantBits;
    if (!MarkersSound(bits, kMarkerSeconds)) return MinuteVerdict::ConstantBits;
    for (const Digits& d : kDigits)
      if (!DigitsSound(bits, d)) return MinuteVerdict::BcdDigit;
    if (m.minute > 59 || m.hour > 23 || doy < 1 || doy > 366) return MinuteVerdict::FieldRange;
    return FillDateOfDay(m, doy);
  }
};

}  // namespace

const TimeCodeFormat& WwvbCode() {
  static const Wwvb code;
  return code;
}

}  // namespace tempul
