#include "ports/GpioDevice.h"

#include <cerrno>

#include "ports/DeviceKernel.h"

namespace tempul {

GpioDevice::GpioDevice(std::string chip, unsigned line, std::string name, uint16_t address)
    : chip_(std::move(chip)), line_(line), name_(std::move(name)), address_(address) {}

GpioDevice::~GpioDevice() {
  if (handle_ >= 0) Kernel().GpioClose(handle_);
}

void GpioDevice::Fail(DeviceFault fault, int error, std::string* box) {
  if (handle_ >= 0) {
    if (waiting_) {
      close_after_wait_ = true;
    } else {
      Kernel().GpioClose(handle_);
      handle_ = -1;
    }
  }
  *box = health_.Failed(Kernel().Now(),
                        DeviceErrorText(DeviceKind::Gpio, name_, address_, fault, error));
}

bool GpioDevice::EnsureOpen(std::string* box) {
  if (health_.IsOpen()) return true;
  if (handle_ >= 0 || !health_.OpenDue(Kernel().Now())) return false;
  const int handle = Kernel().GpioOpen(chip_, line_);
  if (handle < 0) {
    const int error = -handle;
    // The chip was found but the line cannot be had.
    const bool line = error == EBUSY || error == EINVAL;
    Fail(line ? DeviceFault::NoLine : DeviceFault::CannotOpen, error, box);
    return false;
  }
  handle_ = handle;
  health_.Opened();
  return true;
}

uint8_t GpioDevice::Read(uint16_t /*offset*/) {
  std::string box;
  uint8_t byte = 0xFF;
  {
    std::lock_guard lock(mutex_);
    if (EnsureOpen(&box)) {
      int value = 0;
      if (const int e = Kernel().GpioGetValue(handle_, &value))
        Fail(DeviceFault::Lost, e, &box);
      else
        byte = value ? 0xFF : 0x00;
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  return byte;
}

void GpioDevice::Write(uint16_t /*offset*/, uint8_t /*value*/) {}

EdgeWait GpioDevice::WaitEdge(uint16_t /*offset*/, MonoNs deadline, MonoNs* when) {
  int handle = -1;
  {
    std::lock_guard lock(mutex_);
    if (!health_.IsOpen() || waiting_) return EdgeWait::Polls;
    waiting_ = true;
    handle = handle_;
  }
  int value = 0;
  int error = 0;
  const KernelWait seen = Kernel().GpioWait(handle, PortWakeFd(), deadline, when, &value, &error);
  std::string box;
  EdgeWait result = EdgeWait::Polls;
  {
    std::lock_guard lock(mutex_);
    waiting_ = false;
    switch (seen) {
      case KernelWait::Edge:
        result = EdgeWait::Edge;
        break;
      case KernelWait::Deadline:
        result = EdgeWait::Deadline;
        break;
      case KernelWait::Woken:
        result = EdgeWait::Woken;
        break;
      case KernelWait::Failed:
        if (health_.IsOpen()) Fail(DeviceFault::Lost, error, &box);
        break;
    }
    if (close_after_wait_) {
      close_after_wait_ = false;
      Kernel().GpioClose(handle_);
      handle_ = -1;
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  return result;
}

}  // namespace tempul
