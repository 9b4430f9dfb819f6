#include "decoder/IOThread.h"

#include <limits>

#include "decoder/Century.h"
#include "time/CivilDate.h"
#include "decoder/DecoderEvents.h"
#include "decoder/DecoderState.h"
#include "ports/Ports.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

// A pending telegram is applied only in the slot it belongs to: right after
// the minute it was decoded from. Applied later it would set the clock
// seconds or whole minutes wrong, so it is dropped and the next accepted
// minute tries again.
constexpr MonoNs kMinuteMarkLatest = 2'500 * kNsPerMs;  // after mark 58 began
// Mark 1 begins a second after mark 0 began. Its start may be off by the
// jitter of the receiver's edges (a real receiver keeps its marks a second
// apart within about 30 ms); a pulse elsewhere is a spike or a later mark,
// and taken as mark 1 it would set the clock that far off.
constexpr MonoNs kMark1Jitter = 30 * kNsPerMs;
// And it lasts as long as a mark can: 100 or 200 ms, lengthened or shortened
// by a receiver by a few tens of milliseconds; spikes are shorter. In the
// time base's hundredths, as BitLen is.
constexpr uint32_t kMarkShortest = 5;
constexpr uint32_t kMarkLongest = 25;

enum class Slot {
  AwaitMinuteMark,  // the next pulse after mark 58 must be mark 0
  AwaitMark1,       // then mark 1, about a second later
  Mark1,            // this pulse is mark 1: apply at its end
};

// Private state of the I/O thread.
struct IOThreadPrivate {
  uint32_t PulseStart = 0;
  uint32_t PrevPulseStart = 0;
  uint32_t PulseEnd = 0;
  uint32_t PulseLength = 0;
  uint32_t PulsePeriod = 0;
  bool Synced = false;
  bool TelegramValid = false;
  DateTime SetTimeRecord;

  // The exact start of the current pulse: second 1 begins when mark 1 begins.
  MonoNs PulseStartNs = 0;
  // Where the pending telegram's slot lies.
  Slot slot = Slot::AwaitMinuteMark;
  MonoNs slot_deadline = 0;
  // Where the minute being collected and the pending telegram were received.
  MonoNs minute_mark_start = 0;
  ReceivedMinute pending_from;
  int leap_marks_allowed = 0;  // a leap second puts a mark in second 59
};

void Beep(unsigned hz, unsigned ms) { CP().Beep(hz, ms); }

bool ValidDate(int64_t y, int64_t m, int64_t d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, static_cast<int>(m));
}

// The hour offset carries at most one day each way.
constexpr int64_t kMostDayShift = 1;

// Fills the record with the decoded minute, second 1, the hour offset added,
// in the zone the transmitter's time is in (UTC+1 or UTC+2) shifted by the
// same offset: the record names the instant the telegram names, whatever
// the machine's zone. The offset carries into day, month and year; a
// transmitted date that does not exist is passed on as it is, so that the
// set refuses it. False, the record unusable, when the offset would carry
// more than a day.
bool FillSetTimeRecord(DateTime& rec, int transmitter_utc_offset_hours) {
  int64_t year = FullYear(DecoderState.Year);
  int64_t month = DecoderState.Month;
  int64_t day = DecoderState.Day;
  const int64_t delta = Settings.DeltaTime;
  const int64_t hours = int64_t{DecoderState.Hour} + delta;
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
  rec.seconds = 1;
  rec.minutes = static_cast<uint8_t>(DecoderState.Minute);
  rec.hours = static_cast<uint8_t>(hours - day_shift * 24);
  rec.day = static_cast<uint8_t>(day);
  rec.month = static_cast<uint8_t>(month);
  rec.year = static_cast<uint16_t>(year);
  rec.timezone = static_cast<int16_t>(-60 * (transmitter_utc_offset_hours + delta));
  return true;
}

// Applies the pending telegram at the end of mark 1.
void ApplyTelegram(IOThreadPrivate& s) {
  ApplyEvent event;
  event.plausible = AcceptTelegram(s.pending_from);
  if (Settings.SetSysTime == 0) {
    DecoderState.TimeSet = 1;
  } else {
    CP().GetDateTime(s.SetTimeRecord);
    const bool filled = FillSetTimeRecord(s.SetTimeRecord, s.pending_from.utc_offset_hours);
    int result = 1;  // no set attempted counts as a failure
    if (event.plausible) {
      // The instant the set used, when it was attempted.
      constexpr int64_t kNotAttempted = std::numeric_limits<int64_t>::min();
      int64_t set_utc_ns = kNotAttempted;
      result = filled ? CP().SetDateTime(s.SetTimeRecord, s.PulseStartNs, &set_utc_ns)
                      : kInvalidDateTime;
      event.result = result;
      if (set_utc_ns != kNotAttempted) event.set_utc_ns = set_utc_ns;
    }
    DecoderState.TimeSet = result == 0 ? 1 : 0;
  }
  if (DecoderEvents* events = CurrentDecoderEvents()) {
    event.t = CP().Monotonic();
    event.timeset = DecoderState.TimeSet;
    events->OnApply(event);
  }
}

