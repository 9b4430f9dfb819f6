// MSF, the time code of the UK's 60 kHz transmitter at Anthorn, by NPL's
// "MSF 60 kHz Time and Date Code": each second begins with the carrier off
// for 100 ms; bit A is the carrier off from 100 to 200 ms, bit B from 200 to
// 300 ms, so that a receiver's pulse (the carrier off) is 100 ms for A0 B0,
// 200 ms for A1 B0, 300 ms for A1 B1, and two pulses of 100 ms for A0 B1.
// Second 0 is the minute marker, the carrier off for 500 ms. Seconds 17 to
// 59 name the coming minute (the one that begins at the next marker) in UK
// civil time, GMT or BST (UTC+1). Bit A of second s is bit s of the
// telegram, bit B is bit kSecondBit + s.
//
// The leap second is not announced in the code; NPL inserts it as a second
// A0 B0 after second 16, so a decoder sees the next marker a second late and
// finds the minute again.
#include <algorithm>
#include <array>

#include "decoder/Century.h"
#include "decoder/TimeCodeFormat.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

constexpr int B(int second) { return kSecondBit + second; }

// --- Where each item lies (NPL: 17A-24A year, 25A-29A month, 30A-35A day,
// 36A-38A weekday 0 = Sunday, 39A-44A hour, 45A-51A minute, all BCD with
// the most significant weight first; 52A-59A 01111110; 53B BST changes
// soon; 54B-57B odd parity; 58B BST in effect) ---
constexpr TimeField kYear{FieldKind::Year, 17, 8, true, true};
constexpr TimeField kMonth{FieldKind::Month, 25, 5, true, true};
constexpr TimeField kDay{FieldKind::Day, 30, 6, true, true};
constexpr TimeField kWeekday{FieldKind::Weekday, 36, 3, false, true};
constexpr TimeField kHour{FieldKind::Hour, 39, 6, true, true};
constexpr TimeField kMinute{FieldKind::Minute, 45, 7, true, true};
constexpr TimeField kFields[] = {kYear, kMonth, kDay, kWeekday, kHour, kMinute};

constexpr int kIdentFirst = 52, kIdentLast = 59;  // A bits 0 1 1 1 1 1 1 0
constexpr int kSummerWarning = B(53);
constexpr int kSummerTime = B(58);

constexpr TimeBits With(TimeBits bits, int b) {
  bits.Set(b);
  return bits;
}

const ParityGroup kParityGroups[] = {
    {With(TimeBits::Range(17, 24), B(54)), true, MinuteVerdict::ParityDate},
    {With(TimeBits::Range(25, 35), B(55)), true, MinuteVerdict::ParityDate},
    {With(TimeBits::Range(36, 38), B(56)), true, MinuteVerdict::ParityDate},
    {With(TimeBits::Range(39, 51), B(57)), true, MinuteVerdict::ParityMinute},
};

// --- The second ---
constexpr int kMarker = 0, kA0B0 = 1, kA1B0 = 2, kA0B1 = 3, kA1B1 = 4;
constexpr SymbolShape kSymbols[] = {
    {"M", {{{0, 500}}}, 1, 0, SymbolRole::Minute},
    {"00", {{{0, 100}}}, 1, 0, SymbolRole::Data},
    {"10", {{{0, 200}}}, 1, 1, SymbolRole::Data},
    {"01", {{{0, 100}, {200, 300}}}, 2, 2, SymbolRole::Data},
    {"11", {{{0, 300}}}, 1, 3, SymbolRole::Data},
};
constexpr LengthClass kLengthClasses[] = {
    {"100", 60, 140, kA0B0},
    {"200", 160, 250, kA1B0},
    {"300", 260, 360, kA1B1},
    {"500", 420, 600, kMarker},
};
constexpr MarkLengths kMarks{50, 650};

constexpr int kZones[] = {0, 1};  // GMT, BST
constexpr int64_t kMinutesPerDay = 1440;

