#include "ports/GamePortDevice.h"

#include <cerrno>
#include <optional>

#include "ports/DeviceKernel.h"

namespace tempul {

namespace {

constexpr uint8_t kButtonEvent = 0x01;  // JS_EVENT_BUTTON
constexpr uint8_t kInitialState = 0x80;  // JS_EVENT_INIT

}  // namespace

GamePortDevice::GamePortDevice(std::string path, uint16_t address,
                               std::shared_ptr<PortDevice> fallback, bool quiet_when_missing)
    : DeviceDriver(DeviceKind::Joystick, std::move(path), address, &DeviceKernel::Close),
      fallback_(std::move(fallback)),
      quiet_when_missing_(quiet_when_missing) {}

DeviceProblem GamePortDevice::Open(int& fd) {
  fd = Kernel().Open(Name(), true);
  if (fd < 0) {
    const int error = -fd;
    // No joystick: the usual case.
    return {DeviceFault::CannotOpen, error, quiet_when_missing_ && error == ENOENT};
  }
  pressed_ = 0;
  return {};
}

uint8_t GamePortDevice::Read(uint16_t offset) {
  std::optional<uint8_t> byte;
  {
    Use use(*this);
    if (use.Open()) {
      // The events since the last read; the first ones give the state the
      // buttons were in when the device was opened.
      JoystickEvent event;
      int e = 0;
      while ((e = Kernel().JoystickRead(use.Handle(), &event)) == 0) {
        if ((event.type & ~kInitialState) != kButtonEvent || event.number >= 4) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << event.number);
        pressed_ = static_cast<uint8_t>(event.value ? pressed_ | bit : pressed_ & ~bit);
      }
      if (e == EAGAIN)
        byte = static_cast<uint8_t>(0x0F | (~pressed_ & 0x0F) << 4);
      else
        use.Lost(e);
    }
  }
  if (!byte && fallback_) return fallback_->Read(static_cast<uint16_t>(Address() + offset));
  return byte.value_or(0xFF);
}

void GamePortDevice::Write(uint16_t offset, uint8_t value) {
  bool open = false;
  {
    Use use(*this);
    open = use.IsOpen();
  }
  // A joystick device has no timers to start.
  if (!open && fallback_) fallback_->Write(static_cast<uint16_t>(Address() + offset), value);
}

}  // namespace tempul
