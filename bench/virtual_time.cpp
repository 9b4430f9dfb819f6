// How fast the virtual time line moves at full speed: an hour of 1 ms
// sleeps, as the polling wait loops make them.
#include <chrono>
#include <cstdio>

#include "signal/VirtualControlProgram.h"

using namespace tempul;

int main() {
  VirtualControlProgram cp(0, VirtualControlProgram::kMaxSpeed);
  const auto start = std::chrono::steady_clock::now();
  long sleeps = 0;
  while (cp.Now() < 3600 * kNsPerSecond && cp.Sleep(1)) ++sleeps;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("an hour of 1 ms sleeps: %ld sleeps in %.3f s wall (%.1f ns each)\n", sleeps,
              took.count(), took.count() * 1e9 / static_cast<double>(sleeps));
  return cp.Now() == 3600 * kNsPerSecond ? 0 : 1;
}
