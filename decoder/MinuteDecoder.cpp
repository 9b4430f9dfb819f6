#include "decoder/MinuteDecoder.h"

namespace tempul {

const char* VerdictName(MinuteVerdict verdict) {
  switch (verdict) {
    case MinuteVerdict::Accepted: return "accepted";
    case MinuteVerdict::NoSync: return "no-sync";
    case MinuteVerdict::ParityMinute: return "parity-minute";
    case MinuteVerdict::ParityHour: return "parity-hour";
    case MinuteVerdict::ParityDate: return "parity-date";
    case MinuteVerdict::ConstantBits: return "constant-bits";
    case MinuteVerdict::ZoneBits: return "zone-bits";
    case MinuteVerdict::BcdDigit: return "bcd-digit";
    case MinuteVerdict::FieldRange: return "field-range";
    case MinuteVerdict::DayOfMonth: return "day-of-month";
    case MinuteVerdict::Weekday: return "weekday";
    case MinuteVerdict::NotConfirmed: return "not-confirmed";
  }
  return "no-sync";
}

}  // namespace tempul
