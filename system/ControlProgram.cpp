#include "system/ControlProgram.h"

#include <atomic>

#include "system/LinuxControlProgram.h"

namespace tempul {

namespace {

std::atomic<ControlProgram*> installed{nullptr};

// The real services, made on first use and never destroyed: the I/O thread
// may still be using them while the process ends.
ControlProgram& DefaultControlProgram() {
  static ControlProgram* const linux_cp = new LinuxControlProgram();
  return *linux_cp;
}

}  // namespace

ControlProgram& CP() {
  ControlProgram* cp = installed.load(std::memory_order_acquire);
  return cp ? *cp : DefaultControlProgram();
}

void SetControlProgram(ControlProgram* cp) { installed.store(cp, std::memory_order_release); }

}  // namespace tempul