// BCD with the most significant weight first, count bits from first.
int Bcd(const TimeBits& bits, const TimeField& f) {
  static constexpr int kWeights[8] = {80, 40, 20, 10, 8, 4, 2, 1};
  int v = 0;
  for (int k = 0; k < f.count; ++k)
    if (bits.Test(f.first + k)) v += kWeights[8 - f.count + k];
  return v;
}
void PutBcd(TimeBits& bits, const TimeField& f, int value) {
  static constexpr int kWeights[8] = {80, 40, 20, 10, 8, 4, 2, 1};
  for (int k = 0; k < f.count; ++k) {
    const int w = kWeights[8 - f.count + k];
    if (value >= w) {
      bits.Set(f.first + k);
      value -= w;
    }
  }
}
// The BCD digits (units, the low four weights; tens, the rest) are digits.
bool DigitsSound(const TimeBits& bits, const TimeField& f) {
  int units = 0, tens = 0;
  static constexpr int kWeights[8] = {80, 40, 20, 10, 8, 4, 2, 1};
  for (int k = 0; k < f.count; ++k) {
    const int w = kWeights[8 - f.count + k];
    if (!bits.Test(f.first + k)) continue;
    if (w < 10) units += w;
    else tens += w / 10;
  }
  return units <= 9 && tens <= 9;
}

int64_t LastSundayOneUtc(int64_t year, int month) {
  const int64_t last = DaysFromCivil(year, month, 31);
  return (last - WeekdayFromDays(last)) * kMinutesPerDay + 60;
}

TimeBits ForetoldMask() {
  TimeBits t = TimeBits::Range(17, 59);
  for (int s = 54; s <= 59; ++s) t.Set(B(s));
  return t;
}

class Msf final : public TimeCodeFormat {
 public:
  std::string_view Name() const override { return "msf"; }
  std::span<const SymbolShape> Symbols() const override { return kSymbols; }
  std::span<const LengthClass> LengthClasses() const override { return kLengthClasses; }
  MarkLengths Marks() const override { return kMarks; }

  // Bit A from one pulse's length: 100 ms is A0, 200 and 300 ms are A1.
  float SoftBit(MonoNs length) const override {
    const double ms = static_cast<double>(length) / static_cast<double>(kNsPerMs);
    return static_cast<float>(std::clamp((ms - 150) / 25, -1.0, 1.0));
  }

  MinuteMarkKind MinuteMark() const override { return MinuteMarkKind::LongPulse; }
  int SecondsPerMinute() const override { return 60; }
  int DataSeconds() const override { return 60; }
  int NamedMinute() const override { return 1; }

  std::span<const TimeField> Fields() const override { return kFields; }
  std::span<const ParityGroup> ParityGroups() const override { return kParityGroups; }
  int FlagBit(TimeFlag flag) const override {
    switch (flag) {
      case TimeFlag::ZoneChange: return kSummerWarning;
      case TimeFlag::SummerTime: return kSummerTime;
      default: return -1;
    }
  }

  std::span<const int> Zones() const override { return kZones; }
  // BST from the last Sunday of March 01:00 UTC to the last Sunday of
  // October 01:00 UTC.
  int ZoneAt(int64_t utc_minute) const override {
    const int64_t year = CivilFromDays(FloorDiv(utc_minute, kMinutesPerDay)).year;
    return utc_minute >= LastSundayOneUtc(year, 3) && utc_minute < LastSundayOneUtc(year, 10) ? 1 : 0;
  }

  // Not announced: no minute is known to have 61 seconds, but one may, at
  // the end of a month (UTC), as everywhere.
  bool LeapMinute(const DecodedMinute&) const override { return false; }
  bool AfterLeapSecond(int64_t utc_minute) const override {
    return utc_minute % kMinutesPerDay == 0 && CivilFromDays(utc_minute / kMinutesPerDay).day == 1;
  }
  // NPL puts the leap second in after second 16 as a 0 (bits 17 to 59 come a
  // second later).
  LeapInsertion LeapSecondGoesIn() const override { return {16, kA0B0}; }

  TimeBits ForetoldBits() const override { return ForetoldMask(); }
  TimeBits FieldBits(FieldKind field) const override {
    for (const TimeField& f : kFields)
      if (f.kind == field) return TimeBits::Range(f.first, f.first + f.count - 1);
    return {};
  }
  TimeBits ZoneBits() const override {
    TimeBits t;
    t.Set(kSummerTime);
    return t;
  }

