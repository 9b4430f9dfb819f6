// DCF77, the time code of the long-wave transmitter at Mainflingen: in each
// second but the last the carrier is reduced from the second's start for
// 100 ms (a 0) or 200 ms (a 1); the receiver's pulse is that reduction.
// Second 59 has no reduction, so the next pulse begins the minute. Seconds 0
// to 58 carry bits 0 to 58 of the telegram, which names the coming minute
// (the one beginning at the next minute mark) in German legal time.
#include <algorithm>
#include <array>

#include "decoder/Century.h"
#include "decoder/TimeCodeFormat.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

// --- Where each item lies in the minute's bits (bit i: second i) ---
constexpr int kMinuteMarkBit = 0;  // always 0
constexpr int kBackupAntenna = 15;
constexpr int kZoneChange = 16;  // a change between summer and winter time follows
constexpr int kSummerTime = 17;  // CEST, UTC+2
constexpr int kWinterTime = 18;  // CET, UTC+1
constexpr int kLeapSecond = 19;  // a leap second follows
constexpr int kTimeStart = 20;   // always 1

constexpr TimeField kMinute{FieldKind::Minute, 21, 7};
constexpr int kMinuteParity = 28;
constexpr TimeField kHour{FieldKind::Hour, 29, 6};
constexpr int kHourParity = 35;
constexpr TimeField kDay{FieldKind::Day, 36, 6};
constexpr TimeField kWeekday{FieldKind::Weekday, 42, 3, false};  // 1 Monday .. 7 Sunday
constexpr TimeField kMonth{FieldKind::Month, 45, 5};
constexpr TimeField kYear{FieldKind::Year, 50, 8};  // two digits
constexpr int kDateParity = 58;

constexpr TimeField kFields[] = {kMinute, kHour, kDay, kWeekday, kMonth, kYear};

// Each group, its parity bit included, holds an even number of 1 bits.
constexpr ParityGroup kParityGroups[] = {
    {TimeBits::Range(21, 28), false, MinuteVerdict::ParityMinute},
    {TimeBits::Range(29, 35), false, MinuteVerdict::ParityHour},
    {TimeBits::Range(36, 58), false, MinuteVerdict::ParityDate},
};

// Seconds 0 to 58 carry bits; second 59 has no pulse.
constexpr int kDataSeconds = 59;
constexpr int kGapSecond = 59;

// --- The second ---
constexpr int kZero = 0, kOne = 1, kGap = 2;
constexpr SymbolShape kSymbols[] = {
    {"0", {{{0, 100}}}, 1, 0, SymbolRole::Data},
    {"1", {{{0, 200}}}, 1, 1, SymbolRole::Data},
    {"gap", {}, 0, 0, SymbolRole::Minute},
};
// Real receivers give 0 marks of 70 to 130 ms and 1 marks of 170 to 230 ms;
// these bands hold them with a margin, and what lies outside both is a spike
// or a broken mark.
constexpr LengthClass kLengthClasses[] = {
    {"0", 60, 140, kZero},
    {"1", 160, 250, kOne},
};
// Pulses shorter than this are spikes, longer ones interference; neither is
// a second mark.
constexpr MarkLengths kMarks{50, 350};

// The soft value of a mark's length: the border between a 0 and a 1, and how
// far from it a length is sure.
constexpr double kBorderMs = 150;
constexpr double kSureMs = 25;
// Beyond this a mark is more and more likely to be a 1 lengthened by
// interference, or interference alone.
constexpr double kLongMs = 250;
constexpr double kFadeMs = 100;
// Below this a short 0 shades into a spike.
constexpr double kShortMs = 70;

constexpr int kZones[] = {1, 2};  // CET, CEST

constexpr int64_t kMinutesPerDay = 1440;

// --- What a time transmits ---

// The BCD bits of a value placed from bit `first` on.
constexpr uint64_t Bcd(int value, int first, int count) {
  constexpr int kWeights[8] = {1, 2, 4, 8, 10, 20, 40, 80};
  uint64_t mask = 0;
  for (int k = count - 1; k >= 0; --k) {
    if (value >= kWeights[k]) {
      mask |= uint64_t{1} << (first + k);
      value -= kWeights[k];
    }
  }
  return mask;
}

// A field with its parity bit (even parity over the field and the bit).
constexpr uint64_t WithParity(uint64_t mask, int parity_bit) {
  return std::popcount(mask) % 2 != 0 ? mask | (uint64_t{1} << parity_bit) : mask;
}

template <int N, typename F>
constexpr std::array<uint64_t, N> Table(F f) {
  std::array<uint64_t, N> t{};
  for (int v = 0; v < N; ++v) t[v] = f(v);
  return t;
}

constexpr auto kMinuteBits =
    Table<60>([](int v) { return WithParity(Bcd(v, kMinute.first, kMinute.count), kMinuteParity); });
constexpr auto kHourBits =
    Table<24>([](int v) { return WithParity(Bcd(v, kHour.first, kHour.count), kHourParity); });
