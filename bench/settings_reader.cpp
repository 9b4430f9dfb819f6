// How long LoadSettings takes over a TEMPUL.INI that is no settings file at
// all: one whose first line is one megabyte long (a damaged file), and 100 MiB
// of other text (a wrong file under the name). Each gives 20 boxes and one
// with the count of the rest, and 100 lines on standard error and the count;
// the boxes are counted, not shown, and standard error goes to a file whose
// lines are counted.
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

long CountLines(std::FILE* file) {
  std::rewind(file);
  long lines = 0;
  for (int c; (c = std::getc(file)) != EOF;) lines += c == '\n';
  return lines;
}

// Loads the file written by make; false when it was not read.
bool Measure(const char* what, void (*make)(std::ofstream&)) {
  {
    std::ofstream out(kConfigFileName, std::ios::binary);
    make(out);
  }
  CountingBoxes boxes;
  SetMessageBoxService(&boxes);
  SetDefaultSettings();
  std::FILE* err = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(err), 2);
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = LoadSettings();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  dup2(saved, 2);
  close(saved);
  SetMessageBoxService(nullptr);
  std::remove(kConfigFileName);
  std::printf("%s: %.3f s, %ld boxes, %ld lines on standard error, IOMask %d%s\n", what,
              took.count(), boxes.boxes, CountLines(err), static_cast<int>(Settings.IOMask),
              loaded ? "" : " (not loaded)");
  std::fclose(err);
  return loaded;
}

}  // namespace

int main() {
  char dir[] = "/tmp/tempul_bench_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    std::perror("temporary directory");
    return 1;
  }
  bool ok = Measure("1 MiB line", [](std::ofstream& out) {
    out << std::string(1 << 20, 'a') << "\nIOMask=5\n";
  });
  ok = Measure("100 MiB of text", [](std::ofstream& out) {
    const std::string line =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n";
    for (long written = 0; written < 100L << 20; written += static_cast<long>(line.size()))
      out << line;
    out << "IOMask=5\n";
  }) && ok;
  if (chdir("/") == 0) rmdir(dir);
  return ok ? 0 : 1;
}
