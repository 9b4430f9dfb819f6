// The whole program, headless, against what a hostile user, a faulty disk or a
// reader that stops reading does to it: files named twice, closed standard
// descriptors, outputs that fail or stall, signals at awkward moments, odd
// TEMPUL.INI files and replays that are long or huge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "signal/SignalFile.h"
#include "signal/SignalRecorder.h"
#include "signal/SimulatedSignal.h"
#include "support/GermanTime.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/Text.h"
#include "time/IsoTime.h"

namespace tempul {
namespace {

using test::RunTempul;

struct GermanTime : ::testing::Environment {
  void SetUp() override { test::UseGermanTime(); }
};
const auto* const german_time = ::testing::AddGlobalTestEnvironment(new GermanTime);

using test::Contains;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char kStart[] = "2026-12-22T14:34:30.000+01:00";

// Minutes of clean signal from kStart, every edge on a whole millisecond.
void WriteSignal(const std::string& path, int seconds) {
  int64_t start = 0;
  ASSERT_TRUE(ParseIsoTime(kStart, start));
  SimulatedSignal signal(start, 0x80, false);
  SignalRecorder writer;
  ASSERT_TRUE(writer.Open(path, start));
  SignalChange c;
  while (signal.Next(c) && c.t < seconds * kNsPerSecond) writer.Record(c.t, c.byte);
  ASSERT_TRUE(writer.Close());
}

// ------------------------------------------------------------ named files

// An output that is the same file as an input or another output: refused
// with status 2 before anything is touched.
TEST(ProgramFaults, NamesThatMeetAreRefusedAndNothingIsTouched) {
  test::TempDir dir;
  const std::string signal = "# tempul-signal 1\n0 00\n";
  const std::string ini = "IOPort=513\r\n";
  dir.Write("my.signal", signal);
  dir.Write("TEMPUL.INI", ini);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--replay", "my.signal", "--events", "my.signal"},
       "--replay 'my.signal' and --events 'my.signal' are the same file"},
      {{"--simulate", "--events", "TEMPUL.INI"},
       "--events 'TEMPUL.INI' and the settings file TEMPUL.INI are the same file"},
      {{"--simulate", "--record", "TEMPUL.INI"},
       "--record 'TEMPUL.INI' and the settings file TEMPUL.INI are the same file"},
      {{"--simulate", "--record", "x", "--events", "./x"},
       "--record 'x' and --events './x' are the same file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.push_back("--headless");
    const auto result = RunTempul(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    EXPECT_EQ(dir.Read("my.signal"), signal);
    EXPECT_EQ(dir.Read("TEMPUL.INI"), ini);
    EXPECT_FALSE(std::filesystem::exists("x"));
  }
}

// Started with standard output and error closed, the program's own files do
// not take their numbers: the recording and the events hold nothing else.
TEST(ProgramFaults, ClosedStandardDescriptorsAreNotTakenByFiles) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\nbogus\r\n");  // the bad line gives a box
  test::Launch launch;
  launch.closed = {0, 1, 2};
  const auto result = RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max",
                                 "--headless", "--record", "rec.signal", "--events", "ev.jsonl"},
                                launch);
  EXPECT_EQ(result.status, 0);
  SignalFile file;
  std::string error;
  EXPECT_TRUE(ParseSignalFile("rec.signal", file, error)) << error;
  const std::string events = dir.Read("ev.jsonl");
  EXPECT_TRUE(Contains(events, "\"event\":\"apply\"")) << events;
  std::istringstream lines(events);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("{\"event\":", 0), 0u) << line;
}

// ------------------------------------------------------------ outputs that fail

TEST(ProgramFaults, EventsWriteErrorIsReportedOnceAndEndsWithStatusOne) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
  const auto result = RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max",
                                 "--headless", "--events", "/dev/full"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Count(result.err, "/dev/full"), 1u) << result.err;
  EXPECT_TRUE(Contains(result.err, "tempul: /dev/full: cannot write: No space left on device\n"))
      << result.err;
}

// The disk fills up while the recording grows (the file size limit stands in
// for it): the fault is reported once, the status is 1, and the file holds
// whole lines only, so that it replays.
TEST(ProgramFaults, RecordingOnAFullDiskStaysReadable) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
  test::Launch launch;
  launch.file_size_limit = 2000;  // about a hundred lines of changes
  const auto result = RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max",
                                 "--headless", "--record", "rec.signal"},
                                launch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Count(result.err, "rec.signal: cannot write: File too large"), 1u) << result.err;
  const std::string text = dir.Read("rec.signal");
  EXPECT_GT(text.size(), 1000u);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  SignalFile file;
  std::string error;
  EXPECT_TRUE(ParseSignalFile("rec.signal", file, error)) << error;
}