// Follows the pending telegram's slot at the end of every pulse; drops the
// telegram when a pulse comes where its slot has none.
void FollowSlot(IOThreadPrivate& s, bool minute_mark) {
  switch (s.slot) {
    case Slot::AwaitMinuteMark:
      if (minute_mark && s.PulseStartNs <= s.slot_deadline) {
        s.slot = Slot::AwaitMark1;
      } else if (!minute_mark && s.leap_marks_allowed > 0) {
        --s.leap_marks_allowed;  // the mark of second 59 before a leap second
        s.slot_deadline += kNsPerSecond;
      } else {
        s.TelegramValid = false;
      }
      break;
    case Slot::AwaitMark1: {
      const MonoNs off = s.PulseStartNs - s.minute_mark_start - kNsPerSecond;
      const bool on_time = off >= -kMark1Jitter && off <= kMark1Jitter;
      const bool mark_length = s.PulseLength >= kMarkShortest && s.PulseLength <= kMarkLongest;
      if (!minute_mark && on_time && mark_length)
        s.slot = Slot::Mark1;
      else
        s.TelegramValid = false;
      break;
    }
    case Slot::Mark1:
      s.TelegramValid = false;  // not reached: the apply ends the slot
      break;
  }
}

void ReportMinute(bool accepted) {
  if (DecoderEvents* events = CurrentDecoderEvents()) {
    MinuteEvent e;
    e.t = CP().Monotonic();
    e.accepted = accepted;
    e.minute = DecoderState.Minute;
    e.hour = DecoderState.Hour;
    e.day = DecoderState.Day;
    e.month = DecoderState.Month;
    e.year = DecoderState.Year;
    events->OnMinute(e);
  }
}

}  // namespace

namespace {
// The time base of an instant: hundredths of a second, 32 bits, wrapping.
uint32_t Hundredths(MonoNs t) { return static_cast<uint32_t>(t / (10 * kNsPerMs)); }
}  // namespace

uint32_t TimeHundredths() { return Hundredths(CP().Monotonic()); }

void IOThreadProc(uintptr_t /*arg*/) {
  IOThreadPrivate s;
  s.PulseStart = TimeHundredths();
  s.TelegramValid = false;
  for (;;) {
    s.Synced = false;
    DecoderState.SyncState = 1;
    do {
      // Each edge is stamped with its own instant where the device reports
      // one, else with the moment the wait loop saw it.
      const MonoNs rising = WaitLevelHigh();
      if (CP().IsShutDown()) return;
      s.PrevPulseStart = s.PulseStart;
      s.PulseStartNs = rising;
      s.PulseStart = Hundredths(s.PulseStartNs);
      if (Settings.BeepSecond != 0) Beep(2000, 20);

      const MonoNs falling = WaitLevelLow();
      if (CP().IsShutDown()) return;
      s.PulseEnd = Hundredths(falling);
      s.PulseLength = s.PulseEnd - s.PulseStart;
      s.PulsePeriod = s.PulseStart - s.PrevPulseStart;

      const bool minute_mark = s.PulsePeriod > Settings.SyncLen;
      if (minute_mark) {
        s.minute_mark_start = s.PulseStartNs;
        s.Synced = true;
        DecoderState.SyncState = 2;
        DecoderState.BitIndex = 0;
        if (Settings.BeepSync != 0) {
          Beep(500, 30);
          Beep(1000, 30);
          Beep(2000, 30);
        }
      }

      if (s.TelegramValid) FollowSlot(s, minute_mark);
      if (s.TelegramValid && DecoderState.BitIndex == 1) {
        ApplyTelegram(s);
        s.TelegramValid = false;
      }

      if (s.Synced) {
        const uint16_t index = DecoderState.BitIndex;
        DecoderState.Bits[index] = s.PulseLength > Settings.BitLen ? 1 : 0;
        DecoderState.BitIndex.Publish(static_cast<uint16_t>(index + 1));
      }
    } while (!(s.Synced && DecoderState.BitIndex >= 59));

    s.TelegramValid = DecodeTelegram();
    ReportMinute(s.TelegramValid);
    if (s.TelegramValid) {
      s.slot = Slot::AwaitMinuteMark;
      s.slot_deadline = s.PulseStartNs + kMinuteMarkLatest;
      s.leap_marks_allowed = DecoderState.Bits[19] != 0 ? 1 : 0;
      s.pending_from = {s.minute_mark_start, DecoderState.Bits[19] != 0,
                        DecoderState.Bits[17] != 0 ? 2 : 1};
    }
    if (DecoderState.IOThreadRun == 0) return;
  }
}

ThreadId StartThread(void (*entry)(uintptr_t), void* /*stack_area*/, uint32_t stack_size,
                     uintptr_t arg, uint32_t flags) {
  ThreadId tid = -1;
  if (CP().CreateThread(&tid, entry, arg, flags, stack_size) != 0) return -1;
  return tid;
}

}  // namespace tempul
