#include "ports/Ports.h"

#include <vector>

#include "system/ControlProgram.h"
#include "settings/Settings.h"

namespace tempul {

bool PortDevice::Wait(uint16_t /*offset*/, unsigned ms) { return CP().Sleep(ms); }

namespace {

// One block of attached addresses: [base, base + length).
struct PortBlock {
  uint32_t base;
  uint32_t length;
  std::shared_ptr<PortDevice> device;
};

// The port space. Devices are attached at start-up, before the I/O thread
// and the user interface read ports, and the table does not change while
// they run; so both threads read it without a lock. Blocks attached later
// are searched first, so a new block covers what was there before.
std::vector<PortBlock>& Blocks() {
  static std::vector<PortBlock> blocks;
  return blocks;
}

const PortBlock* FindBlock(uint16_t port) {
  const auto& blocks = Blocks();
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    if (port >= it->base && port - it->base < it->length) return &*it;
  return nullptr;
}

// The device at port and the port's offset in its block; nullptr when none.
PortDevice* Find(uint16_t port, uint16_t* offset) {
  const PortBlock* block = FindBlock(port);
  if (!block) return nullptr;
  *offset = static_cast<uint16_t>(port - block->base);
  return block->device.get();
}

// The logical level of a port byte: 1 when (any masked bit is set) differs
// from the inversion. Only the low 8 bits of the mask take effect.
bool LevelOf(uint16_t byte, uint16_t mask, bool invert) {
  const bool any = (byte & 0xFF & mask) != 0;
  return any != invert;
}

// Polls the receiver's port until the logical level is the one wanted. The
// inversion is taken once, on entry; port and mask are read at every poll,
// so a change made by the I/O port dialog counts from the next poll on.
// Between polls the device at the port waits 1 ms (it may return earlier
// when its byte changes); when the services are shut down the loop ends.
void WaitLevel(bool wanted) {
  const bool invert = Settings.IOInvert != 0;
  for (;;) {
    const uint16_t port = Settings.IOPort;
    const uint16_t mask = Settings.IOMask;
    if (LevelOf(INP8(port), mask, invert) == wanted) return;
    uint16_t offset = 0;
    PortDevice* device = Find(port, &offset);
    const bool go_on = device ? device->Wait(offset, 1) : CP().Sleep(1);
    if (!go_on) return;
  }
}

}  // namespace

void AttachPortDevice(uint16_t base, uint16_t length, std::shared_ptr<PortDevice> device) {
  if (length == 0) return;
  auto& blocks = Blocks();
  const uint32_t first = base;
  const uint32_t end = first + length;
  // Blocks wholly covered by the new one can never be found again.
  std::erase_if(blocks, [&](const PortBlock& b) {
    return b.base >= first && b.base + b.length <= end;
  });
  if (device) blocks.push_back(PortBlock{first, length, std::move(device)});
}

std::shared_ptr<PortDevice> PortDeviceAt(uint16_t port, uint16_t* offset) {
  const PortBlock* block = FindBlock(port);
  if (!block) return nullptr;
  if (offset) *offset = static_cast<uint16_t>(port - block->base);
  return block->device;
}

void DetachAllPortDevices() { Blocks().clear(); }

uint16_t INP8(uint16_t port) {
  uint16_t offset = 0;
  if (PortDevice* device = Find(port, &offset)) return device->Read(offset);
  return 0xFF;  // nothing on the bus
}

uint16_t INP16(uint16_t port) {
  const uint16_t low = INP8(port);
  const uint16_t high = INP8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void OUTP8(uint16_t port, uint8_t value) {
  uint16_t offset = 0;
  if (PortDevice* device = Find(port, &offset)) device->Write(offset, value);
}

void OUTP16(uint16_t port, uint16_t value) {
  OUTP8(port, static_cast<uint8_t>(value & 0xFF));
  OUTP8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

int LogicalLevel() {
  const uint16_t port = Settings.IOPort;
  return LevelOf(INP8(port), Settings.IOMask, Settings.IOInvert != 0) ? 1 : 0;
}

void WaitLevelHigh() { WaitLevel(true); }

void WaitLevelLow() { WaitLevel(false); }

void WriteInitByte() {
  if (Settings.InitDecoder != 0)
    OUTP8(Settings.InitPort, static_cast<uint8_t>(Settings.InitMask & 0xFF));
}

void WriteDeinitByte() {
  if (Settings.DeinitDecoder != 0)
    OUTP8(Settings.DeinitPort, static_cast<uint8_t>(Settings.DeinitMask & 0xFF));
}

}  // namespace tempul
