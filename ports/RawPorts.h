// Raw port I/O for the addresses no device holds, where the machine grants
// it (x86 with CAP_SYS_RAWIO): a byte read or written goes to the hardware.
// The grant is made per thread (ioperm), for each address when a thread
// first uses it. Where it is refused, the address reads as the empty bus and
// writes go nowhere, as without this device; that is no error.
#pragma once

#include <cstdint>

#include "ports/Ports.h"

namespace tempul {

class RawPorts : public PortDevice {
 public:
  RawPorts();
  // offset: the port address itself.
  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  // Whether the calling thread may use port, asking once per thread.
  bool Permitted(uint16_t port);

  const uint64_t id_;  // tells this device's grants from another's
};

}  // namespace tempul
