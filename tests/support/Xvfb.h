// A virtual X server of its own for a test of a real X11 window: started on a
// free display, ended with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace tempul::test {

class Xvfb {
 public:
  // Starts Xvfb with one screen of width x height at 24 bits; waits until it
  // accepts connections. ok() tells whether it did.
  Xvfb(int width = 1024, int height = 768);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// For its lifetime this process and the programs it starts use display
// (DISPLAY) through Qt's platform (QT_QPA_PLATFORM; nullptr: unset, so that
// Qt picks one itself). Afterwards DISPLAY is unset and Qt is on the
// offscreen platform, as ctest runs every test.
class DisplayScope {
 public:
  explicit DisplayScope(const std::string& display, const char* platform = "xcb");
  ~DisplayScope();
  DisplayScope(const DisplayScope&) = delete;
  DisplayScope& operator=(const DisplayScope&) = delete;
};

}  // namespace tempul::test
