// The wait loops on devices that wait for their edges, against the scripted
// kernel on a virtual time line: each level is stamped with its edge's own
// time, a wait is woken by a change of the settings and by shut-down, a
// port that cannot wait is polled. And the whole road: a receiver on a
// serial port's DCD line, powered by the COM1 preset, sets the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "decoder/DecoderEvents.h"
#include "decoder/DecoderState.h"
#include "decoder/IOThread.h"
#include "ports/DeviceKernel.h"
#include "ports/GpioDevice.h"
#include "ports/Ports.h"
#include "ports/SerialDevice.h"
#include "ports/StandardDevices.h"
#include "settings/Settings.h"
#include "support/GermanTime.h"
#include "support/PulseScript.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedKernel.h"
#include "support/TelegramBits.h"
#include "system/LocalTime.h"
#include "system/VirtualControlProgram.h"

namespace tempul {
namespace {

using test::Changes;
using test::ScriptedNode;

constexpr MonoNs Ms(int64_t ms) { return ms * kNsPerMs; }

// Pulses as changes of a level: high during each pulse.
Changes PulseChanges(const std::vector<test::Pulse>& pulses, int high) {
  Changes out;
  for (const test::Pulse& p : pulses) {
    out.push_back({Ms(p.start_ms), high});
    out.push_back({Ms(p.start_ms + p.length_ms), 0});
  }
  return out;
}

class DeviceWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings();
    DetachAllPortDevices();
    kernel_.reset();
    cp_ = std::make_unique<VirtualControlProgram>(0);
    SetControlProgram(cp_.get());
    kernel_ = std::make_unique<test::ScriptedKernel>(cp_.get());
    tty_ = &kernel_->Add("/dev/ttyUSB0", ScriptedNode::Tty);
    chip_ = &kernel_->Add("/dev/gpiochip0", ScriptedNode::GpioChip);
    chip_->gpio[17];
    AttachPortDevice(0x3F8, kSerialBlockLength,
                     std::make_shared<SerialDevice>("/dev/ttyUSB0", 0x3F8));
    AttachPortDevice(0x201, 1, std::make_shared<GpioDevice>("gpiochip0", 17, "gpio:gpiochip0:17",
                                                            0x201));
  }
  void TearDown() override {
    DetachAllPortDevices();
    SetControlProgram(nullptr);
  }

  std::unique_ptr<VirtualControlProgram> cp_;
  std::unique_ptr<test::ScriptedKernel> kernel_;
  test::RecordingMessageBoxes boxes_;
  ScriptedNode* tty_ = nullptr;
  ScriptedNode* chip_ = nullptr;
};

TEST_F(DeviceWaitTest, EachLevelIsStampedWithItsEdgesOwnTime) {
  // The same pulses on DCD of the serial port and on the GPIO line; the
  // edges lie between whole milliseconds, where no poll would see them.
  const Changes serial = {{Ms(300) + 123, kLineDCD}, {Ms(400) + 456, 0},
                          {Ms(1300) + 789, kLineDCD}, {Ms(1500), 0}};
  const Changes gpio = {{Ms(300) + 123, 1}, {Ms(400) + 456, 0}, {Ms(1300) + 789, 1}, {Ms(1500), 0}};
  for (uint16_t port : {0x3FE, 0x201}) {
    SCOPED_TRACE(port);
    SetUp();
    tty_->lines = serial;
    chip_->gpio[17] = gpio;
    Settings.IOPort = port;
    EXPECT_EQ(WaitLevelHigh(), Ms(300) + 123);
    EXPECT_EQ(WaitLevelLow(), Ms(400) + 456);
    EXPECT_EQ(WaitLevelHigh(), Ms(1300) + 789);
    EXPECT_EQ(WaitLevelLow(), Ms(1500));
    EXPECT_LE(cp_->Now(), Ms(1500) + Ms(1)) << "the time line stands at the last edge";
    TearDown();
  }
}

