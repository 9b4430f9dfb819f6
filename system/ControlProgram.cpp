#include "system/ControlProgram.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tempul {

namespace {

std::atomic<ControlProgram*> installed{nullptr};

}  // namespace

ControlProgram& CP() {
  ControlProgram* cp = installed.load(std::memory_order_acquire);
  if (!cp) {
    std::fputs("tempul: the control-program services are used before any are installed\n",
               stderr);
    std::abort();
  }
  return *cp;
}

void SetControlProgram(ControlProgram* cp) { installed.store(cp, std::memory_order_release); }

}  // namespace tempul
