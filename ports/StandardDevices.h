// The PC's register blocks on Linux, and the devices the command line
// attaches to port addresses.
//
// COM1 to COM4 (3F8, 2F8, 3E8, 2E8) reach /dev/ttyS0 to /dev/ttyS3, LPT1
// and LPT2 (378, 278) /dev/parport0 and /dev/parport1, the game port (201)
// /dev/input/js0; every other address goes to raw port I/O where the
// machine grants it. A device given as ADDR=DEV stands at ADDR in front of
// them:
//   gpio:CHIP:LINE       a GPIO line, at that one address
//   /dev/parportN        a parallel port, the three registers from ADDR on
//   /dev/input/jsN       a joystick as a game port, at that one address
//   any other path       a serial port, the eight registers from ADDR on
// Devices are opened when first used, so attaching costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tempul {

class DeviceDriver;

void AttachStandardDevices();

// Whether text names a device that can be attached; otherwise why not.
bool CheckDeviceText(const std::string& text, std::string& error);
// The number of port addresses from address on that the device text names
// takes (one for a text that names none).
uint16_t DeviceBlockLength(uint16_t address, const std::string& text);
// Attaches the device text names (checked before) at address; returns it.
std::shared_ptr<DeviceDriver> AttachDevice(uint16_t address, const std::string& text);

}  // namespace tempul
