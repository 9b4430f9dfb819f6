// Standard error of this process caught in a file for the lifetime of the
// object, for tests of what the program tells there.
#pragma once

#include <string>

namespace tempul::test {

class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();  // standard error as it was
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Everything written to standard error so far.
  std::string Text() const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace tempul::test
