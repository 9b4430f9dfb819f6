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

// How a test starts the program beyond its arguments.
struct Launch {
  std::vector<int> closed;  // descriptors closed in the program (0, 1, 2)
  long file_size_limit = -1;  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1: none
  long data_limit = -1;       // RLIMIT_DATA in bytes; -1: none
  // Standard output goes to this file (opened for writing) instead of being
  // kept; empty: kept in ProgramResult::out.
  std::string out_path{};
};

// A program that has not ended after this long is killed and counts as not
// ended (status -1): a hang fails the test instead of holding it for ever.
inline constexpr int kMostSecondsPerRun = 120;

// Runs tempul with args in the current directory and waits for its end.
ProgramResult RunTempul(const std::vector<std::string>& args, const Launch& launch = {});

// A running tempul whose standard output is read line by line.
class RunningTempul {
 public:
  explicit RunningTempul(const std::vector<std::string>& args);
  ~RunningTempul();
  // The next line of its standard output (without the newline); false at
  // its end, or when none has come for kMostSecondsPerRun.
  bool ReadLine(std::string& line);
  // Its standard output as a descriptor, for a test that reads it itself or
  // not at all.
  int out_fd() const { return out_fd_; }
  // The reader goes away: its end of the pipe is closed.
  void CloseOutput();
  void Signal(int sig);
  pid_t pid() const { return pid_; }
  // Waits for the end (killing it after kMostSecondsPerRun); the exit
  // status, or -1.
  int Wait();
  const std::string& err_path() const { return err_path_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::string err_path_;
};

}  // namespace tempul::test
