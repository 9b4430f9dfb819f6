#include "decoder/DecoderState.h"

#include "decoder/Century.h"
#include "decoder/Plausibility.h"
#include "decoder/TelegramBits.h"
#include "settings/Settings.h"
#include "time/CivilDate.h"

namespace tempul {

DecoderStateRecord DecoderState;

SharedTelegram& SharedTelegram::operator=(const Telegram& t) {
  Minute = t.Minute;
  Hour = t.Hour;
  Day = t.Day;
  Month = t.Month;
  Year = t.Year;
  return *this;
}

Telegram SharedTelegram::Get() const {
  Telegram t;
  t.Minute = Minute;
  t.Hour = Hour;
  t.Day = Day;
  t.Month = Month;
  t.Year = Year;
  return t;
}

void ResetDecoderState() {
  DecoderState = DecoderStateRecord{};
}

uint16_t DecodeBcd(uint16_t first, uint16_t count) {
  static constexpr uint16_t kWeights[] = {1, 2, 4, 8, 10, 20, 40, 80};
  uint16_t sum = 0;
  for (uint16_t k = 0; k < count && k < 8; ++k) {
    const unsigned index = unsigned{first} + k;
    if (index >= kBitCount) break;
    sum = static_cast<uint16_t>(sum + kWeights[k] * DecoderState.Bits[index]);
  }
  return sum;
}

namespace {

using telegram::BitRange;

int Bit(int index) { return DecoderState.Bits[index] != 0 ? 1 : 0; }

// Plain binary value of the bits, lowest bit first.
int Binary(BitRange bits) {
  int value = 0;
  for (int k = 0; k < bits.count; ++k) value |= Bit(bits.first + k) << k;
  return value;
}

uint16_t Bcd(BitRange field) {
  return DecodeBcd(static_cast<uint16_t>(field.first), static_cast<uint16_t>(field.count));
}

// Whether the group holds an even number of 1 bits.
bool EvenParity(BitRange group) {
  int ones = 0;
  for (int i = group.first; i <= group.last(); ++i) ones += Bit(i);
  return ones % 2 == 0;
}

// Whether the minute is one a transmitter can send: the constant bits are
// right, exactly one of the two time-zone bits is set, every BCD digit is a
// decimal digit, every field lies within its range, the day exists in its
// month and year and the weekday is the one of that date. Spikes between the
// marks, and two wrong marks in one parity group, make minutes with even
// parity that fail here.
MinuteVerdict JudgeTransmittable(const DecodedMinute& m) {
  using namespace telegram;
  if (Bit(kMinuteMarkBit) != 0 || Bit(kTimeStart) != 1) return MinuteVerdict::ConstantBits;
  if (Bit(kSummerTime) == Bit(kWinterTime)) return MinuteVerdict::ZoneBits;

  // The units (four bits) and the tens (the rest) of each BCD field.
  for (const BitRange field : {kMinute, kHour, kDay, kMonth, kYear}) {
    if (Binary({field.first, 4}) > 9 || Binary({field.first + 4, field.count - 4}) > 9)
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

}  // namespace

DecodedMinute DecodeTelegram() {
  using namespace telegram;
  DecodedMinute m;
  m.minute = Bcd(kMinute);
  m.hour = Bcd(kHour);
  m.day = Bcd(kDay);
  m.month = Bcd(kMonth);
  m.year = Bcd(kYear);
  m.weekday = static_cast<uint8_t>(Binary(kWeekday));
  m.utc_offset_hours = Bit(kSummerTime) ? 2 : 1;
  m.leap_announced = Bit(kLeapSecond) != 0;
  m.zone_change_announced = Bit(kZoneChange) != 0;
  m.parity_minute = EvenParity(kMinuteGroup);
  m.parity_hour = EvenParity(kHourGroup);
  m.parity_date = EvenParity(kDateGroup);

  // Written whatever the verdict: they show what the minute carried.
  DecoderState.Minute = m.minute;
  DecoderState.Hour = m.hour;
  DecoderState.Day = m.day;
  DecoderState.Month = m.month;
  DecoderState.Year = m.year;

  if (!m.parity_minute)
    m.verdict = MinuteVerdict::ParityMinute;
  else if (!m.parity_hour)
    m.verdict = MinuteVerdict::ParityHour;
  else if (!m.parity_date)
    m.verdict = MinuteVerdict::ParityDate;
  else
    m.verdict = JudgeTransmittable(m);
  if (!m.accepted()) DecoderState.TimeSet = 0;
  return m;
}

Telegram TelegramOf(const DecodedMinute& m) {
  Telegram t;
  t.Minute = static_cast<uint8_t>(m.minute & 0xFF);
  t.Hour = static_cast<uint8_t>(m.hour & 0xFF);
  t.Day = static_cast<uint8_t>(m.day & 0xFF);
  t.Month = static_cast<uint8_t>(m.month & 0xFF);
  t.Year = m.year;
  return t;
}

bool AcceptTelegram(const std::optional<DecodedMinute>& previous, const DecodedMinute& current) {
  DecoderState.PreviousTelegram = DecoderState.CurrentTelegram.Get();
  DecoderState.CurrentTelegram = TelegramOf(current);
  if (Settings.DoubleCheck == 0) return true;
  return Plausible(previous, current);
}

}  // namespace tempul