// A reader that stops reading holds up neither the time line nor the close:
// a close signal ends the program in bounded time, what could not be
// written is reported, and the status is 1.
TEST(ProgramFaults, AReaderThatStopsReadingDoesNotHoldTheClose) {
  test::TempDir dir;
  test::RunningTempul program(
      {"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max", "--headless", "--events", "-"});
  // Nobody reads the pipe: wait until it is full, that is until it holds
  // plenty and has stopped growing (small writes leave room in its pages).
  int queued = 0, before = -1, steady = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (steady < 3 && std::chrono::steady_clock::now() < give_up) {
    before = queued;
    ::usleep(200000);
    ASSERT_EQ(::ioctl(program.out_fd(), FIONREAD, &queued), 0);
    steady = queued >= 32768 && queued == before ? steady + 1 : 0;
  }
  ASSERT_EQ(steady, 3) << queued << " bytes in the pipe";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 1);
  std::ifstream err(program.err_path());
  const std::string report((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Count(report, "tempul: standard output: "), 1u) << report;
  EXPECT_TRUE(Contains(dir.Read("TEMPUL.INI"), "FntNameSize=8.Helv\r\n"));
}

// A reader that went away or a full disk: the program does not run on
// without its output but ends at once, after the close (the settings are
// saved, the user's own kept), with status 1 and the reason told once.
TEST(ProgramFaults, AnOutputThatIsGoneEndsTheProgramAtOnce) {
  const std::string ini = "DeltaTime=1\r\nIOMask=128\r\n";
  const struct Case {
    const char* name;
    std::function<int(std::string& err)> run;  // the status
    const char* told;
  } cases[] = {
      {"a pipe whose reader is gone",
       [](std::string& err) {
         test::RunningTempul program({"--simulate", "--speed", "max", "--headless"});
         std::string line;
         EXPECT_TRUE(program.ReadLine(line));  // as `| head -1` reads
         program.CloseOutput();
         const int status = program.Wait();
         err = ReadText(program.err_path());
         return status;
       },
       "tempul: standard output: cannot write: Broken pipe\n"},
      {"standard output on a full disk",
       [](std::string& err) {
         test::Launch launch;
         launch.out_path = "/dev/full";
         const auto result = RunTempul({"--simulate", "--speed", "max", "--headless"}, launch);
         err = result.err;
         return result.status;
       },
       "tempul: standard output: cannot write: No space left on device\n"},
      {"events on a full disk",
       [](std::string& err) {
         const auto result =
             RunTempul({"--simulate", "--speed", "max", "--headless", "--events", "/dev/full"});
         err = result.err;
         return result.status;
       },
       "tempul: /dev/full: cannot write: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.Write("TEMPUL.INI", ini);
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.run(err), 1) << err;  // -1: it ran on until it was killed
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(Count(err, c.told), 1u) << err;
    // The close ran: TEMPUL.INI written, with what the user had in it.
    const std::string saved = dir.Read("TEMPUL.INI");
    EXPECT_TRUE(Contains(saved, "# TEMPUL Konfigurationsdatei\r\n")) << saved;
    EXPECT_TRUE(Contains(saved, "DeltaTime=1\r\n")) << saved;
    EXPECT_TRUE(Contains(saved, "IOMask=128\r\n")) << saved;
  }
}

// A device named on the command line that could not be used in the whole
// run: its box tells why, and the run ends with status 1, not 0. (A path no
// machine has, in front of COM1's /dev/ttyS0, which is so never opened; the
// clock is not to be set.)
TEST(ProgramFaults, ADeviceThatNeverOpenedEndsWithStatusOne) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "SetSysTime=0\r\nIOPort=1022\r\n");  // COM1 modem status
  test::RunningTempul program(
      {"--headless", "--device", "3F8=/dev/tempul-test-no-such-device"});
  std::string err;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Contains(err, "Receiver device") && std::chrono::steady_clock::now() < give_up) {
    ::usleep(20000);
    err = ReadText(program.err_path());
  }
  ASSERT_TRUE(Contains(err, "Receiver device")) << err;
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 1);
  err = ReadText(program.err_path());
  EXPECT_TRUE(Contains(err, "tempul: --device 3F8=/dev/tempul-test-no-such-device could not be "
                            "used during the whole run\n"))
      << err;
  EXPECT_TRUE(Contains(dir.Read("TEMPUL.INI"), "SetSysTime=0\r\n"));
}

// ------------------------------------------------------------ signals

// The second of two close signals (a service manager's, timeout's) arrives
// once the close has begun: the end stays a clean one.
TEST(ProgramFaults, SecondCloseSignalChangesNothing) {
  test::TempDir dir;
  test::RunningTempul program({"--simulate", "--headless"});
  std::string line;
  ASSERT_TRUE(program.ReadLine(line));
  program.Signal(SIGTERM);
  program.Signal(SIGINT);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_TRUE(Contains(dir.Read("TEMPUL.INI"), "FntNameSize=8.Helv\r\n"));
}

