// A GPIO line as a port address: it reads 0xFF while the line is high and
// 0x00 while it is low, so that any mask sees it. The line is requested for
// events on both edges, and a wait returns with the kernel's timestamp of
// the edge.
#pragma once

#include <mutex>
#include <string>

#include "ports/DeviceHealth.h"
#include "ports/Ports.h"
#include "ports/WaitedHandle.h"

namespace tempul {

class GpioDevice : public PortDevice {
 public:
  // chip: as gpiod_chip_open_lookup takes it (gpiochip0, a path, a label);
  // name: how messages call the device (gpio:gpiochip0:17).
  GpioDevice(std::string chip, unsigned line, std::string name, uint16_t address);

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;
  EdgeWait WaitEdge(uint16_t offset, MonoNs deadline, MonoNs* when) override;

 private:
  bool EnsureOpen(std::string* box);  // with mutex_ held
  void Fail(DeviceFault fault, int error, std::string* box);

  const std::string chip_;
  const unsigned line_;
  const std::string name_;
  const uint16_t address_;
  std::mutex mutex_;
  DeviceHealth health_;
  WaitedHandle handle_{&DeviceKernel::GpioClose};
};

}  // namespace tempul
