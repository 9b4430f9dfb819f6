// A serial port's register block on a tty, against the scripted kernel: the
// bits of the status and control registers, the presets' writes, the boxes
// of a port that cannot be used, and opening it again after a loss. One
// test opens a real pseudo-terminal, which refuses the modem-line calls.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ports/DeviceHealth.h"
#include "ports/DeviceKernel.h"
#include "ports/Ports.h"
#include "ports/SerialDevice.h"
#include "ports/StandardDevices.h"
#include "settings/Settings.h"
#include "support/ProcessServices.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedKernel.h"
#include "support/Text.h"
#include "signal/VirtualControlProgram.h"

namespace tempul {
namespace {

using test::ScriptedNode;
using Log = std::vector<std::string>;

using test::Contains;

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DetachAllPortDevices();
    tty_ = &kernel_.Add("/dev/ttyUSB0", ScriptedNode::Tty);
    AttachPortDevice(0x3F8, kSerialBlockLength,
                     std::make_shared<SerialDevice>("/dev/ttyUSB0", 0x3F8));
  }
  void TearDown() override { DetachAllPortDevices(); }

  test::ProcessServices process_;
  test::ScriptedKernel kernel_;
  test::RecordingMessageBoxes boxes_;
  ScriptedNode* tty_ = nullptr;
};

TEST_F(SerialDeviceTest, StatusRegisterShowsTheLinesAndTheirChanges) {
  // Each step sets the status lines and reads the register: lines as bits 4
  // to 7 (CTS, DSR, RI, DCD), the lines changed since the read before as
  // bits 0 to 3.
  struct Step {
    int lines;
    uint8_t byte;
  } steps[] = {
      {0, 0x00},
      {kLineCTS, 0x11},
      {kLineCTS, 0x10},
      {kLineCTS | kLineDSR, 0x32},
      {kLineRI, 0x47},
      {kLineDCD, 0x8C},
      {kLineDCD, 0x80},
      {kLineCTS | kLineDSR | kLineRI | kLineDCD, 0xF7},
      {0, 0x0F},
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i);
    kernel_.now = ++i * kNsPerMs;
    tty_->lines.push_back({kernel_.now, step.lines});
    EXPECT_EQ(INP8(0x3FE), step.byte);
  }
  // The outputs do not show in the status register.
  tty_->outputs = kLineDTR | kLineRTS;
  EXPECT_EQ(INP8(0x3FE), 0x00);
  EXPECT_EQ(kernel_.Log(), (Log{"open /dev/ttyUSB0"})) << "opened once, kept open";
  EXPECT_TRUE(tty_->carrier_ignored) << "DCD falling must not hang the port up";
}

TEST_F(SerialDeviceTest, ControlRegisterDrivesDtrAndRtsAndReadsBackWhatWasWritten) {
  tty_->outputs = kLineDTR | kLineRTS;  // as opening a tty leaves them
  EXPECT_EQ(INP8(0x3FC), 0x03) << "before any write: the lines as they are";
  struct Case {
    uint8_t value;
    int outputs;
  } cases[] = {{0x00, 0}, {0x01, kLineDTR}, {0x02, kLineRTS}, {0x03, kLineDTR | kLineRTS},
               {0xFC, 0}, {0x1B, kLineDTR | kLineRTS}};
  for (const Case& c : cases) {
    OUTP8(0x3FC, c.value);
    EXPECT_EQ(tty_->outputs, c.outputs) << int{c.value};
    EXPECT_EQ(INP8(0x3FC), c.value);
  }
  // Every other register reads as the empty bus; writes to them go nowhere.
  kernel_.ClearLog();
  for (uint16_t offset : {0, 1, 2, 3, 5, 7}) {
    OUTP8(static_cast<uint16_t>(0x3F8 + offset), 0x00);
    EXPECT_EQ(INP8(static_cast<uint16_t>(0x3F8 + offset)), 0xFF) << offset;
  }
  EXPECT_TRUE(kernel_.Log().empty());
}