// The terminal that went away (SIGHUP) closes the program as SIGTERM does:
// the settings are saved and the status is 0.
TEST(ProgramFaults, HangUpClosesAsAConsentedClose) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "DeltaTime=1\r\n");
  test::RunningTempul program({"--simulate", "--headless"});
  std::string line;
  ASSERT_TRUE(program.ReadLine(line));
  program.Signal(SIGHUP);
  EXPECT_EQ(program.Wait(), 0);
  const std::string saved = dir.Read("TEMPUL.INI");
  EXPECT_TRUE(Contains(saved, "# TEMPUL Konfigurationsdatei\r\n")) << saved;
  EXPECT_TRUE(Contains(saved, "DeltaTime=1\r\n")) << saved;
}

// A TEMPUL.INI that is not a regular file is not read: a box says so, the
// program starts on the defaults and a close signal ends it.
TEST(ProgramFaults, NamedPipeAsSettingsFileIsNotRead) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo("TEMPUL.INI", 0644), 0);
  test::RunningTempul program({"--simulate", "--headless"});
  std::string line;
  ASSERT_TRUE(program.ReadLine(line));
  EXPECT_EQ(line, "     Waiting for Sync signal     ");
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  std::ifstream err(program.err_path());
  const std::string boxes((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(boxes, "Configuration load error\nTEMPUL.INI is not a regular file (a named "
                              "pipe).\n\nThe default settings are used.\n"))
      << boxes;
}

// Whether the program collects its close signals: it has made the
// descriptor they arrive on, which it does once they are blocked in every
// thread. (A blocked mask alone says less: a thread being made, or a
// sanitizer's start-up, blocks every signal for a moment.)
bool CollectsCloseSignals(pid_t pid) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    const auto target = std::filesystem::read_symlink(fd.path(), ec);
    if (!ec && target.string().find("signalfd") != std::string::npos) return true;
  }
  return false;
}

// With a window, a start that waits for the OK of a box (a bad line of
// TEMPUL.INI) is ended by a close signal too: the box goes, and the program
// ends as a consented close does.
TEST(ProgramFaults, CloseSignalEndsAStartThatWaitsForABox) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "bogus\r\nBitLen=20\r\n");
  test::RunningTempul program({"--simulate"});
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!CollectsCloseSignals(program.pid()) && std::chrono::steady_clock::now() < give_up)
    ::usleep(10000);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  const std::string ini = dir.Read("TEMPUL.INI");
  EXPECT_TRUE(Contains(ini, "BitLen=20\r\n")) << ini;
}

// ------------------------------------------------------------ ranges and resources

TEST(ProgramFaults, OutOfRangeSpeedAndTimeAreRefused) {
  test::TempDir dir;
  const auto slow = RunTempul({"--simulate", "--speed", "0.0000000000001", "--headless"});
  EXPECT_EQ(slow.status, 2);
  EXPECT_TRUE(Contains(slow.err, "out of range")) << slow.err;
  const auto late = RunTempul({"--simulate=2262-04-11T23:40:00Z", "--headless"});
  EXPECT_EQ(late.status, 2);
  EXPECT_TRUE(Contains(late.err, "1996 to 2095")) << late.err;
  EXPECT_FALSE(std::filesystem::exists("TEMPUL.INI"));
}

// A silent stretch of 10^9 s in a replay is jumped over at full speed.
TEST(ProgramFaults, LongSilenceInAReplayIsJumpedOver) {
  test::TempDir dir;
  WriteSignal("in.signal", 150);
  {
    std::ofstream more("in.signal", std::ios::app);
    more << "1000000000.000000 80\n1000000000.100000 00\n";
  }
  const auto result = RunTempul({"--replay", "in.signal", "--speed", "max", "--headless"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, " Time: 14:36  Date: 22.12.2026 \n")) << result.out;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A replay is read as it plays: a file whose changes alone would need more
// memory than the program may have plays to its end. (Its last 12 million
// changes stand at one instant, so that they take no time to play.)
TEST(ProgramFaults, HugeReplayPlaysInBoundedMemory) {
  test::TempDir dir;
  WriteSignal("huge.signal", 150);
  {
    std::ofstream big("huge.signal", std::ios::binary | std::ios::app);
    const std::string pair = "150.000000 80\n150.000000 00\n";
    std::string block;
    for (int i = 0; i < 1000; ++i) block += pair;
    for (int i = 0; i < 6000; ++i) big << block;  // about 170 MB
  }
  test::Launch launch;
  launch.data_limit = 160l << 20;
  const auto result =
      RunTempul({"--replay", "huge.signal", "--speed", "max", "--headless"}, launch);
  std::filesystem::remove("huge.signal");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, " Time: 14:36  Date: 22.12.2026 \n")) << result.out;
}
#endif

}  // namespace
}  // namespace tempul
