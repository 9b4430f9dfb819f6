// A parallel port's register block (three addresses from its base) through
// ppdev: data (+0), status (+1) and control (+2), read and written as the
// registers are; the status register takes no writes. The port is claimed
// when first used and kept. It cannot wait for its lines: it is polled.
#pragma once

#include <string>

#include "ports/DeviceDriver.h"

namespace tempul {

inline constexpr uint16_t kParallelBlockLength = 3;

class ParallelDevice : public DeviceDriver {
 public:
  ParallelDevice(std::string path, uint16_t base);

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  DeviceProblem Open(int& fd) override;
};

}  // namespace tempul
