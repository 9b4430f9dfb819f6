// The PC's register blocks on Linux and the devices behind them other than
// the serial port, against the scripted kernel: the parallel port through
// ppdev, GPIO lines, the game port on a joystick, raw port I/O; where each
// block reaches; the boxes of devices that cannot be used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ports/DeviceHealth.h"
#include "ports/DeviceKernel.h"
#include "ports/GamePortDevice.h"
#include "ports/GpioDevice.h"
#include "ports/ParallelDevice.h"
#include "ports/Ports.h"
#include "ports/RawPorts.h"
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

// The table of attached devices is shared by the whole process, so it is emptied both before and
// after each test. TearDown runs while the members still exist, which lets devices let go of their
// descriptors before the scripted kernel is destroyed.
class PortDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DetachAllPortDevices();
  }
  void TearDown() override { DetachAllPortDevices(); }

  test::ProcessServices process_;
  test::ScriptedKernel kernel_;
  test::RecordingMessageBoxes boxes_;
};

// Each port is a register inside its block, not the base: 3FE is 3F8 + 6, the modem status of a
// serial port, and 379 is 378 + 1, the parallel status. A wrong base or length would therefore
// send the read elsewhere.
TEST_F(PortDevicesTest, EachStandardBlockReachesItsDevice) {
  for (const char* path : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"})
    kernel_.Add(path, ScriptedNode::Tty);
  kernel_.Add("/dev/parport0", ScriptedNode::Parport).status = 0x7F;
  kernel_.Add("/dev/parport1", ScriptedNode::Parport).status = 0x6F;
  kernel_.Add("/dev/input/js0", ScriptedNode::Joystick);
  AttachStandardDevices();
  const struct {
    uint16_t port;
    const char* opened;
    uint8_t byte;
  } cases[] = {
      {0x3FE, "open /dev/ttyS0", 0x00}, {0x2FE, "open /dev/ttyS1", 0x00},
      {0x3EE, "open /dev/ttyS2", 0x00}, {0x2EE, "open /dev/ttyS3", 0x00},
      {0x379, "open /dev/parport0", 0x7F}, {0x279, "open /dev/parport1", 0x6F},
      {0x201, "open /dev/input/js0 read-only", 0xFF},
  };
  for (const auto& c : cases) {
    // A device is opened at its first access. Clearing the log just before the read makes its
    // front entry the open that this very read caused.
    kernel_.ClearLog();
    EXPECT_EQ(INP8(c.port), c.byte) << c.opened;
    ASSERT_FALSE(kernel_.Log().empty()) << c.opened;
    EXPECT_EQ(kernel_.Log().front(), c.opened);
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PortDevicesTest, CommandLineDevicesStandInFrontOfTheStandardOnes) {
  // From time 0 the CTS line is on. It is bit 4 of the modem status register, which gives the 0x10
  // expected at 3FE.
  kernel_.Add("/dev/ttyUSB0", ScriptedNode::Tty).lines = {{0, kLineCTS}};
  kernel_.Add("/dev/parport3", ScriptedNode::Parport).status = 0x12;
  kernel_.Add("/dev/gpiochip0", ScriptedNode::GpioChip).gpio[17] = {{0, 1}};
  AttachStandardDevices();
  std::string error;
  for (const char* text : {"/dev/ttyUSB0", "/dev/parport3", "gpio:gpiochip0:17"})
    EXPECT_TRUE(CheckDeviceText(text, error)) << text;
  // Attached after the standard devices and on the same addresses, so the later attachment has to
  // win.
  AttachDevice(0x3F8, "/dev/ttyUSB0");
  AttachDevice(0x378, "/dev/parport3");
  AttachDevice(0x201, "gpio:gpiochip0:17");
  EXPECT_EQ(INP8(0x3FE), 0x10);
  EXPECT_EQ(INP8(0x379), 0x12);
  EXPECT_EQ(INP8(0x201), 0xFF);
  // The whole log is compared: no standard path appears in it, so a standard device that is
  // covered by another is never opened.
  EXPECT_EQ(kernel_.Log(), (Log{"open /dev/ttyUSB0", "open /dev/parport3", "claim",
                                "request /dev/gpiochip0 line 17"}));

  // A GPIO text needs a chip, a line and nothing but digits in the line number, and any other
  // device must be given by its path.
  for (const char* text : {"gpio:gpiochip0", "gpio:gpiochip0:", "gpio::17", "gpio:chip:1x",
                           "ttyUSB0", ""}) {
    EXPECT_FALSE(CheckDeviceText(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(PortDevicesTest, TheParallelPortReadsAndWritesItsRegistersThroughPpdev) {
  ScriptedNode& lpt = kernel_.Add("/dev/parport0", ScriptedNode::Parport);
  AttachPortDevice(0x378, kParallelBlockLength,
                   std::make_shared<ParallelDevice>("/dev/parport0", 0x378));
  // The register values are set after the device is attached, so the reads below must fetch them
  // live.
  lpt.data = 0x5A;
  lpt.status = 0x87;
  lpt.control = 0x0C;
  EXPECT_EQ(INP8(0x378), 0x5A);
  EXPECT_EQ(INP8(0x379), 0x87);
  EXPECT_EQ(INP8(0x37A), 0x0C);
  OUTP8(0x378, 0x01);
  OUTP8(0x379, 0x02);  // the status register takes no writes
  OUTP8(0x37A, 0x04);
  EXPECT_EQ(lpt.data, 0x01);
  EXPECT_EQ(lpt.status, 0x87);
  EXPECT_EQ(lpt.control, 0x04);
  // One open and one claim serve all six accesses. The write to 379 leaves no entry, which shows
  // that it was dropped before it reached the kernel.
  EXPECT_EQ(kernel_.Log(),
            (Log{"open /dev/parport0", "claim", "write data 01", "write control 04"}));
}

TEST_F(PortDevicesTest, AGpioLineReadsAllOnesHighAndZeroLow) {
  ScriptedNode& chip = kernel_.Add("/dev/gpiochip0", ScriptedNode::GpioChip);
  // Pairs of time and level: high from 0, low from 10. Moving the scripted clock to exactly 10
  // already gives the low level, without any waiting.
  chip.gpio[4] = {{0, 1}, {10, 0}};
  AttachPortDevice(0x300, 1, std::make_shared<GpioDevice>("gpiochip0", 4, "gpio:gpiochip0:4",
                                                          0x300));
  EXPECT_EQ(INP8(0x300), 0xFF);
  kernel_.now = 10;
  EXPECT_EQ(INP8(0x300), 0x00);
  OUTP8(0x300, 0xFF);  // a line requested for events takes no writes
  EXPECT_EQ(INP8(0x300), 0x00);
}

TEST_F(PortDevicesTest, TheGamePortShowsTheFirstFourButtonsPressedAsZero) {
  // Button n is bit 4 + n, and a pressed button clears its bit. With button 1 held, 0xFF loses
  // 0x20 and reads 0xDF; pressing button 0 takes 0x10 more and gives 0xCF. In the event type, 0x80
  // marks the initial state, 1 a button and 2 an axis.
  ScriptedNode& js = kernel_.Add("/dev/input/js0", ScriptedNode::Joystick);
  auto raw = std::make_shared<RawPorts>();
  AttachPortDevice(kGamePort, 1,
                   std::make_shared<GamePortDevice>("/dev/input/js0", kGamePort, raw, true));
  // The initial state first: button 1 is held; axes are left alone.
  js.events = {{0x81, 0, 0}, {0x81, 1, 1}, {0x82, 0, 1000}};
  EXPECT_EQ(INP8(0x201), 0xDF);
  struct Step {
    JoystickEvent event;
    uint8_t byte;
  } steps[] = {
      {{1, 0, 1}, 0xCF},  // button 0 pressed
      {{1, 1, 0}, 0xEF},  // button 1 released
      {{1, 3, 1}, 0x6F},  // button 3: bit 7, the default mask
      {{1, 4, 1}, 0x6F},  // button 4 is beyond the game port
      {{2, 1, -5}, 0x6F},
      {{1, 3, 0}, 0xEF},
      {{1, 0, 0}, 0xFF},
  };
  for (const Step& s : steps) {
    // Events are added one at a time, and each read has to take in what is waiting before it
    // answers; the state carries over from step to step.
    js.events.push_back(s.event);
    EXPECT_EQ(INP8(0x201), s.byte);
  }
  EXPECT_EQ(kernel_.ioperm_calls, 0) << "the joystick takes the port";
}

TEST_F(PortDevicesTest, WithoutAJoystickTheGamePortGoesToRawPortsQuietly) {
  // A value other than 0xFF, so that a read which did reach the raw port would show.
  kernel_.port_bytes[0x201] = 0xF0;
  AttachStandardDevices();
  kernel_.ioperm_error = EPERM;
  EXPECT_EQ(INP8(0x201), 0xFF) << "not granted: the empty bus";
  EXPECT_TRUE(boxes_.boxes.empty()) << "no joystick and no raw I/O is the usual case";

  EXPECT_EQ(kernel_.ioperm_calls, 1);
  // Access would be granted from now on, yet the answer stays 0xFF and the count stays at 1: the
  // refusal is remembered and not asked again at each read.
  kernel_.ioperm_error = 0;
  EXPECT_EQ(INP8(0x201), 0xFF) << "asked once per thread and port";
  EXPECT_EQ(kernel_.ioperm_calls, 1);
}

TEST_F(PortDevicesTest, UnmappedAddressesGoToRawPortsWhereGranted) {
  AttachStandardDevices();
  kernel_.port_bytes[0x300] = 0x42;
  kernel_.ioperm_error = 0;
  EXPECT_EQ(INP8(0x300), 0x42);
  OUTP8(0x301, 0x99);
  EXPECT_EQ(kernel_.port_writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x301, 0x99}}));

  // Refused (no CAP_SYS_RAWIO, or no port I/O on this machine).
  DetachAllPortDevices();
  AttachStandardDevices();
  kernel_.port_writes.clear();
  kernel_.ioperm_error = EPERM;
  EXPECT_EQ(INP8(0x300), 0xFF);
  OUTP8(0x301, 0x99);
  EXPECT_TRUE(kernel_.port_writes.empty());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PortDevicesTest, DevicesThatCannotBeUsedAreToldOnceWithWhatToDo) {
  kernel_.Add("/dev/parport0", ScriptedNode::Parport).open_error = EACCES;
  // This one opens and fails only at the claim, so its descriptor has to be closed again on the
  // way out.
  kernel_.Add("/dev/parport1", ScriptedNode::Parport).claim_error = ENXIO;
  kernel_.Add("/dev/gpiochip0", ScriptedNode::GpioChip).open_error = EACCES;
  kernel_.Add("/dev/gpiochip1", ScriptedNode::GpioChip).gpio[3];
  kernel_.Add("/dev/gpiochip2", ScriptedNode::GpioChip).line_error = EBUSY;
  kernel_.Add("/dev/null", ScriptedNode::Other);
  kernel_.Add("/dev/input/js1", ScriptedNode::Joystick).open_error = EACCES;
  // The device is attached at 378 in every case, while some rows read 379. The box still names
  // 378, the base address. Paths that were not added above, such as /dev/parport7, stand for files
  // that do not exist.
  const struct {
    const char* text;
    uint16_t port;
    std::vector<std::string> says;
  } cases[] = {
      {"/dev/parport0", 0x379, {"/dev/parport0 (port 378)", "permission denied", "group lp"}},
      {"/dev/parport1", 0x379, {"not a parallel port", "modprobe ppdev"}},
      {"/dev/parport7", 0x379, {"does not exist", "modprobe ppdev"}},
      {"gpio:gpiochip0:17", 0x378, {"gpio:gpiochip0:17 (port 378)", "permission denied",
                                    "group gpio", "udev rule", "SUBSYSTEM==\"gpio\""}},
      {"gpio:gpiochip1:17", 0x378, {"no such line", "gpioinfo"}},
      {"gpio:gpiochip2:3", 0x378, {"in use by another program"}},
      {"gpio:null:3", 0x378, {"not a GPIO chip"}},
      {"gpio:gpiochip9:3", 0x378, {"does not exist"}},
      {"/dev/input/js1", 0x378, {"/dev/input/js1 (port 378)", "group input"}},
      {"/dev/input/js2", 0x378, {"does not exist"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DetachAllPortDevices();
    boxes_.boxes.clear();
    AttachDevice(0x378, c.text);
    // Three reads, but the user is told once; each of them answers with the empty bus.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(INP8(c.port), 0xFF);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    for (const std::string& part : c.says)
      EXPECT_TRUE(Contains(boxes_.boxes[0].text, part)) << boxes_.boxes[0].text;
  }
  // Covers also the devices that were opened before they failed: giving up must not leave a
  // descriptor behind.
  EXPECT_EQ(kernel_.OpenDescriptors(), 0);
}

TEST_F(PortDevicesTest, AGpioChipThatGoesAwayIsToldAndRequestedAgainWhenItIsBack) {
  ScriptedNode& chip = kernel_.Add("/dev/gpiochip0", ScriptedNode::GpioChip);
  chip.gpio[17] = {{0, 1}};
  AttachDevice(0x201, "gpio:gpiochip0:17");
  EXPECT_EQ(INP8(0x201), 0xFF);
  // Both errors are needed: the first makes the line already requested fail, the second keeps the
  // chip from being opened again at once.
  chip.call_error = ENODEV;
  chip.open_error = ENOENT;
  EXPECT_EQ(INP8(0x201), 0xFF);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes_.boxes[0].text, "can no longer be used"));
  EXPECT_EQ(kernel_.OpenDescriptors(), 0);
  chip.call_error = 0;
  chip.open_error = 0;
  // The line comes back low, because a high level would read 0xFF and look the same as a device
  // that is still gone.
  chip.gpio[17] = {{0, 0}};
  kernel_.now = 500 * kNsPerMs;
  EXPECT_EQ(INP8(0x201), 0xFF) << "not tried again within a second";
  // Past the one-second pause since the failure, the read requests the line again and gets the new
  // level. No box announces the return.
  kernel_.now = 1500 * kNsPerMs;
  EXPECT_EQ(INP8(0x201), 0x00);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// The real kernel: libgpiod refuses a file that is no GPIO chip.
TEST(PortDevicesOnLinux, AFileIsNoGpioChip) {
  SetDeviceKernel(nullptr);
  // Declared before the process services, which hold its address, so that it is destroyed after
  // them.
  VirtualControlProgram cp(0);
  test::ProcessServices process(&cp);
  test::RecordingMessageBoxes boxes;
  {
    // Lives in a block of its own, so the device is gone before the boxes are examined and before
    // the services it uses are destroyed.
    GpioDevice device("/dev/null", 3, "gpio:/dev/null:3", 0x201);
    EXPECT_EQ(device.Read(0), 0xFF);
    // The second read must fail as quietly as the first did loudly, which is why exactly one box
    // is expected below.
    EXPECT_EQ(device.Read(0), 0xFF);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes.boxes[0].text, "gpio:/dev/null:3 (port 201)"));
  EXPECT_TRUE(Contains(boxes.boxes[0].text, "not a GPIO chip")) << boxes.boxes[0].text;
}

}  // namespace
}  // namespace tempul
