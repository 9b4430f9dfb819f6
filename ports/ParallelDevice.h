// A parallel port's register block (three addresses from its base) through
// ppdev: data (+0), status (+1) and control (+2), read and written as the
// registers are; the status register takes no writes. The port is claimed
// when first used and kept. It cannot wait for its lines: it is polled.
#pragma once

#include <mutex>
#include <string>

#include "ports/DeviceHealth.h"
#include "ports/Ports.h"

namespace tempul {

inline constexpr uint16_t kParallelBlockLength = 3;

class ParallelDevice : public PortDevice {
 public:
  ParallelDevice(std::string path, uint16_t base);
  ~ParallelDevice() override;

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  bool EnsureOpen(std::string* box);  // with mutex_ held
  void Fail(DeviceFault fault, int error, std::string* box);

  const std::string path_;
  const uint16_t base_;
  std::mutex mutex_;
  DeviceHealth health_;
  int fd_ = -1;
};

}  // namespace tempul
