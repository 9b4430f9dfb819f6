// JJY, the time code of NICT's transmitters at Ohtakadoya-yama (40 kHz) and
// Hagane-yama (60 kHz), by NICT's description of the JJY time code: each
// second begins with the carrier at full power, for 800 ms (a 0), 500 ms
// (a 1) or 200 ms (a marker); the full power is the receiver's pulse.
// Markers stand at seconds 9, 19, 29, 39, 49 and 59 (P1 .. P5, P0) and at
// second 0 (M), so two markers in a row begin the minute. The minute named
// is the one that began at M, in Japan Standard Time (UTC+9, no summer
// time). Bit i is the bit of second i.
//
// NICT: 1-3 minute 40 20 10, 5-8 minute 8 4 2 1; 12-13 hour 20 10, 15-18
// 8 4 2 1; 22-23 day of the year 200 100, 25-28 80 40 20 10, 30-33 8 4 2 1;
// 36 PA1 even parity of the hour bits, 37 PA2 of the minute bits; 41-44
// year 80 40 20 10, 45-48 8 4 2 1; 50-52 weekday 4 2 1 (0 Sunday); 53-54
// LS1 LS2 (1 1: a leap second is inserted at the end of the month). In
// minutes 15 and 45 the seconds 40 to 48 carry the call sign in Morse code
// and 50 to 55 notices of service interruption: no year, weekday or leap
// second then. In the minute that ends with a leap second (08:59 JST)
// second 59 is a 0 and P0 comes at second 60.
#include <algorithm>
#include <array>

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
constexpr Digits kYearDigits{FieldKind::Year, {41, 42, 43, 44, 45, 46, 47, 48}, {80, 40, 20, 10, 8, 4, 2, 1}, 8};
constexpr Digits kWeekdayDigits{FieldKind::Weekday, {50, 51, 52}, {4, 2, 1}, 3};
constexpr Digits kDigits[] = {kMinuteDigits, kHourDigits, kDayDigits, kYearDigits, kWeekdayDigits};
constexpr TimeField kFields[] = {{FieldKind::Minute, 1, 8, true, true},
                                 {FieldKind::Hour, 12, 7, true, true},
                                 {FieldKind::DayOfYear, 22, 12, true, true},
                                 {FieldKind::Year, 41, 8, true, true},
                                 {FieldKind::Weekday, 50, 3, false, true}};

constexpr int kPa1 = 36, kPa2 = 37, kLs1 = 53, kLs2 = 54;
constexpr int kMarkerSeconds[] = {0, 9, 19, 29, 39, 49, 59};
// Always 0 (SU1, SU2 and the spare bits).
constexpr int kZeroSeconds[] = {4, 10, 11, 14, 20, 21, 24, 34, 35, 38};
// Not sent in minutes 15 and 45, and 0 in the others but LS1, LS2.
constexpr int kLateZeroSeconds[] = {40, 55, 56, 57, 58};
constexpr int kCallSignFirst = 40, kCallSignLast = 48;

const ParityGroup kParityGroups[] = {
    {TimeBits::Range(12, 18) | [] { TimeBits t; t.Set(kPa1); return t; }(), false, MinuteVerdict::ParityHour},
    {TimeBits::Range(1, 8) | [] { TimeBits t; t.Set(kPa2); return t; }(), false, MinuteVerdict::ParityMinute},
};

constexpr int kZero = 0, kOne = 1, kMarker = 2;
constexpr SymbolShape kSymbols[] = {
    {"0", {{{0, 800}}}, 1, 0, SymbolRole::Data},
    {"1", {{{0, 500}}}, 1, 1, SymbolRole::Data},
    {"M", {{{0, 200}}}, 1, 0, SymbolRole::Marker},
};
constexpr LengthClass kLengthClasses[] = {
    {"M", 140, 260, kMarker},
    {"1", 420, 580, kOne},
    {"0", 720, 880, kZero},
};
constexpr MarkLengths kMarks{100, 950};
constexpr int kZones[] = {9};

bool CallSignMinute(int minute) { return minute == 15 || minute == 45; }


class Jjy final : public TimeCodeFormat {
 public:
  std::string_view Name() const override { return "jjy"; }
  std::span<const SymbolShape> Symbols() const override { return kSymbols; }
  std::span<const LengthClass> LengthClasses() const override { return kLengthClasses; }
  MarkLengths Marks() const override { return kMarks; }
  // 500 ms is a 1, 800 ms a 0.
  float SoftBit(MonoNs length) const override {
    const double ms = static_cast<double>(length) / static_cast<double>(kNsPerMs);
    return static_cast<float>(std::clamp((650 - ms) / 25, -1.0, 1.0));
  }

  MinuteMarkKind MinuteMark() const override { return MinuteMarkKind::TwoMarkers; }
  int SecondsPerMinute() const override { return 60; }
  int DataSeconds() const override { return 60; }
  int NamedMinute() const override { return 0; }

