// Three receivers of one program on serial adapters, through the scripted
// kernel on one virtual time line: two on DCD and CTS of one adapter (the
// adapter opened once, each receiver woken by its own line only), a third on
// another adapter that is unplugged for two minutes and comes back while the
// other two go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/Options.h"
#include "ports/DeviceKernel.h"
#include "support/GermanTime.h"
#include "support/ProcessServices.h"
#include "support/PulseScript.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedKernel.h"
#include "support/TelegramBits.h"
#include "support/TempDir.h"
#include "signal/VirtualControlProgram.h"
#include "time/IsoTime.h"

namespace tempul {
namespace {

using test::Changes;
using test::ScriptedNode;

struct WaitingFrontEnd : FrontEnd {
  void CreateMainWindow(ProgramContext&) override {}
  void RunMessageLoop(ProgramContext&) override {
    while (!CP().IsShutDown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// Two lines of one port: each change of either gives the levels of both.
Changes BothLines(const Changes& a, const Changes& b) {
  Changes out;
  int level_a = 0, level_b = 0;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    MonoNs t = 0;
    if (j >= b.size() || (i < a.size() && a[i].first <= b[j].first)) {
      t = a[i].first;
      level_a = a[i++].second;
    } else {
      t = b[j].first;
      level_b = b[j++].second;
    }
    out.push_back({t, level_a | level_b});
  }
  return out;
}

// The lines of an events file that tell an accepted minute, by their "t".
std::vector<double> AcceptedAt(const std::string& text) {
  std::vector<double> at;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"accepted\":true") == std::string::npos) continue;
    at.push_back(std::stod(line.substr(line.find("\"t\":") + 4)));
  }
  return at;
}

TEST(ReceiversOnDevices, TwoLinesOfOneAdapterAndAThirdThatIsUnpluggedAndComesBack) {
  test::UseGermanTime();
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "IOPort=1022\r\nIOMask=128\r\nBeepSecond=0\r\nBeepSync=0\r\n");
  const char* argv[] = {"tempul",   "--device", "3F8=/dev/ttyUSB0", "--headless",
                        "--events", "main.jsonl"};
  ParsedOptions parsed = ParseOptions(6, argv);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ReceiverOptions cts;
  cts.name = "cts";
  cts.devices = {{0x3F8, "/dev/ttyUSB0"}};  // the same adapter: one device
  cts.port = 0x3FE;
  cts.mask = 0x10;
  cts.events_path = "cts.jsonl";
  ReceiverOptions other;
  other.name = "other";
  other.devices = {{0x2F8, "/dev/ttyUSB1"}};
  other.port = 0x2FE;
  other.mask = 0x20;  // DSR
  other.decoder = "tolerant";
  other.events_path = "other.jsonl";
  parsed.options.receivers = {cts, other};

  // Ten minutes from 14:35 German time and two marks of the eleventh; the
  // modules' filters delay the marks by 0.1, 30 and 50 ms.
  std::vector<test::Pulse> pulses;
  test::MinuteFields f = test::MinuteAt(2026, 12, 22, 14, 35);
  for (int k = 0; k < 10; ++k) {
    test::AppendMinute(pulses, 2000 + 60'000 * k, test::TelegramBits(f));
    f = test::NextMinute(f);
  }
  pulses.push_back({2000 + 600'000, 100});
  pulses.push_back({2000 + 601'000, 100});
  const Changes dcd = test::PulseChanges(pulses, kLineDCD, 100'000);
  const Changes cts_line = test::PulseChanges(pulses, kLineCTS, 30 * kNsPerMs);

  VirtualControlProgram cp(1'700'000'000LL * kNsPerSecond);
  test::ScriptedKernel kernel(&cp);
  test::RecordingMessageBoxes boxes;
  ScriptedNode& usb0 = kernel.Add("/dev/ttyUSB0", ScriptedNode::Tty);
  usb0.lines = BothLines(dcd, cts_line);
  ScriptedNode& usb1 = kernel.Add("/dev/ttyUSB1", ScriptedNode::Tty);
  usb1.lines = test::PulseChanges(pulses, kLineDSR, 50 * kNsPerMs);
  // Unplugged from 4 to 6 minutes.
  kernel.At(4 * kNsPerMinute, [&] { usb1.call_error = EIO; usb1.open_error = ENOENT; });
  kernel.At(6 * kNsPerMinute, [&] { usb1.call_error = 0; usb1.open_error = 0; });
  test::ProcessServices process;
  WaitingFrontEnd front_end;

  EXPECT_EQ(RunProgram(parsed.options, front_end, &cp), 0);

  const std::vector<std::string> log = kernel.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "open /dev/ttyUSB0"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "open /dev/ttyUSB1"), 2);
  // Each receiver on the shared adapter woke for its own line's edges only
  // (the run ends when no line changes any more: the stop may overtake the
  // wake for the last edge of a line).
  for (const auto& [line, changes] : {std::pair{kLineDCD, &dcd}, std::pair{kLineCTS, &cts_line}}) {
    SCOPED_TRACE(line);
    EXPECT_LE(kernel.ModemEdges(line), static_cast<int>(changes->size()));
    EXPECT_GE(kernel.ModemEdges(line), static_cast<int>(changes->size()) - 1);
  }
  // The loss was told once, naming the adapter.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("/dev/ttyUSB1"), std::string::npos) << boxes.boxes[0].text;

  // The two on the shared adapter decoded every minute; the third its minutes
  // before the loss and again after it, none while unplugged.
  EXPECT_EQ(AcceptedAt(dir.Read("main.jsonl")).size(), 10u);
  EXPECT_EQ(AcceptedAt(dir.Read("cts.jsonl")).size(), 10u);
  int before = 0, during = 0, after = 0;
  for (double t : AcceptedAt(dir.Read("other.jsonl"))) (t < 240 ? before : t < 360 ? during : after)++;
  EXPECT_GE(before, 1);
  EXPECT_EQ(during, 0);
  EXPECT_GE(after, 1);
  // All three named the same time and set the clock, never wrong: to
  // second 0 (the tolerant decoder) or 1 of a minute from 14:35 to 14:44.
  int64_t first = 0, last = 0;
  ASSERT_TRUE(ParseIsoTime("2026-12-22T14:35:00+01:00", first));
  ASSERT_TRUE(ParseIsoTime("2026-12-22T14:44:01+01:00", last));
  const auto sets = cp.SetLog();
  EXPECT_GE(sets.size(), 20u);
  for (const auto& set : sets) {
    EXPECT_EQ(set.result, 0);
    EXPECT_GE(set.named_utc_ns, first);
    EXPECT_LE(set.named_utc_ns, last);
    EXPECT_LE((set.named_utc_ns - first) % kNsPerMinute, kNsPerSecond);
    EXPECT_EQ((set.named_utc_ns - first) % kNsPerSecond, 0);
  }
}

}  // namespace
}  // namespace tempul
