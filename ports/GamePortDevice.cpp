#include "ports/GamePortDevice.h"

#include <cerrno>

#include "ports/DeviceKernel.h"

namespace tempul {

namespace {

constexpr uint8_t kButtonEvent = 0x01;  // JS_EVENT_BUTTON
constexpr uint8_t kInitialState = 0x80;  // JS_EVENT_INIT

}  // namespace

GamePortDevice::GamePortDevice(std::string path, uint16_t address,
                               std::shared_ptr<PortDevice> fallback, bool quiet_when_missing)
    : path_(std::move(path)),
      address_(address),
      fallback_(std::move(fallback)),
      quiet_when_missing_(quiet_when_missing) {}

GamePortDevice::~GamePortDevice() {
  if (fd_ >= 0) Kernel().Close(fd_);
}

void GamePortDevice::Fail(DeviceFault fault, int error, std::string* box) {
  if (fd_ >= 0) {
    Kernel().Close(fd_);
    fd_ = -1;
  }
  pressed_ = 0;
  if (quiet_when_missing_ && fault == DeviceFault::CannotOpen && error == ENOENT) {
    health_.FailedQuietly(Kernel().Now());  // no joystick: the usual case
    return;
  }
  *box = health_.Failed(Kernel().Now(),
                        DeviceErrorText(DeviceKind::Joystick, path_, address_, fault, error));
}

bool GamePortDevice::EnsureOpen(std::string* box) {
  if (health_.IsOpen()) return true;
  if (!health_.OpenDue(Kernel().Now())) return false;
  const int fd = Kernel().Open(path_, true);
  if (fd < 0) {
    Fail(DeviceFault::CannotOpen, -fd, box);
    return false;
  }
  fd_ = fd;
  pressed_ = 0;
  health_.Opened();
  return true;
}

uint8_t GamePortDevice::Read(uint16_t offset) {
  std::string box;
  bool open = false;
  uint8_t byte = 0xFF;
  {
    std::lock_guard lock(mutex_);
    if (EnsureOpen(&box)) {
      // The events since the last read; the first ones give the state the
      // buttons were in when the device was opened.
      JoystickEvent event;
      int e = 0;
      while ((e = Kernel().JoystickRead(fd_, &event)) == 0) {
        if ((event.type & ~kInitialState) != kButtonEvent || event.number >= 4) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << event.number);
        pressed_ = static_cast<uint8_t>(event.value ? pressed_ | bit : pressed_ & ~bit);
      }
      if (e != EAGAIN) {
        Fail(DeviceFault::Lost, e, &box);
      } else {
        open = true;
        byte = static_cast<uint8_t>(0x0F | (~pressed_ & 0x0F) << 4);
      }
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  if (!open && fallback_) return fallback_->Read(static_cast<uint16_t>(address_ + offset));
  return byte;
}

void GamePortDevice::Write(uint16_t offset, uint8_t value) {
  bool open = false;
  {
    std::lock_guard lock(mutex_);
    open = health_.IsOpen();
  }
  // A joystick device has no timers to start.
  if (!open && fallback_) fallback_->Write(static_cast<uint16_t>(address_ + offset), value);
}

}  // namespace tempul
