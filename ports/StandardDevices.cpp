#include "ports/StandardDevices.h"

#include <algorithm>
#include <memory>

#include "ports/GamePortDevice.h"
#include "ports/GpioDevice.h"
#include "ports/ParallelDevice.h"
#include "ports/Ports.h"
#include "ports/RawPorts.h"
#include "ports/SerialDevice.h"

namespace tempul {

namespace {

constexpr const char* kGpioPrefix = "gpio:";

struct GpioName {
  std::string chip;
  unsigned line = 0;
};

// "gpio:CHIP:LINE", LINE a decimal number.
bool ParseGpio(const std::string& text, GpioName& out) {
  const std::string rest = text.substr(std::string(kGpioPrefix).size());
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

bool IsGpio(const std::string& text) { return text.rfind(kGpioPrefix, 0) == 0; }

bool Named(const std::string& path, const char* prefix) { return path.rfind(prefix, 0) == 0; }

// The number of addresses from `from` on, at most `length`, that fit below
// the end of the port space.
uint16_t Fitting(uint16_t from, uint16_t length) {
  return static_cast<uint16_t>(std::min<uint32_t>(length, 0x10000u - from));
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
  if (IsGpio(text)) {
    GpioName name;
    if (!ParseGpio(text, name)) {
      error = "'" + text + "' is no GPIO line (expected gpio:CHIP:LINE, e.g. gpio:gpiochip0:17)";
      return false;
    }
    return true;
  }
  if (text.empty() || text[0] != '/') {
    error = "'" + text + "' is no device (expected a path such as /dev/ttyUSB0, or gpio:CHIP:LINE)";
    return false;
  }
  return true;
}

void AttachDevice(uint16_t address, const std::string& text) {
  if (IsGpio(text)) {
    GpioName name;
    if (!ParseGpio(text, name)) return;
    AttachPortDevice(address, 1, std::make_shared<GpioDevice>(name.chip, name.line, text, address));
  } else if (Named(text, "/dev/parport")) {
    AttachPortDevice(address, Fitting(address, kParallelBlockLength),
                     std::make_shared<ParallelDevice>(text, address));
  } else if (Named(text, "/dev/input/js")) {
    AttachPortDevice(address, 1, std::make_shared<GamePortDevice>(text, address, nullptr, false));
  } else {
    AttachPortDevice(address, Fitting(address, kSerialBlockLength),
                     std::make_shared<SerialDevice>(text, address));
  }
}

}  // namespace tempul
