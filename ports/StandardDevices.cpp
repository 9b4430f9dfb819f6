#include "ports/StandardDevices.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "ports/GamePortDevice.h"
#include "ports/GpioDevice.h"
#include "ports/ParallelDevice.h"
#include "ports/Ports.h"
#include "ports/RawPorts.h"
#include "ports/SerialDevice.h"

namespace tempul {

namespace {

constexpr std::string_view kGpioPrefix = "gpio:";

struct GpioName {
  std::string chip;
  unsigned line = 0;
};

// "gpio:CHIP:LINE", LINE a decimal number.
bool ParseGpio(const std::string& text, GpioName& out) {
  const std::string rest = text.substr(kGpioPrefix.size());
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  unsigned long line = 0;
  for (size_t i = colon + 1; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
    line = line * 10 + static_cast<unsigned>(rest[i] - '0');
    if (line > 65535) return false;
  }
  out.chip = rest.substr(0, colon);
  out.line = static_cast<unsigned>(line);
  return true;
}

std::shared_ptr<DeviceDriver> MakeGpio(const std::string& text, uint16_t address,
                                     std::string& error) {
  GpioName name;
  if (!ParseGpio(text, name)) {
    error = "'" + text + "' is no GPIO line (expected gpio:CHIP:LINE, e.g. gpio:gpiochip0:17)";
    return nullptr;
  }
  return std::make_shared<GpioDevice>(name.chip, name.line, text, address);
}

std::shared_ptr<DeviceDriver> MakeParallel(const std::string& text, uint16_t address,
                                         std::string& /*error*/) {
  return std::make_shared<ParallelDevice>(text, address);
}

std::shared_ptr<DeviceDriver> MakeJoystick(const std::string& text, uint16_t address,
                                         std::string& /*error*/) {
  return std::make_shared<GamePortDevice>(text, address, nullptr, false);
}

std::shared_ptr<DeviceDriver> MakeSerial(const std::string& text, uint16_t address,
                                       std::string& /*error*/) {
  return std::make_shared<SerialDevice>(text, address);
}

// The devices a --device text can name, known by how the text begins; the
// first that fits is taken.
struct DeviceType {
  std::string_view prefix;
  uint16_t block_length;  // the addresses the device takes from its own on
  // The device text names at address, or null with error saying why not.
  std::shared_ptr<DeviceDriver> (*make)(const std::string& text, uint16_t address,
                                        std::string& error);
};

constexpr DeviceType kDeviceTypes[] = {
    {kGpioPrefix, 1, MakeGpio},
    {"/dev/parport", kParallelBlockLength, MakeParallel},
    {"/dev/input/js", 1, MakeJoystick},
    {"/", kSerialBlockLength, MakeSerial},  // any other path
};

const DeviceType* TypeOf(const std::string& text) {
  for (const DeviceType& type : kDeviceTypes)
    if (text.starts_with(type.prefix)) return &type;
  return nullptr;
}

// The number of addresses from `from` on, at most `length`, that fit below
// the end of the port space.
uint16_t Fitting(uint16_t from, uint16_t length) {
  return static_cast<uint16_t>(std::min<uint32_t>(length, 0x10000u - from));
}

// The device text names at address, or null with error saying why not.
std::shared_ptr<DeviceDriver> MakeDevice(const std::string& text, uint16_t address,
                                         std::string& error) {
  if (const DeviceType* type = TypeOf(text)) return type->make(text, address, error);
  error = "'" + text + "' is no device (expected a path such as /dev/ttyUSB0, or gpio:CHIP:LINE)";
  return nullptr;
}

}  // namespace

void AttachStandardDevices() {
  const struct {
    uint16_t base;
    const char* path;
  } serial[] = {{0x3F8, "/dev/ttyS0"}, {0x2F8, "/dev/ttyS1"}, {0x3E8, "/dev/ttyS2"},
                {0x2E8, "/dev/ttyS3"}};
  for (const auto& port : serial)
    AttachPortDevice(port.base, kSerialBlockLength,
                     std::make_shared<SerialDevice>(port.path, port.base));
  const struct {
    uint16_t base;
    const char* path;
  } parallel[] = {{0x378, "/dev/parport0"}, {0x278, "/dev/parport1"}};
  for (const auto& port : parallel)
    AttachPortDevice(port.base, kParallelBlockLength,
                     std::make_shared<ParallelDevice>(port.path, port.base));
  auto raw = std::make_shared<RawPorts>();
  AttachPortDevice(kGamePort, 1,
                   std::make_shared<GamePortDevice>("/dev/input/js0", kGamePort, raw, true));
  SetUnmappedPortDevice(raw);
}

bool CheckDeviceText(const std::string& text, std::string& error) {
  // Made and dropped: a device opens only when it is first used.
  return MakeDevice(text, 0, error) != nullptr;
}

uint16_t DeviceBlockLength(uint16_t address, const std::string& text) {
  const DeviceType* type = TypeOf(text);
  return Fitting(address, type ? type->block_length : 1);
}

std::shared_ptr<DeviceDriver> AttachDevice(uint16_t address, const std::string& text) {
  std::string error;
  std::shared_ptr<DeviceDriver> device = MakeDevice(text, address, error);
  if (device) AttachPortDevice(address, DeviceBlockLength(address, text), device);
  return device;
}

}  // namespace tempul
