#include "ports/RawPorts.h"

#include <atomic>
#include <utility>
#include <vector>

#include "ports/DeviceKernel.h"

namespace tempul {

namespace {

std::atomic<uint64_t> next_id{1};

// What the calling thread was told for each port it asked about; few ports
// are ever used, so a short list.
struct Grants {
  uint64_t device = 0;
  std::vector<std::pair<uint16_t, bool>> ports;
};

Grants& ThreadGrants() {
  thread_local Grants grants;
  return grants;
}

}  // namespace

RawPorts::RawPorts() : id_(next_id.fetch_add(1)) {}

bool RawPorts::Permitted(uint16_t port) {
  Grants& grants = ThreadGrants();
  if (grants.device != id_) {
    grants.device = id_;
    grants.ports.clear();
  }
  for (const auto& [p, granted] : grants.ports)
    if (p == port) return granted;
  const bool granted = Kernel().IoPermit(port) == 0;
  grants.ports.emplace_back(port, granted);
  return granted;
}

uint8_t RawPorts::Read(uint16_t offset) { return Permitted(offset) ? Kernel().Inb(offset) : 0xFF; }

void RawPorts::Write(uint16_t offset, uint8_t value) {
  if (Permitted(offset)) Kernel().Outb(offset, value);
}

}  // namespace tempul
