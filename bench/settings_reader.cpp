// How long LoadSettings takes over a TEMPUL.INI whose first line is one
// megabyte long (a damaged or foreign file): one box for each 129-character
// piece, then the setting on the next line. Boxes are counted, not shown.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/ConfigFile.h"
#include "settings/Settings.h"
#include "window/WindowSystem.h"

using namespace tempul;

namespace {
struct CountingBoxes : MessageBoxService {
  int Show(const std::string&, const std::string&, uint32_t) override {
    ++boxes;
    return MBID_OK;
  }
  long boxes = 0;
};
}  // namespace

int main() {
  char dir[] = "/tmp/tempul_bench_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    std::perror("temporary directory");
    return 1;
  }
  {
    std::ofstream out(kConfigFileName, std::ios::binary);
    out << std::string(1 << 20, 'a') << "\nIOMask=5\n";
  }
  CountingBoxes boxes;
  SetMessageBoxService(&boxes);
  SetDefaultSettings();
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = LoadSettings();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  SetMessageBoxService(nullptr);
  std::remove(kConfigFileName);
  if (chdir("/") == 0) rmdir(dir);
  std::printf("1 MiB line: %.3f s, %ld boxes, IOMask %d%s\n", took.count(), boxes.boxes,
              static_cast<int>(Settings.IOMask), loaded ? "" : " (not loaded)");
  return loaded ? 0 : 1;
}
