#include "decoder/ApplyTelegram.h"

#include <limits>

#include "decoder/Century.h"
#include "decoder/DecoderEvents.h"
#include "decoder/DecoderState.h"
#include "settings/Settings.h"
#include "system/ControlProgram.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

bool ValidDate(int64_t y, int64_t m, int64_t d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, static_cast<int>(m));
}

// The hour offset carries at most one day each way.
constexpr int64_t kMostDayShift = 1;

}  // namespace

bool FillSetTimeRecord(DateTime& rec, const DecodedMinute& time, int second) {
  int64_t year = FullYear(time.year);
  int64_t month = time.month;
  int64_t day = time.day;
  const int64_t delta = Settings.DeltaTime;
  const int64_t hours = int64_t{time.hour} + delta;
  const int64_t day_shift = FloorDiv(hours, 24);
  if (day_shift < -kMostDayShift || day_shift > kMostDayShift) return false;
  if (day_shift != 0 && ValidDate(year, month, day)) {
    const CivilDate date = CivilFromDays(
        DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) + day_shift);
    year = date.year;
    month = date.month;
    day = date.day;
  }
  rec.hundredths = 0;
  rec.seconds = static_cast<uint8_t>(second);
  rec.minutes = static_cast<uint8_t>(time.minute);
  rec.hours = static_cast<uint8_t>(hours - day_shift * 24);
  rec.day = static_cast<uint8_t>(day);
  rec.month = static_cast<uint8_t>(month);
  rec.year = static_cast<uint16_t>(year);
  rec.timezone = static_cast<int16_t>(-60 * (time.utc_offset_hours + delta));
  return true;
}

void ApplyTelegram(const ApplyRequest& request, ApplyState& /*state*/) {
  ApplyEvent event;
  event.plausible = request.plausible;
  if (Settings.SetSysTime == 0) {
    DecoderState.TimeSet = 1;
  } else {
    DateTime rec;
    CP().GetDateTime(rec);
    const bool filled = FillSetTimeRecord(rec, request.time, request.second);
    int result = 1;  // no set attempted counts as a failure
    if (event.plausible) {
      // The instant the set used, when it was attempted.
      constexpr int64_t kNotAttempted = std::numeric_limits<int64_t>::min();
      int64_t set_utc_ns = kNotAttempted;
      result = filled ? CP().SetDateTime(rec, request.second_began, &set_utc_ns)
                      : kInvalidDateTime;
      event.result = result;
      if (set_utc_ns != kNotAttempted) event.set_utc_ns = set_utc_ns;
    }
    DecoderState.TimeSet = result == 0 ? 1 : 0;
  }
  if (AnyDecoderObserver()) {
    event.t = CP().Monotonic();
    event.timeset = DecoderState.TimeSet;
    ReportApply(event);
  }
}

}  // namespace tempul
