// Runs the tempul program as a separate process, for tests of the whole
// program: its command line, its exit status and what it prints.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tempul::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs tempul with args in the current directory and waits for its end.
ProgramResult RunTempul(const std::vector<std::string>& args);

// A running tempul whose standard output is read line by line.
class RunningTempul {
 public:
  explicit RunningTempul(const std::vector<std::string>& args);
  ~RunningTempul();
  // The next line of its standard output (without the newline); false at
  // its end.
  bool ReadLine(std::string& line);
  void Signal(int sig);
  // Waits for the end; the exit status, or -1.
  int Wait();
  const std::string& err_path() const { return err_path_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::string err_path_;
};

}  // namespace tempul::test
