#include "ports/ParallelDevice.h"

#include "ports/DeviceKernel.h"

namespace tempul {

namespace {

bool RegisterAt(uint16_t offset, ParportRegister* reg) {
  switch (offset) {
    case 0:
      *reg = ParportRegister::Data;
      return true;
    case 1:
      *reg = ParportRegister::Status;
      return true;
    case 2:
      *reg = ParportRegister::Control;
      return true;
    default:
      return false;
  }
}

}  // namespace

ParallelDevice::ParallelDevice(std::string path, uint16_t base)
    : path_(std::move(path)), base_(base) {}

ParallelDevice::~ParallelDevice() {
  if (fd_ >= 0) Kernel().Close(fd_);
}

void ParallelDevice::Fail(DeviceFault fault, int error, std::string* box) {
  if (fd_ >= 0) {
    Kernel().Close(fd_);
    fd_ = -1;
  }
  *box = health_.Failed(Kernel().Now(),
                        DeviceErrorText(DeviceKind::Parallel, path_, base_, fault, error));
}

bool ParallelDevice::EnsureOpen(std::string* box) {
  if (health_.IsOpen()) return true;
  if (!health_.OpenDue(Kernel().Now())) return false;
  const int fd = Kernel().Open(path_, false);
  if (fd < 0) {
    Fail(DeviceFault::CannotOpen, -fd, box);
    return false;
  }
  fd_ = fd;
  if (const int e = Kernel().ParportClaim(fd_)) {
    Fail(DeviceFault::NotParallel, e, box);
    return false;
  }
  health_.Opened();
  return true;
}

uint8_t ParallelDevice::Read(uint16_t offset) {
  ParportRegister reg{};
  if (!RegisterAt(offset, &reg)) return 0xFF;
  std::string box;
  uint8_t byte = 0xFF;
  {
    std::lock_guard lock(mutex_);
    if (EnsureOpen(&box)) {
      uint8_t value = 0;
      if (const int e = Kernel().ParportRead(fd_, reg, &value))
        Fail(DeviceFault::Lost, e, &box);
      else
        byte = value;
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  return byte;
}

void ParallelDevice::Write(uint16_t offset, uint8_t value) {
  ParportRegister reg{};
  if (!RegisterAt(offset, &reg) || reg == ParportRegister::Status) return;
  std::string box;
  {
    std::lock_guard lock(mutex_);
    if (EnsureOpen(&box))
      if (const int e = Kernel().ParportWrite(fd_, reg, value)) Fail(DeviceFault::Lost, e, &box);
  }
  if (!box.empty()) ShowDeviceError(box);
}

}  // namespace tempul
