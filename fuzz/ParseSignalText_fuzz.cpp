// Any bytes as a signal file or a --noise text: no crash, and an accepted
// file keeps its promises (times never decrease).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signal/SignalFile.h"
#include "signal/SimulatedSignal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tempul::SignalFile file;
  std::string error;
  if (tempul::ParseSignalText(text, "fuzz", file, error)) {
    if (file.changes.empty()) std::abort();
    for (size_t i = 1; i < file.changes.size(); ++i)
      if (file.changes[i].t < file.changes[i - 1].t) std::abort();
  } else if (error.rfind("fuzz", 0) != 0) {
    std::abort();
  }
  tempul::NoiseOptions noise;
  if (tempul::ParseNoiseOptions(text, noise, error)) {
    if (!(noise.missing >= 0 && noise.missing <= 1) || noise.jitter_ms > 400) std::abort();
  }
  return 0;
}