  TimeBits ExpectedBits(const LegalMinute& m) const override {
    TimeBits t;
    PutBcd(t, kYear, m.year % 100);
    PutBcd(t, kMonth, m.month);
    PutBcd(t, kDay, m.day);
    PutBcd(t, kWeekday, m.weekday % 7);
    PutBcd(t, kHour, m.hour);
    PutBcd(t, kMinute, m.minute);
    for (int s = 53; s <= 58; ++s) t.Set(s);
    for (const ParityGroup& g : kParityGroups)
      if (!g.SoundIn(t)) {
        // The parity bit is the group's bit in the B half.
        g.bits.ForEach([&](int b) {
          if (b >= kSecondBit) t.Set(b);
        });
      }
    if (m.zone == 1) t.Set(kSummerTime);
    return t;
  }

  ExpectedMinute ExpectedSymbols(const LegalMinute& m) const override {
    const TimeBits t = ExpectedBits(m);
    ExpectedMinute e;
    e.symbols.count = 60;
    e.symbols.at[0] = kMarker;
    e.foretold[0] = true;
    for (int s = 1; s < 60; ++s) {
      const bool a = t.Test(s), b = t.Test(B(s));
      e.symbols.at[static_cast<size_t>(s)] =
          static_cast<uint8_t>(a ? (b ? kA1B1 : kA1B0) : (b ? kA0B1 : kA0B0));
      // DUT1 (1-16) and the warning (53B) are not fixed by the time.
      e.foretold[static_cast<size_t>(s)] = s >= 17 && s != 53;
    }
    return e;
  }

  TimeBits BitsOf(const MinuteSymbols& symbols) const override {
    TimeBits t;
    for (int s = 1; s < std::min(symbols.count, 60); ++s) {
      const uint8_t bits = kSymbols[std::min<size_t>(symbols.at[static_cast<size_t>(s)], kA1B1)].bits;
      t.Set(s, bits & 1);
      t.Set(B(s), (bits >> 1) & 1);
    }
    return t;
  }

  DecodedMinute Decode(const TimeBits& bits) const override {
    DecodedMinute m = ReadFields(bits);
    m.utc_ns = SecondZeroUtcNs(m);
    return m;
  }

 private:
  DecodedMinute ReadFields(const TimeBits& bits) const {
    DecodedMinute m;
    m.year = static_cast<uint16_t>(Bcd(bits, kYear));
    m.month = static_cast<uint16_t>(Bcd(bits, kMonth));
    m.day = static_cast<uint16_t>(Bcd(bits, kDay));
    const int weekday = Bcd(bits, kWeekday);
    m.weekday = static_cast<uint8_t>(weekday == 0 ? 7 : weekday);
    m.hour = static_cast<uint16_t>(Bcd(bits, kHour));
    m.minute = static_cast<uint16_t>(Bcd(bits, kMinute));
    m.utc_offset_hours = bits.Test(kSummerTime) ? 1 : 0;
    m.zone_change_announced = bits.Test(kSummerWarning);
    m.parity_date = kParityGroups[0].SoundIn(bits) && kParityGroups[1].SoundIn(bits) &&
                    kParityGroups[2].SoundIn(bits);
    m.parity_minute = m.parity_hour = kParityGroups[3].SoundIn(bits);
    m.verdict = ParityVerdict(kParityGroups, bits);
    if (m.verdict != MinuteVerdict::Accepted) return m;
    m.verdict = Judge(bits, m, weekday);
    return m;
  }

  // What a transmitter can send: the minute identifier, BCD digits, fields
  // in range, a day of its month, the weekday of the date.
  static MinuteVerdict Judge(const TimeBits& bits, const DecodedMinute& m, int weekday) {
    for (int s = kIdentFirst; s <= kIdentLast; ++s)
      if (bits.Test(s) != (s != kIdentFirst && s != kIdentLast)) return MinuteVerdict::ConstantBits;
    for (const TimeField& f : kFields)
      if (f.bcd && !DigitsSound(bits, f)) return MinuteVerdict::BcdDigit;
    if (m.minute > 59 || m.hour > 23 || m.day < 1 || m.day > 31 || m.month < 1 || m.month > 12 ||
        weekday > 6)
      return MinuteVerdict::FieldRange;
    const int year = FullYear(m.year);
    if (m.day > DaysInMonth(year, m.month)) return MinuteVerdict::DayOfMonth;
    if (weekday != WeekdayFromDays(DaysFromCivil(year, m.month, m.day))) return MinuteVerdict::Weekday;
    return MinuteVerdict::Accepted;
  }
};

}  // namespace

const TimeCodeFormat& MsfCode() {
  static const Msf code;
  return code;
}

}  // namespace tempul