TEST_F(SerialDeviceTest, TheComPresetPowersTheReceiverAtTheStartAndSwitchesItOffAtTheEnd) {
  // COM1: 03 to 3FC at the start, 00 at the end; the standard block at 3F8
  // is /dev/ttyS0, here a scripted one.
  DetachAllPortDevices();
  ScriptedNode& ttyS0 = kernel_.Add("/dev/ttyS0", ScriptedNode::Tty);
  AttachStandardDevices();
  EXPECT_TRUE(kernel_.Log().empty()) << "nothing is opened before it is used";
  Settings.IOPort = 0x3FE;
  Settings.InitDecoder = 1;
  Settings.InitPort = 0x3FC;
  Settings.InitMask = 0x03;
  Settings.DeinitDecoder = 1;
  Settings.DeinitPort = 0x3FC;
  Settings.DeinitMask = 0x00;
  WriteInitByte();
  EXPECT_EQ(ttyS0.outputs, kLineDTR | kLineRTS);
  WriteDeinitByte();
  EXPECT_EQ(ttyS0.outputs, 0);
  EXPECT_EQ(kernel_.Log(), (Log{"open /dev/ttyS0", "raise DTR RTS", "lower DTR RTS"}));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SerialDeviceTest, APortThatCannotBeOpenedIsReportedOnceAndReadsAsTheEmptyBus) {
  struct Case {
    int open_error;
    const char* reason;
    const char* remedy;
  } cases[] = {
      {ENOENT, "it does not exist", "--device 3F8=/dev/ttyUSB0"},
      {EACCES, "permission denied", "group dialout"},
      {EIO, "no serial port hardware", "--device 3F8=/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    boxes_.boxes.clear();
    DetachAllPortDevices();
    AttachPortDevice(0x3F8, kSerialBlockLength,
                     std::make_shared<SerialDevice>("/dev/ttyUSB0", 0x3F8));
    tty_->open_error = c.open_error;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(INP8(0x3FE), 0xFF);
    OUTP8(0x3FC, 0x03);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    const test::RecordedBox& box = boxes_.boxes[0];
    EXPECT_EQ(box.title, kDeviceErrorTitle);
    EXPECT_EQ(box.style, kErrorBoxStyle);
    EXPECT_TRUE(Contains(box.text, "/dev/ttyUSB0 (port 3F8)")) << box.text;
    EXPECT_TRUE(Contains(box.text, c.reason)) << box.text;
    EXPECT_TRUE(Contains(box.text, c.remedy)) << box.text;
    EXPECT_TRUE(Contains(box.text, "empty bus")) << box.text;
  }
}

TEST_F(SerialDeviceTest, AFileThatIsNoSerialPortIsSaidToBeOne) {
  kernel_.Add("/dev/null", ScriptedNode::Other);
  AttachPortDevice(0x2F8, kSerialBlockLength, std::make_shared<SerialDevice>("/dev/null", 0x2F8));
  EXPECT_EQ(INP8(0x2FE), 0xFF);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes_.boxes[0].text, "/dev/null (port 2F8)"));
  EXPECT_TRUE(Contains(boxes_.boxes[0].text, "not a serial port")) << boxes_.boxes[0].text;
  EXPECT_EQ(kernel_.Log(), (Log{"open /dev/null", "close /dev/null"}));
}

TEST_F(SerialDeviceTest, APortThatGoesAwayIsReportedAndOpenedAgainWhenItIsBack) {
  OUTP8(0x3FC, 0x03);
  tty_->lines.push_back({0, kLineDCD});
  EXPECT_EQ(INP8(0x3FE) & 0xF0, 0x80);

  // Unplugged: one box, the empty bus, and the descriptor let go.
  tty_->call_error = EIO;
  tty_->open_error = ENOENT;
  tty_->outputs = 0;
  EXPECT_EQ(INP8(0x3FE), 0xFF);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes_.boxes[0].text, "can no longer be used")) << boxes_.boxes[0].text;
  EXPECT_TRUE(Contains(boxes_.boxes[0].text, "as soon as it is back"));
  EXPECT_EQ(kernel_.OpenDescriptors(), 0);
  // Tried again at most once a second, and never told again meanwhile.
  kernel_.ClearLog();
  for (int ms = 1; ms < 3000; ms += 100) {
    kernel_.now = ms * kNsPerMs;
    EXPECT_EQ(INP8(0x3FE), 0xFF);
  }
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(kernel_.Log().empty()) << "not there: nothing opened";

  // Plugged in again: opened at the next try, the receiver powered as the
  // control register says, no box.
  tty_->call_error = 0;
  tty_->open_error = 0;
  kernel_.now = 4 * kNsPerSecond;
  EXPECT_EQ(INP8(0x3FE) & 0xF0, 0x80);
  EXPECT_EQ(tty_->outputs, kLineDTR | kLineRTS);
  EXPECT_EQ(kernel_.Log(), (Log{"open /dev/ttyUSB0", "raise DTR RTS"}));
  EXPECT_EQ(INP8(0x3FC), 0x03);

  // A second loss is told again.
  tty_->call_error = EIO;
  EXPECT_EQ(INP8(0x3FE), 0xFF);
  EXPECT_EQ(boxes_.boxes.size(), 2u);
}

TEST_F(SerialDeviceTest, AWriteBeforeThePortCanBeOpenedIsMadeWhenItOpens) {
  tty_->open_error = ENOENT;
  OUTP8(0x3FC, 0x01);
  EXPECT_EQ(INP8(0x3FC), 0xFF);
  tty_->open_error = 0;
  tty_->outputs = kLineDTR | kLineRTS;
  kernel_.now = 2 * kNsPerSecond;
  EXPECT_EQ(INP8(0x3FC), 0x01);
  EXPECT_EQ(tty_->outputs, kLineDTR);
}

// The real kernel: a pseudo-terminal is a tty, but refuses TIOCMGET.
TEST(SerialDeviceOnLinux, APseudoTerminalIsNoSerialPort) {
  SetDeviceKernel(nullptr);
  VirtualControlProgram cp(0);  // the time line the retries are timed on
  test::ProcessServices process(&cp);
  test::RecordingMessageBoxes boxes;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  {
    SerialDevice device(slave, 0x3F8);
    EXPECT_EQ(device.Read(kModemStatusRegister), 0xFF);
    EXPECT_EQ(device.Read(kModemStatusRegister), 0xFF);
    device.Write(kModemControlRegister, 0x03);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes.boxes[0].text, slave + " (port 3F8)")) << boxes.boxes[0].text;
  EXPECT_TRUE(Contains(boxes.boxes[0].text, "not a serial port")) << boxes.boxes[0].text;
  ::close(master);
}

}  // namespace
}  // namespace tempul
