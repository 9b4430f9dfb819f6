#include "decoder/IOThread.h"

#include "decoder/ApplyTelegram.h"
#include "decoder/DecoderEvents.h"
#include "decoder/DecoderState.h"
#include "decoder/Decoders.h"
#include "ports/Ports.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

// The time base of an instant: hundredths of a second, 32 bits, wrapping.
uint32_t Hundredths(MonoNs t) { return static_cast<uint32_t>(t / (10 * kNsPerMs)); }

void Report(const Pulse& pulse, const PulseOutcome& out) {
  if (!AnyDecoderObserver()) return;
  ReportPulse(PulseEvent{pulse, out.minute_mark, out.place});
  if (out.decoded) {
    const DecodedMinute& d = *out.decoded;
    MinuteEvent e;
    e.t = CP().Monotonic();
    e.began = d.began;
    e.accepted = d.accepted();
    e.minute = d.minute;
    e.hour = d.hour;
    e.day = d.day;
    e.month = d.month;
    e.year = d.year;
    e.verdict = d.verdict;
    e.counted = d.counted;
    e.clean_marks = d.clean_marks;
    e.missing_marks = d.missing_marks;
    e.extra_pulses = d.extra_pulses;
    e.unsure_marks = d.unsure_marks;
    e.phase_error_ms = d.phase_error_ms;
    ReportMinute(e);
  }
}

}  // namespace

uint32_t TimeHundredths() { return Hundredths(CP().Monotonic()); }

void IOThreadProc(uintptr_t /*arg*/) {
  const std::unique_ptr<MinuteDecoder> decoder = MakeDecoderInUse();
  ApplyState apply_state;
  for (;;) {
    // Each edge is stamped with its own instant where the device reports
    // one, else with the moment the wait loop saw it.
    Pulse pulse;
    pulse.start = WaitLevelHigh();
    if (CP().IsShutDown()) return;
    if (Settings.BeepSecond != 0) CP().Beep(2000, 20);
    pulse.end = WaitLevelLow();
    if (CP().IsShutDown()) return;

    const PulseOutcome out = decoder->OnPulse(pulse);
    if (out.minute_mark && Settings.BeepSync != 0) {
      CP().Beep(500, 30);
      CP().Beep(1000, 30);
      CP().Beep(2000, 30);
    }
    Report(pulse, out);
    if (out.apply) ApplyTelegram(*out.apply, apply_state);
    if (out.decoded && DecoderState.IOThreadRun == 0) return;
  }
}

ThreadId StartThread(void (*entry)(uintptr_t), void* /*stack_area*/, uint32_t stack_size,
                     uintptr_t arg, uint32_t flags) {
  ThreadId tid = -1;
  if (CP().CreateThread(&tid, entry, arg, flags, stack_size) != 0) return -1;
  return tid;
}

}  // namespace tempul