constexpr auto kDayBits = Table<32>([](int v) { return Bcd(v, kDay.first, kDay.count); });
constexpr auto kMonthBits = Table<13>([](int v) { return Bcd(v, kMonth.first, kMonth.count); });
constexpr auto kYearBits = Table<100>([](int v) { return Bcd(v, kYear.first, kYear.count); });

constexpr uint64_t kConstantBits = uint64_t{1} << kTimeStart;

// 0 (always 0), the zone bits, 20 (always 1) and 21 to 58.
constexpr uint64_t kForetold = (uint64_t{1} << kMinuteMarkBit) | (uint64_t{1} << kSummerTime) |
                               (uint64_t{1} << kWinterTime) | (((uint64_t{1} << 39) - 1) << kTimeStart);

constexpr TimeBits Low(uint64_t word) { return TimeBits{{word, 0}}; }

// --- Decoding ---

int Bit(const TimeBits& bits, int index) { return bits.Test(index) ? 1 : 0; }

// Plain binary value of count bits from first on, lowest bit first.
int Binary(const TimeBits& bits, int first, int count) {
  int value = 0;
  for (int k = 0; k < count; ++k) value |= Bit(bits, first + k) << k;
  return value;
}

// Weighted sum (1, 2, 4, 8, 10, 20, 40, 80) of the field's bits.
uint16_t Bcd(const TimeBits& bits, const TimeField& field) {
  static constexpr uint16_t kWeights[] = {1, 2, 4, 8, 10, 20, 40, 80};
  uint16_t sum = 0;
  for (int k = 0; k < field.count && k < 8; ++k)
    sum = static_cast<uint16_t>(sum + kWeights[k] * Bit(bits, field.first + k));
  return sum;
}

// Whether the minute is one the transmitter can send: the constant bits are
// right, exactly one of the two time-zone bits is set, every BCD digit is a
// decimal digit, every field lies within its range, the day exists in its
// month and year and the weekday is the one of that date. Spikes between the
// marks, and two wrong marks in one parity group, make minutes with even
// parity that fail here.
MinuteVerdict JudgeTransmittable(const TimeBits& bits, const DecodedMinute& m) {
  if (Bit(bits, kMinuteMarkBit) != 0 || Bit(bits, kTimeStart) != 1) return MinuteVerdict::ConstantBits;
  if (Bit(bits, kSummerTime) == Bit(bits, kWinterTime)) return MinuteVerdict::ZoneBits;

  // The units (four bits) and the tens (the rest) of each BCD field.
  for (const TimeField& field : kFields) {
    if (!field.bcd) continue;
    if (Binary(bits, field.first, 4) > 9 || Binary(bits, field.first + 4, field.count - 4) > 9)
      return MinuteVerdict::BcdDigit;
  }

  if (m.minute > 59 || m.hour > 23 || m.day < 1 || m.day > 31 || m.weekday < 1 || m.month < 1 ||
      m.month > 12)
    return MinuteVerdict::FieldRange;
  const int year = FullYear(m.year);
  if (m.day > DaysInMonth(year, m.month)) return MinuteVerdict::DayOfMonth;
  const int sunday_first = WeekdayFromDays(DaysFromCivil(year, m.month, m.day));  // 0 Sunday
  if (m.weekday != (sunday_first == 0 ? 7 : sunday_first)) return MinuteVerdict::Weekday;
  return MinuteVerdict::Accepted;
}

// --- German legal time ---

// The instant (minutes since 1970) of 01:00 UTC on the last Sunday of a
// month of 31 days: where summer time begins (March) and ends (October).
int64_t LastSundayOneUtc(int64_t year, int month) {
  const int64_t last = DaysFromCivil(year, month, 31);
  const int64_t sunday = last - WeekdayFromDays(last);  // 0 Sunday
  return sunday * kMinutesPerDay + 60;
}

class Dcf77 final : public TimeCodeFormat {
 public:
  std::string_view Name() const override { return "dcf77"; }

  std::span<const SymbolShape> Symbols() const override { return kSymbols; }
  std::span<const LengthClass> LengthClasses() const override { return kLengthClasses; }
  MarkLengths Marks() const override { return kMarks; }

  float SoftBit(MonoNs length) const override {
    const double ms = static_cast<double>(length) / static_cast<double>(kNsPerMs);
    double v = std::clamp((ms - kBorderMs) / kSureMs, -1.0, 1.0);
    if (ms > kLongMs) v *= std::max(0.0, 1 - (ms - kLongMs) / kFadeMs);
    const double shortest = kMarks.shortest_ms;
    if (ms < kShortMs) v *= std::clamp((ms - shortest) / (kShortMs - shortest), 0.0, 1.0);
    return static_cast<float>(v);
  }

  MinuteMarkKind MinuteMark() const override { return MinuteMarkKind::MissingPulse; }
  int SecondsPerMinute() const override { return 60; }
  int DataSeconds() const override { return kDataSeconds; }
  int NamedMinute() const override { return 1; }

  std::span<const TimeField> Fields() const override { return kFields; }
  std::span<const ParityGroup> ParityGroups() const override { return kParityGroups; }

