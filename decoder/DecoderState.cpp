#include "decoder/DecoderState.h"

#include "decoder/Century.h"
#include "settings/Settings.h"
#include "time/CivilDate.h"

namespace tempul {

DecoderStateRecord DecoderState;

namespace {

// Where the telegram that is CurrentTelegram was received; nothing before the
// first. Only the I/O thread uses it.
struct {
  bool known = false;
  ReceivedMinute minute;
} current_reception;

// A minute mark follows the one before it after 60 s (61 s when a leap
// second was announced). Any other minute mark lies whole seconds away, so
// half a second tells them apart whatever the clock's rate and the edges'
// jitter.
constexpr MonoNs kMinuteLength = 60 * kNsPerSecond;
constexpr MonoNs kMinuteTolerance = 500 * kNsPerMs;

bool ReceivedOneAfterTheOther(const ReceivedMinute& earlier, const ReceivedMinute& later) {
  const MonoNs gap = later.began - earlier.began;
  auto near = [&](MonoNs length) {
    return gap >= length - kMinuteTolerance && gap <= length + kMinuteTolerance;
  };
  return near(kMinuteLength) || (earlier.leap_announced && near(kMinuteLength + kNsPerSecond));
}

}  // namespace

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
  current_reception.known = false;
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

int Bit(int index) { return DecoderState.Bits[index] != 0 ? 1 : 0; }

// Plain binary value of count bits from first on, lowest bit first.
int Binary(int first, int count) {
  int value = 0;
  for (int k = 0; k < count; ++k) value |= Bit(first + k) << k;
  return value;
}

// Number of 1 bits among entries first to last, modulo 2.
int Parity(int first, int last) {
  int ones = 0;
  for (int i = first; i <= last; ++i) ones += Bit(i);
  return ones % 2;
}

// Whether the minute is one a transmitter can send: the constant bits are
// right, exactly one of the two time-zone bits is set, every BCD digit is a
// decimal digit, every field lies within its range, the day exists in its
// month and year and the weekday is the one of that date. Spikes between the
// marks, and two wrong marks in one parity group, make minutes with even
// parity that fail here.
bool IsTransmittableMinute() {
  if (Bit(0) != 0 || Bit(20) != 1) return false;
  if (Bit(17) == Bit(18)) return false;

  // The BCD digits (units and tens) of minute, hour, day, month and year.
  struct Digit {
    int first;
    int count;
  };
  static constexpr Digit kDigits[] = {
      {21, 4}, {25, 3},  // minute
      {29, 4}, {33, 2},  // hour
      {36, 4}, {40, 2},  // day
      {45, 4}, {49, 1},  // month
      {50, 4}, {54, 4},  // year
  };
  for (const Digit& d : kDigits)
    if (Binary(d.first, d.count) > 9) return false;

  const int minute = DecoderState.Minute;
  const int hour = DecoderState.Hour;
  const int day = DecoderState.Day;
  const int weekday = Binary(42, 3);  // 1 Monday .. 7 Sunday
  const int month = DecoderState.Month;
  if (minute > 59 || hour > 23 || month < 1 || month > 12) return false;

  const int year = FullYear(DecoderState.Year);
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  const int sunday_first = WeekdayFromDays(DaysFromCivil(year, month, day));  // 0 Sunday
  return weekday == (sunday_first == 0 ? 7 : sunday_first);
}

}  // namespace

bool DecodeTelegram() {
  // Written whatever the verdict: they show what the minute carried.
  DecoderState.Minute = DecodeBcd(21, 7);
  DecoderState.Hour = DecodeBcd(29, 6);
  DecoderState.Day = DecodeBcd(36, 6);
  DecoderState.Month = DecodeBcd(45, 5);
  DecoderState.Year = DecodeBcd(50, 8);

  const int parity_errors = Parity(21, 28) + Parity(29, 35) + Parity(36, 58);
  if (parity_errors == 0 && IsTransmittableMinute()) return true;
  DecoderState.TimeSet = 0;
  return false;
}

bool AcceptTelegram(const ReceivedMinute& from) {
  const Telegram previous = DecoderState.CurrentTelegram.Get();
  DecoderState.PreviousTelegram = previous;
  // Compared with an older telegram, one corrupted minute after a few lost or
  // rejected ones could pass for its successor.
  const bool neighbours =
      current_reception.known && ReceivedOneAfterTheOther(current_reception.minute, from);
  const int previous_zone = current_reception.minute.utc_offset_hours;
  current_reception.known = true;
  current_reception.minute = from;

  Telegram current;
  current.Minute = static_cast<uint8_t>(DecoderState.Minute & 0xFF);
  current.Hour = static_cast<uint8_t>(DecoderState.Hour & 0xFF);
  current.Day = static_cast<uint8_t>(DecoderState.Day & 0xFF);
  current.Month = static_cast<uint8_t>(DecoderState.Month & 0xFF);
  current.Year = DecoderState.Year;
  DecoderState.CurrentTelegram = current;

  if (Settings.DoubleCheck == 0) return true;
  // The minute is compared without wrapping at 60: minute 0 of an hour never
  // follows minute 59 here.
  return neighbours && int{previous.Minute} + 1 == int{current.Minute} &&
         previous.Hour == current.Hour && previous.Day == current.Day &&
         previous.Month == current.Month && previous.Year == current.Year &&
         previous_zone == from.utc_offset_hours;
}

}  // namespace tempul
