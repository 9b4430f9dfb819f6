// The game port (201) through a Linux joystick device: its first four
// buttons show as bits 4 to 7, a pressed button reading 0 as on the game
// port; bits 0 to 3 (the axis timers) read 1. Without a joystick device the
// address goes to the fallback (raw port I/O, or the empty bus), quietly:
// most machines have none. The device is polled.
#pragma once

#include <memory>
#include <string>

#include "ports/DeviceDriver.h"

namespace tempul {

inline constexpr uint16_t kGamePort = 0x201;

class GamePortDevice : public DeviceDriver {
 public:
  // fallback: takes the port's reads and writes, at the port's address,
  // while no joystick device is open; may be null. quiet_when_missing: a
  // device that does not exist is no error (the standard game port).
  GamePortDevice(std::string path, uint16_t address, std::shared_ptr<PortDevice> fallback,
                 bool quiet_when_missing);

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  DeviceProblem Open(int& fd) override;

  const std::shared_ptr<PortDevice> fallback_;
  const bool quiet_when_missing_;
  uint8_t pressed_ = 0;  // buttons 0 to 3 as bits 0 to 3, kept under the device's lock
};

}  // namespace tempul
