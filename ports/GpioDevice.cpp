#include "ports/GpioDevice.h"

#include <cerrno>

#include "ports/DeviceKernel.h"

namespace tempul {

GpioDevice::GpioDevice(std::string chip, unsigned line, std::string name, uint16_t address)
    : chip_(std::move(chip)), line_(line), name_(std::move(name)), address_(address) {}

void GpioDevice::Fail(DeviceFault fault, int error, std::string* box) {
  handle_.Close();
  *box = health_.Failed(Kernel().Now(),
                        DeviceErrorText(DeviceKind::Gpio, name_, address_, fault, error));
}

bool GpioDevice::EnsureOpen(std::string* box) {
  if (health_.IsOpen()) return true;
  if (handle_.IsSet() || !health_.OpenDue(Kernel().Now())) return false;
  const int handle = Kernel().GpioOpen(chip_, line_);
  if (handle < 0) {
    const int error = -handle;
    // The chip was found but the line cannot be had.
    const bool line = error == EBUSY || error == EINVAL;
    Fail(line ? DeviceFault::NoLine : DeviceFault::CannotOpen, error, box);
    return false;
  }
  handle_.Set(handle);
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
      if (const int e = Kernel().GpioGetValue(handle_.Get(), &value))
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
    if (!health_.IsOpen()) return EdgeWait::Polls;
    handle = handle_.BeginWait();
    if (handle < 0) return EdgeWait::Polls;
  }
  int value = 0;
  int error = 0;
  const KernelWait seen = Kernel().GpioWait(handle, PortWakeFd(), deadline, when, &value, &error);
  std::string box;
  {
    std::lock_guard lock(mutex_);
    handle_.EndWait();
    if (seen == KernelWait::Failed && health_.IsOpen()) Fail(DeviceFault::Lost, error, &box);
  }
  if (!box.empty()) ShowDeviceError(box);
  return SeenEdge(seen);
}

}  // namespace tempul
