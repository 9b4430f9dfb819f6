#include "app/Application.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/EventsJson.h"
#include "decoder/DecoderState.h"
#include "decoder/IOThread.h"
#include "ports/Ports.h"
#include "settings/ConfigFile.h"
#include "settings/Settings.h"
#include "signal/RecordingDevice.h"
#include "signal/SignalFile.h"
#include "signal/SimulatedSignal.h"
#include "signal/VirtualReceiver.h"
#include "system/ControlProgram.h"
#include "system/LinuxControlProgram.h"
#include "system/LocalTime.h"
#include "system/VirtualControlProgram.h"
#include "system/WindowSystem.h"

namespace tempul {

namespace {

// Everything that may refuse to start is checked before anything happens.
struct Preparation {
  SignalFile replay;
  NoiseOptions noise;
  std::unique_ptr<JsonEventWriter> events;
  SignalRecorder recorder;
  std::unique_ptr<ControlProgram> cp;
  LinuxControlProgram* linux_cp = nullptr;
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
    auto cp = std::make_unique<LinuxControlProgram>();
    p.linux_cp = cp.get();
    p.cp = std::move(cp);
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

// SIGINT and SIGTERM, blocked in this thread and in every thread made after
// it, and collected through a descriptor that the loop watches.
class CloseSignals {
 public:
  CloseSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &old_mask_);
    fd_ = signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~CloseSignals() {
    if (fd_ >= 0) ::close(fd_);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;
  int fd() const { return fd_; }

 private:
  sigset_t set_;
  sigset_t old_mask_;
  int fd_ = -1;
};

}  // namespace

int TakeCloseSignal(const ProgramContext& context) {
  signalfd_siginfo info{};
  ssize_t n;
  do {
    n = ::read(context.close_signal_fd, &info, sizeof info);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

int RunProgram(const Options& options, FrontEnd& front_end, ControlProgram* services) {
  Preparation p;
  if (int status = Prepare(options, p)) return status;
  if (services) {
    p.cp.reset();
    p.linux_cp = nullptr;
    p.virtual_cp = nullptr;
  }
  ControlProgram* cp = services ? services : p.cp.get();
  SetControlProgram(cp);
  // Before any thread exists, the window system's included.
  CloseSignals close_signals;
  ProgramContext context{options, cp, p.linux_cp, p.virtual_cp, close_signals.fd()};

  front_end.StartWindowSystem(context);
  SetDefaultSettings();
  LoadSettings();
  AttachReceiver(options, p);
  if (p.recorder.IsOpen()) AttachRecorder(Settings.IOPort, p.recorder);
  SetDecoderEvents(p.events.get());

  front_end.CreateMainWindow(context);
  WriteInitByte();
  const ThreadId tid = StartThread(IOThreadProc, nullptr, kIOThreadStackSize, 0, kCreateSuspended);
  if (tid == -1) ErrorBox("Error", "I/O-Thread.beginthread failed.");
  if (CP().SetPriority(tid) != 0) ErrorBox("Error", "main.DosSetPriority failed.");
  DecoderState.IOThreadRun = 1;
  CP().ResumeThread(tid);

  front_end.RunMessageLoop(context);

  // However the loop ended, the I/O thread is told to stop and, since it may
  // be waiting for a signal that never comes, the services are shut down so
  // that it ends before the settings are written.
  DecoderState.IOThreadRun = 0;
  CP().Shutdown();
  if (tid != -1) CP().JoinThread(tid);
  front_end.IOThreadEnded();

  SaveSettings(front_end.Frame());
  WriteDeinitByte();
  front_end.DestroyMainWindow();
  front_end.EndWindowSystem();

  SetDecoderEvents(nullptr);
  int status = 0;
  if (p.recorder.IsOpen() && !p.recorder.Close()) status = Fail(p.recorder.Error());
  DetachAllPortDevices();
  SetControlProgram(nullptr);
  return status;
}

}  // namespace tempul
