// Port access: a byte read from or written to a 16-bit port address, from
// both threads, through a port space that maps address blocks to devices.
// An address without a device reads 0xFF, like an empty bus; writes to it go
// nowhere.
#pragma once

#include <cstdint>
#include <memory>

namespace tempul {

// A device behind a block of port addresses (a serial port's registers, a
// parallel port, a simulated or replayed receiver).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // The byte at offset within the device's block.
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;
  // Waits about ms, or less when what Read(offset) returns changes. Returns
  // false when the services have been shut down. Default: CP().Sleep(ms).
  virtual bool Wait(uint16_t offset, unsigned ms);
};

// Attaches a device to length addresses from base on, replacing what was there.
// Attach before the I/O thread starts.
void AttachPortDevice(uint16_t base, uint16_t length, std::shared_ptr<PortDevice> device);
std::shared_ptr<PortDevice> PortDeviceAt(uint16_t port, uint16_t* offset = nullptr);
void DetachAllPortDevices();

uint16_t INP8(uint16_t port);   // the byte in the low 8 bits, high 8 bits 0
uint16_t INP16(uint16_t port);  // low byte from port, high byte from port + 1
void OUTP8(uint16_t port, uint8_t value);
void OUTP16(uint16_t port, uint16_t value);

// The receiver's logical level from IOPort, IOMask and IOInvert: 1 during a
// second mark.
int LogicalLevel();

// Return as soon as the logical level is 1 (WaitLevelHigh) or 0
// (WaitLevelLow). Poll with a 1 ms wait in between; also return when the
// services are shut down.
void WaitLevelHigh();
void WaitLevelLow();

// The initialisation and deinitialisation writes: the low byte of InitMask
// to InitPort when InitDecoder is on (DeinitMask to DeinitPort likewise).
void WriteInitByte();
void WriteDeinitByte();

}  // namespace tempul
