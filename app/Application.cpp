#include "app/Application.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/EventsJson.h"
#include "app/TimeService.h"
#include "decoder/DecoderEvents.h"
#include "decoder/DecoderState.h"
#include "decoder/Decoders.h"
#include "decoder/IOThread.h"
#include "ports/Ports.h"
#include "ports/StandardDevices.h"
#include "settings/ConfigFile.h"
#include "settings/Settings.h"
#include "signal/RecordingDevice.h"
#include "signal/SignalFile.h"
#include "signal/SimulatedSignal.h"
#include "signal/VirtualReceiver.h"
#include "system/ControlProgram.h"
#include "files/LineWriter.h"
#include "system/LinuxControlProgram.h"
#include "time/LocalTime.h"
#include "signal/VirtualControlProgram.h"
#include "window/WindowSystem.h"

namespace tempul {

namespace {

// Everything that may refuse to start is checked before anything happens.
struct Preparation {
  // The replay until it is wired up as the receiver, and afterwards, for the
  // fault that may end its play early.
  std::unique_ptr<SignalFileReader> replay;
  SignalFileReader* replay_reader = nullptr;
  NoiseOptions noise;
  // Every output goes through a writer thread; these end last.
  std::unique_ptr<LineWriter> standard_error;
  std::unique_ptr<LineWriter> standard_output;
  std::unique_ptr<JsonEventWriter> events;
  SignalRecorder recorder;
  std::unique_ptr<ControlProgram> cp;
  LinuxControlProgram* linux_cp = nullptr;
  VirtualControlProgram* virtual_cp = nullptr;
  int64_t start_utc_ns = 0;  // the system clock at t = 0
};

int Fail(const std::string& message) {
  WriteStandardError("tempul: " + message + "\n");
  return 1;
}

// How long the outputs may take at the end to write what is left: a reader
// that does not read loses the rest.
constexpr auto kMostFinishing = std::chrono::seconds(2);

// Returns 0, or the exit status of a refusal.
int Prepare(const Options& options, Preparation& p) {
  std::string error;
  if (!options.devices.empty() && (options.simulate || options.replay_file))
    return ReportUsageError("--device cannot be used with --simulate or --replay");
  for (const DeviceOption& device : options.devices)
    if (!CheckDeviceText(device.device, error)) return ReportUsageError("--device: " + error);
  if (options.noise && !ParseNoiseOptions(*options.noise, p.noise, error))
    return ReportUsageError("--noise: " + error);
  if (options.replay_file) {
    p.replay = std::make_unique<SignalFileReader>();
    if (!p.replay->Open(*options.replay_file, error)) return Fail(error);
  }

  if (options.simulate || options.replay_file) {
    p.start_utc_ns = options.simulate_start_utc_ns.value_or(
        (p.replay ? p.replay->StartUtcNs() : std::nullopt).value_or(RealtimeNowUtcNs()));
    const double speed = options.speed_max ? VirtualControlProgram::kMaxSpeed : options.speed;
    auto cp = std::make_unique<VirtualControlProgram>(p.start_utc_ns, speed);
    cp->KeepLogs(0);  // nothing reads them; they must not grow
    p.virtual_cp = cp.get();
    p.cp = std::move(cp);
  } else {
    auto cp = std::make_unique<LinuxControlProgram>();
    p.linux_cp = cp.get();
    p.cp = std::move(cp);
    p.start_utc_ns = RealtimeNowUtcNs() - p.cp->Monotonic();
  }

  const LineWriter::Config config = OutputConfig(p.virtual_cp != nullptr);
  LineWriter::Config errors;
  errors.when_full = LineWriter::WhenFull::kDrop;
  errors.report = [](const std::string&) {};  // nowhere left to say it
  p.standard_error = std::make_unique<LineWriter>(STDERR_FILENO, false, "standard error", errors);
  p.standard_output =
      std::make_unique<LineWriter>(STDOUT_FILENO, false, "standard output", config);
  if (options.events_path) {
    p.events = OpenJsonEventWriter(*options.events_path, error, config, p.standard_output.get());
    if (!p.events) return Fail(error);
  }
  if (options.record_file && !p.recorder.Open(*options.record_file, p.start_utc_ns, config))
    return Fail(p.recorder.Error());
  SetStandardErrorWriter(p.standard_error.get());
  return 0;
}

// The simulated or replayed receiver, wired to the configured port; on the
// real time line the PC's register blocks and the devices of the command
// line; with services given by a test only the devices it names.
void AttachReceiver(const Options& options, Preparation& p) {
  if (!p.virtual_cp) {
    if (p.linux_cp) AttachStandardDevices();
    for (const DeviceOption& device : options.devices) AttachDevice(device.address, device.device);
    return;
  }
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
    idle = p.replay->FirstByte();
    p.replay_reader = p.replay.get();
    source = std::move(p.replay);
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
  // Once the close has begun a further signal changes nothing (a service
  // manager or timeout may send two): the signals are ignored from here on,
  // which also drops one that is pending, before they are let through again.
  ~CloseSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGTERM, &ignore, nullptr);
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

LineWriter::Config OutputConfig(bool virtual_time) {
  LineWriter::Config config;
  config.when_full = virtual_time ? LineWriter::WhenFull::kWait : LineWriter::WhenFull::kDrop;
  return config;
}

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
  ProgramContext context{options,      cp,         p.linux_cp, p.virtual_cp, close_signals.fd(),
                         p.standard_output.get()};

  front_end.StartWindowSystem(context);
  SetDefaultSettings();
  LoadSettings();
  AttachReceiver(options, p);
  if (p.recorder.IsOpen()) AttachRecorder(Settings.IOPort, p.recorder);
  AddDecoderObserver(p.events.get());
  std::unique_ptr<TimeService> time_service = StartTimeService(options);
  UseDecoder(FindDecoder(options.decoder));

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
  WakePortWaits();
  // Nor may it wait for a reader of its outputs.
  p.standard_output->StopWaiting();
  if (p.events) p.events->Out().StopWaiting();
  p.recorder.StopWaiting();
  if (tid != -1) CP().JoinThread(tid);
  time_service.reset();
  front_end.IOThreadEnded();

  SaveSettings(front_end.Frame());
  WriteDeinitByte();
  front_end.DestroyMainWindow();
  front_end.EndWindowSystem();

  RemoveDecoderObserver(p.events.get());
  // What is left goes out now; a fault of an output was reported when it
  // happened and ends the program with status 1.
  const auto deadline = std::chrono::steady_clock::now() + kMostFinishing;
  int status = 0;
  if (p.events && !p.events->Out().Finish(deadline)) status = 1;
  if (!p.standard_output->Finish(deadline)) status = 1;
  if (p.recorder.IsOpen() && !p.recorder.Close(deadline)) status = 1;
  if (p.replay_reader && !p.replay_reader->Error().empty()) status = Fail(p.replay_reader->Error());
  DetachAllPortDevices();
  SetControlProgram(nullptr);
  SetStandardErrorWriter(nullptr);
  p.standard_error->Finish(deadline);
  return status;
}

}  // namespace tempul