  int FlagBit(TimeFlag flag) const override {
    switch (flag) {
      case TimeFlag::BackupAntenna: return kBackupAntenna;
      case TimeFlag::ZoneChange: return kZoneChange;
      case TimeFlag::SummerTime: return kSummerTime;
      case TimeFlag::WinterTime: return kWinterTime;
      case TimeFlag::LeapSecond: return kLeapSecond;
    }
    return -1;
  }

  std::span<const int> Zones() const override { return kZones; }

  // CEST from the last Sunday of March 01:00 UTC to the last Sunday of
  // October 01:00 UTC.
  int ZoneAt(int64_t utc_minute) const override {
    const int64_t year = CivilFromDays(FloorDiv(utc_minute, kMinutesPerDay)).year;
    return utc_minute >= LastSundayOneUtc(year, 3) && utc_minute < LastSundayOneUtc(year, 10) ? 2 : 1;
  }

  // Bit 19 announces a leap second for the hour before it; it is inserted
  // at the end of the last minute of a UTC hour, which is minute 59 of the
  // legal time (the zones are whole hours).
  bool LeapMinute(const DecodedMinute& m) const override { return m.leap_announced && m.minute == 59; }
  bool AfterLeapSecond(int64_t utc_minute) const override { return utc_minute % 60 == 0; }
  // The leap second is a 0 in second 59; the gap follows as second 60.
  LeapInsertion LeapSecondGoesIn() const override { return {kGapSecond - 1, kZero}; }

  TimeBits ForetoldBits() const override { return Low(kForetold); }

  TimeBits FieldBits(FieldKind field) const override {
    switch (field) {
      case FieldKind::Minute: return TimeBits::Range(kMinute.first, kMinuteParity);
      case FieldKind::Hour: return TimeBits::Range(kHour.first, kHourParity);
      case FieldKind::Day: return TimeBits::Range(kDay.first, kDay.first + kDay.count - 1);
      case FieldKind::Weekday: return TimeBits::Range(kWeekday.first, kWeekday.first + kWeekday.count - 1);
      case FieldKind::Month: return TimeBits::Range(kMonth.first, kMonth.first + kMonth.count - 1);
      case FieldKind::Year: return TimeBits::Range(kYear.first, kYear.first + kYear.count - 1);
      case FieldKind::DayOfYear: return {};
    }
    return {};
  }
  TimeBits ZoneBits() const override { return TimeBits::Range(kSummerTime, kWinterTime); }

  TimeBits ExpectedBits(const LegalMinute& m) const override {
    const uint64_t date = kDayBits[m.day & 31] |
                          (static_cast<uint64_t>(m.weekday & 7) << kWeekday.first) |
                          kMonthBits[m.month % 13] | kYearBits[m.year % 100];
    const uint64_t zone = uint64_t{1} << (m.zone == 2 ? kSummerTime : kWinterTime);
    return Low(kConstantBits | zone | kMinuteBits[m.minute % 60] | kHourBits[m.hour % 24] |
               WithParity(date, kDateParity));
  }

  ExpectedMinute ExpectedSymbols(const LegalMinute& m) const override {
    const TimeBits bits = ExpectedBits(m);
    ExpectedMinute e;
    e.symbols.count = 60;
    for (int s = 0; s < kDataSeconds; ++s) {
      e.symbols.at[static_cast<size_t>(s)] = static_cast<uint8_t>(bits.Test(s) ? kOne : kZero);
      e.foretold[static_cast<size_t>(s)] = (kForetold >> s) & 1;
    }
    e.symbols.at[kGapSecond] = kGap;
    e.foretold[kGapSecond] = true;
    return e;
  }

  TimeBits BitsOf(const MinuteSymbols& symbols) const override {
    TimeBits bits;
    for (int s = 0; s < std::min(symbols.count, kDataSeconds); ++s)
      bits.Set(s, kSymbols[std::min<size_t>(symbols.at[static_cast<size_t>(s)], kGap)].bits & 1);
    return bits;
  }

  DecodedMinute Decode(const TimeBits& bits) const override {
    DecodedMinute m;
    m.minute = Bcd(bits, kMinute);
    m.hour = Bcd(bits, kHour);
    m.day = Bcd(bits, kDay);
    m.month = Bcd(bits, kMonth);
    m.year = Bcd(bits, kYear);
    m.weekday = static_cast<uint8_t>(Binary(bits, kWeekday.first, kWeekday.count));
    m.utc_offset_hours = Bit(bits, kSummerTime) ? 2 : 1;
    m.leap_announced = Bit(bits, kLeapSecond) != 0;
    m.zone_change_announced = Bit(bits, kZoneChange) != 0;
    m.parity_minute = kParityGroups[0].SoundIn(bits);
    m.parity_hour = kParityGroups[1].SoundIn(bits);
    m.parity_date = kParityGroups[2].SoundIn(bits);

    m.utc_ns = SecondZeroUtcNs(m);

    m.verdict = ParityVerdict(kParityGroups, bits);
    if (m.verdict != MinuteVerdict::Accepted) return m;
    m.verdict = JudgeTransmittable(bits, m);
    return m;
  }
};

}  // namespace

const TimeCodeFormat& Dcf77Code() {
  static const Dcf77 code;
  return code;
}

}  // namespace tempul