TEST_F(DeviceWaitTest, AChangeOfTheSettingsWakesTheWaitAtOnce) {
  // The serial line never changes; at 2.5 s the dialog moves IOPort to the
  // GPIO line, which is high. The wait must not last until its deadline.
  tty_->lines = {{Ms(0), 0}, {Ms(60'000), 0}};
  chip_->gpio[17] = {{Ms(0), 1}};
  Settings.IOPort = 0x3FE;
  kernel_->At(Ms(2500), [] {
    Settings.IOPort = 0x201;
    WakePortWaits();
  });
  WaitLevelHigh();
  EXPECT_EQ(cp_->Now(), Ms(2500));

  // The mask likewise: bit 4 (CTS) is high from the start.
  SetUp();
  tty_->lines = {{Ms(0), kLineCTS}, {Ms(60'000), 0}};
  Settings.IOPort = 0x3FE;
  Settings.IOMask = 0x80;
  kernel_->At(Ms(700), [] {
    Settings.IOMask = 0x10;
    WakePortWaits();
  });
  WaitLevelHigh();
  EXPECT_EQ(cp_->Now(), Ms(700));
}

TEST_F(DeviceWaitTest, ShutDownWakesTheWaitAtOnce) {
  for (uint16_t port : {0x3FE, 0x201}) {
    SCOPED_TRACE(port);
    SetUp();
    tty_->lines = {{Ms(0), 0}, {Ms(60'000), kLineDCD}};
    chip_->gpio[17] = {{Ms(0), 0}, {Ms(60'000), 1}};
    Settings.IOPort = port;
    kernel_->At(Ms(1234), [this] {
      cp_->Shutdown();
      WakePortWaits();
    });
    WaitLevelHigh();
    EXPECT_TRUE(cp_->IsShutDown());
    EXPECT_EQ(cp_->Now(), Ms(1234));
    TearDown();
  }
}

TEST_F(DeviceWaitTest, APortThatCannotWaitIsPolledEveryMillisecond) {
  tty_->wait_error = ENOTTY;
  tty_->lines = {{Ms(300) + 123, kLineDCD}, {Ms(400) + 456, 0}};
  Settings.IOPort = 0x3FE;
  EXPECT_EQ(WaitLevelHigh(), Ms(301));
  EXPECT_EQ(WaitLevelLow(), Ms(401));
  EXPECT_TRUE(boxes_.boxes.empty()) << "polling is no error";
}

TEST_F(DeviceWaitTest, APortThatGoesAwayDuringAWaitIsReportedAndWaitedOnWhenItIsBack) {
  tty_->lines = {{Ms(0), 0}, {Ms(5000) + 5, kLineDCD}};
  Settings.IOPort = 0x3FE;
  kernel_->At(Ms(1000), [this] { tty_->call_error = EIO; });
  kernel_->At(Ms(3000), [this] { tty_->call_error = 0; });
  // Gone, the port reads as the empty bus, where bit 7 is high; back, it is
  // low again, and then the wait for its edge goes on.
  EXPECT_EQ(WaitLevelHigh(), Ms(1001));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("can no longer be used"), std::string::npos);
  const MonoNs back = WaitLevelLow();
  EXPECT_GE(back, Ms(3000));
  EXPECT_LE(back, Ms(3002));
  EXPECT_EQ(WaitLevelHigh(), Ms(5000) + 5);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// The road of the signal from a USB serial adapter to the clock:
// tempul --device 3F8=/dev/ttyUSB0 with the COM1 preset; the receiver,
// powered from DTR and RTS, puts its pulses on DCD (bit 7 of 3FE, the
// default mask).
TEST(DeviceRoad, ASerialReceiverSetsTheClock) {
  test::UseGermanTime();
  SetDefaultSettings();
  ResetDecoderState();
  DetachAllPortDevices();
  const char* argv[] = {"tempul", "--device", "3F8=/dev/ttyUSB0", "--headless"};
  const ParsedOptions parsed = ParseOptions(4, argv);
  ASSERT_TRUE(parsed.ok()) << parsed.error;

  // Three minutes from 14:35 German time, and marks 0 and 1 of the fourth.
  const test::MinuteFields first = test::MinuteAt(2026, 12, 22, 14, 35);
  std::vector<test::Pulse> pulses;
  test::MinuteFields f = first;
  for (int k = 0; k < 3; ++k) {
    test::AppendMinute(pulses, 2000 + 60'000 * k, test::TelegramBits(f));
    f = test::NextMinute(f);
  }
  pulses.push_back({2000 + 180'000, 100});
  pulses.push_back({2000 + 181'000, 100});

  VirtualControlProgram cp(1'700'000'000LL * kNsPerSecond);
  SetControlProgram(&cp);
  test::ScriptedKernel kernel(&cp);
  test::RecordingMessageBoxes boxes;
  ScriptedNode& tty = kernel.Add("/dev/ttyUSB0", ScriptedNode::Tty);
  tty.lines = PulseChanges(pulses, kLineDCD);
  // 123 us past the whole millisecond: only the edge's own time knows it.
  for (auto& change : tty.lines) change.first += 123'000;

  // What start-up does on the real time line.
  AttachStandardDevices();
  for (const DeviceOption& device : parsed.options.devices)
    AttachDevice(device.address, device.device);
  Settings.IOPort = 0x3FE;
  Settings.InitDecoder = 1;
  Settings.InitPort = 0x3FC;
  Settings.InitMask = 0x03;
  Settings.DeinitDecoder = 1;
  Settings.DeinitPort = 0x3FC;
  Settings.DeinitMask = 0x00;
  WriteInitByte();
  EXPECT_EQ(tty.outputs, kLineDTR | kLineRTS) << "the receiver is powered";
  DecoderState.IOThreadRun = 1;
  IOThreadProc(0);  // until the signal has run out
  WriteDeinitByte();
  EXPECT_EQ(tty.outputs, 0);

  const auto sets = cp.SetLog();
  ASSERT_EQ(sets.size(), 3u);
  for (size_t k = 0; k < sets.size(); ++k) {
    // The telegram of minute k sets the clock in minute k + 1, whose mark 1
    // began at 2 s + (k + 1) minutes + 1 s + 123 us.
    test::MinuteFields m = first;
    for (size_t i = 0; i < k; ++i) m = test::NextMinute(m);
    const MonoNs mark1 = Ms(2000 + 60'000 * static_cast<int64_t>(k + 1) + 1000) + 123'000;
    const DateTime& dt = sets[k].dt;
    EXPECT_EQ(sets[k].result, 0);
    EXPECT_EQ(dt.hours, m.hour);
    EXPECT_EQ(dt.minutes, m.minute);
    EXPECT_EQ(dt.seconds, 1);
    int64_t telegram_utc = 0;
    DateTime second1 = dt;
    ASSERT_TRUE(LocalDateTimeToUtc(second1, telegram_utc));
    EXPECT_EQ(sets[k].utc_ns, telegram_utc + (sets[k].at - mark1))
        << "set as of the edge of mark 1, in minute " << k + 1;
  }
  EXPECT_EQ(DecoderState.TimeSet, 1);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(kernel.Log().front(), "open /dev/ttyUSB0");
  DetachAllPortDevices();
  SetControlProgram(nullptr);
}

}  // namespace
}  // namespace tempul