  std::span<const TimeField> Fields() const override { return kFields; }
  std::span<const ParityGroup> ParityGroups() const override { return kParityGroups; }
  int FlagBit(TimeFlag flag) const override { return flag == TimeFlag::LeapSecond ? kLs1 : -1; }

  std::span<const int> Zones() const override { return kZones; }
  int ZoneAt(int64_t) const override { return 9; }

  // LS1 and LS2 announce a leap second at the end of the month (UTC): after
  // 08:59 JST of the first day of the next.
  bool LeapMinute(const DecodedMinute& m) const override {
    return m.leap_announced && m.hour == 8 && m.minute == 59 && m.day == 1;
  }
  bool AfterLeapSecond(int64_t utc_minute) const override {
    if (utc_minute % 1440 != 0) return false;
    return CivilFromDays(utc_minute / 1440).day == 1;
  }
  // Without the leap second P0 stands at second 59; with it, second 59 is a
  // 0 and P0 moves to second 60.
  LeapInsertion LeapSecondGoesIn() const override { return {58, kZero}; }

  TimeBits ForetoldBits() const override {
    TimeBits t;
    for (const Digits& d : {kMinuteDigits, kHourDigits, kDayDigits}) t |= BitsOfDigits(d);
    for (int s : kZeroSeconds) t.Set(s);
    t.Set(kPa1);
    t.Set(kPa2);
    // Year and weekday, which minutes 15 and 45 do not send, count in the
    // others through ExpectedBits.
    t |= BitsOfDigits(kYearDigits);
    t |= BitsOfDigits(kWeekdayDigits);
    // Which seconds are markers, but the call sign's (Morse code).
    for (int s = 0; s < 60; ++s)
      if (s < kCallSignFirst || s > kCallSignLast) t.Set(kSecondBit + s);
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
    if (!kParityGroups[0].SoundIn(t)) t.Set(kPa1);
    if (!kParityGroups[1].SoundIn(t)) t.Set(kPa2);
    if (!CallSignMinute(m.minute)) {
      PutDigits(t, kYearDigits, m.year % 100);
      PutDigits(t, kWeekdayDigits, m.weekday % 7);
    }
    for (int s : kMarkerSeconds) t.Set(kSecondBit + s);
    return t;
  }

  // The call sign's seconds of minutes 15 and 45 are not foretold.
  ExpectedMinute ExpectedSymbols(const LegalMinute& m) const override {
    TimeBits foretold = ForetoldBits();
    if (CallSignMinute(m.minute))
      for (int s = kCallSignFirst; s <= kCallSignLast; ++s) foretold.Set(s, false);
    return MarkedMinute(ExpectedBits(m), foretold, kMarkerSeconds, kZero, kOne, kMarker);
  }

  TimeBits BitsOf(const MinuteSymbols& symbols) const override {
    return MarkedBitsOf(symbols, kOne, kMarker);
  }

  // A minute 15 or 45 names no year: it is refused alone (the vote across
  // minutes takes the year from the others).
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
    m.utc_offset_hours = 9;
    m.leap_announced = bits.Test(kLs1) && bits.Test(kLs2);
    m.parity_hour = kParityGroups[0].SoundIn(bits);
    m.parity_minute = kParityGroups[1].SoundIn(bits);
    m.parity_date = true;
    m.verdict = ParityVerdict(kParityGroups, bits);
    if (m.verdict != MinuteVerdict::Accepted) return m;
    m.verdict = Judge(bits, m, doy);
    return m;
  }

  static MinuteVerdict Judge(const TimeBits& bits, DecodedMinute& m, int doy) {
    for (int s : kZeroSeconds)
      if (bits.Test(s)) return MinuteVerdict::ConstantBits;
    if (!MarkersSound(bits, kMarkerSeconds)) return MinuteVerdict::ConstantBits;
    if (m.minute > 59 || m.hour > 23 || doy < 1 || doy > 366) return MinuteVerdict::FieldRange;
    if (CallSignMinute(m.minute)) return MinuteVerdict::FieldRange;  // no year sent
    for (int s : kLateZeroSeconds)
      if (bits.Test(s)) return MinuteVerdict::ConstantBits;
    for (const Digits& d : kDigits)
      if (!DigitsSound(bits, d)) return MinuteVerdict::BcdDigit;
    const MinuteVerdict date = FillDateOfDay(m, doy);
    if (date != MinuteVerdict::Accepted) return date;
    if (ReadDigits(bits, kWeekdayDigits) != m.weekday % 7) return MinuteVerdict::Weekday;
    return MinuteVerdict::Accepted;
  }
};

}  // namespace

const TimeCodeFormat& JjyCode() {
  static const Jjy code;
  return code;
}

}  // namespace tempul
