#include "app/Headless.h"

#include <signal.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "app/DisplayText.h"
#include "app/EventsJson.h"
#include "system/WindowSystem.h"
#include "system/ControlProgram.h"
#include "decoder/DecoderState.h"
#include "decoder/IOThread.h"
#include "system/LinuxControlProgram.h"
#include "system/LocalTime.h"
#include "ports/Ports.h"
#include "signal/RecordingDevice.h"
#include "signal/SignalFile.h"
#include "signal/SimulatedSignal.h"
#include "system/VirtualControlProgram.h"
#include "signal/VirtualReceiver.h"
#include "settings/ConfigFile.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

constexpr long kRefreshMs = 250;

// Prints each line of the display that changed since the last refresh.
class DisplayPrinter {
 public:
  explicit DisplayPrinter(std::FILE* out) : out_(out) {}

  void Refresh() {
    const DisplayLines now = ReadDisplayLines();
    Print(last_.top, now.top);
    Print(last_.middle, now.middle);
    Print(last_.bottom, now.bottom);
    last_ = now;
    std::fflush(out_);
  }

 private:
  void Print(const std::string& before, const std::string& now) {
    if (now != before && !now.empty()) std::fprintf(out_, "%s\n", now.c_str());
  }
  std::FILE* out_;
  DisplayLines last_;
};

// Everything that may refuse to start is checked before anything happens.
struct Preparation {
  SignalFile replay;
  NoiseOptions noise;
  std::unique_ptr<JsonEventWriter> events;
  SignalRecorder recorder;
  std::unique_ptr<ControlProgram> cp;
  VirtualControlProgram* virtual_cp = nullptr;
  int64_t start_utc_ns = 0;  // the system clock at t = 0
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "tempul: %s\n", message.c_str());
  return 1;
}

// Returns 0, or the exit status of a refusal.
int Prepare(const Options& options, Preparation& p) {
  std::string error;
  if (!options.devices.empty())
    return ReportUsageError("--device: real receiver devices are not supported yet");
  if (options.noise && !ParseNoiseOptions(*options.noise, p.noise, error))
    return ReportUsageError("--noise: " + error);
  if (options.replay_file && !ParseSignalFile(*options.replay_file, p.replay, error))
    return Fail(error);

  if (options.simulate || options.replay_file) {
    p.start_utc_ns = options.simulate_start_utc_ns.value_or(
        p.replay.start_utc_ns.value_or(RealtimeNowUtcNs()));
    const double speed = options.speed_max ? VirtualControlProgram::kMaxSpeed : options.speed;
    auto cp = std::make_unique<VirtualControlProgram>(p.start_utc_ns, speed);
    p.virtual_cp = cp.get();
    p.cp = std::move(cp);
  } else {
    p.cp = std::make_unique<LinuxControlProgram>();
    p.start_utc_ns = RealtimeNowUtcNs() - p.cp->Monotonic();
  }

  if (options.events_path) {
    p.events = OpenJsonEventWriter(*options.events_path, error);
    if (!p.events) return Fail(error);
  }
  if (options.record_file && !p.recorder.Open(*options.record_file, p.start_utc_ns))
    return Fail(p.recorder.Error());
  return 0;
}

// The simulated or replayed receiver, wired to the configured port.
void AttachReceiver(const Options& options, Preparation& p) {
  if (!p.virtual_cp) return;
  std::unique_ptr<SignalSource> source;
  uint8_t idle = 0;
  if (options.simulate) {
    // The transmitter inserts the leap seconds that were really inserted.
    TransmitterOptions transmitter;
    transmitter.leap_seconds = KnownLeapSeconds();
    auto signal = std::make_unique<SimulatedSignal>(p.start_utc_ns, Settings.IOMask,
                                                    Settings.IOInvert != 0, transmitter, p.noise);
    idle = signal->IdleByte();
    source = std::move(signal);
  } else {
    if (!p.replay.changes.empty()) idle = p.replay.changes.front().byte;
    source = std::make_unique<SignalFileSource>(std::move(p.replay.changes));
  }
  AttachPortDevice(Settings.IOPort, 1,
                   std::make_shared<VirtualReceiver>(*p.virtual_cp, std::move(source), idle));
}

}  // namespace

int RunHeadless(const Options& options, std::FILE* display) {
  Preparation p;
  if (int status = Prepare(options, p)) return status;
  SetControlProgram(p.cp.get());

  // SIGINT and SIGTERM are taken by the loop below; the I/O thread inherits
  // the blocked mask.
  sigset_t close_signals;
  sigemptyset(&close_signals);
  sigaddset(&close_signals, SIGINT);
  sigaddset(&close_signals, SIGTERM);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &close_signals, &old_mask);

  SetDefaultSettings();
  LoadSettings();
  AttachReceiver(options, p);
  if (p.recorder.IsOpen()) AttachRecorder(Settings.IOPort, p.recorder);
  SetDecoderEvents(p.events.get());

  // The refresh, four times a second: the display's lines, and the end once
  // the time is set when AutoExit is on. On a virtual time line it follows
  // the virtual time (on the I/O thread, which drives it), so that no change
  // passes unseen whatever the speed; otherwise the real time, here.
  DisplayPrinter printer(display);
  printer.Refresh();
  const auto refresh = [&printer] {
    printer.Refresh();
    if (Settings.AutoExit != 0 && DecoderState.TimeSet == 1) CP().Shutdown();
  };
  if (p.virtual_cp) p.virtual_cp->SetTicker(kRefreshMs * kNsPerMs, refresh);

  WriteInitByte();
  const ThreadId tid = StartThread(IOThreadProc, nullptr, kIOThreadStackSize, 0, kCreateSuspended);
  if (tid == -1) ErrorBox("Error", "I/O-Thread.beginthread failed.");
  if (CP().SetPriority(tid) != 0) ErrorBox("Error", "main.DosSetPriority failed.");
  DecoderState.IOThreadRun = 1;
  CP().ResumeThread(tid);

  const timespec period{0, kRefreshMs * 1'000'000};
  // Ends on SIGINT or SIGTERM, when a replayed signal is done, or by AutoExit.
  while (!CP().IsShutDown()) {
    const int sig = sigtimedwait(&close_signals, nullptr, &period);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (!p.virtual_cp) refresh();
  }

  // A consented close: the I/O thread is told to stop and, since it may be
  // waiting for a signal that never comes, the services are shut down so
  // that it ends before the settings are written.
  DecoderState.IOThreadRun = 0;
  CP().Shutdown();
  if (tid != -1) CP().JoinThread(tid);
  printer.Refresh();

  SaveSettings(nullptr);
  WriteDeinitByte();

  SetDecoderEvents(nullptr);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  int status = 0;
  if (p.recorder.IsOpen() && !p.recorder.Close()) status = Fail(p.recorder.Error());
  DetachAllPortDevices();
  SetControlProgram(nullptr);
  return status;
}

}  // namespace tempul
