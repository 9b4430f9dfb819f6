/*
 * Turns port offsets into ppdev registers and passes byte reads and writes on through the base
 * class's Use guard, which opens and claims the port through Open.
 */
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
    : DeviceDriver(DeviceKind::Parallel, std::move(path), base, &DeviceKernel::Close) {}

DeviceProblem ParallelDevice::Open(int& fd) {
  fd = Kernel().Open(Name(), false);
  if (fd < 0) return {DeviceFault::CannotOpen, -fd};
  // fd is already set when the claim fails, so the caller gets the open descriptor together with
  // the fault.
  if (const int e = Kernel().ParportClaim(fd)) return {DeviceFault::NotParallel, e};
  return {};
}

uint8_t ParallelDevice::Read(uint16_t offset) {
  ParportRegister reg{};
  if (!RegisterAt(offset, &reg)) return 0xFF;
  Use use(*this);
  uint8_t value = 0;
  // An unknown offset, a failed open and a failed read all give 0xFF.
  if (!use.Open() || !use.Worked(Kernel().ParportRead(use.Handle(), reg, &value))) return 0xFF;
  return value;
}

void ParallelDevice::Write(uint16_t offset, uint8_t value) {
  ParportRegister reg{};
  // Returns before Use, so an ignored write does not open the port.
  if (!RegisterAt(offset, &reg) || reg == ParportRegister::Status) return;
  Use use(*this);
  if (use.Open()) use.Worked(Kernel().ParportWrite(use.Handle(), reg, value));
}

}  // namespace tempul
