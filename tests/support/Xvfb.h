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

}  // namespace tempul::test
