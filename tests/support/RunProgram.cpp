#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tempul::test {

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  static std::string binary = TEMPUL_BINARY;
  std::vector<char*> argv{binary.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts tempul with its standard output on out_fd and its error output on
// err_fd; standard input is /dev/null.
pid_t Spawn(const std::vector<std::string>& args, int out_fd, int err_fd,
            const Launch& launch = {}) {
  std::vector<char*> argv = Argv(args);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (launch.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                         static_cast<rlim_t>(launch.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.data_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(launch.data_limit),
                         static_cast<rlim_t>(launch.data_limit)};
      setrlimit(RLIMIT_DATA, &limit);
    }
    for (int fd : launch.closed) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int WaitStatus(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kMostSecondsPerRun);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempFile(const char* what) {
  std::string path = std::string("/tmp/tempul-") + what + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

}  // namespace

ProgramResult RunTempul(const std::vector<std::string>& args, const Launch& launch) {
  const std::string out_path = TempFile("out");
  const std::string err_path = TempFile("err");
  const int out = open(launch.out_path.empty() ? out_path.c_str() : launch.out_path.c_str(),
                       O_WRONLY | O_TRUNC);
  const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
  const pid_t pid = Spawn(args, out, err, launch);
  close(out);
  close(err);
  ProgramResult result;
  result.status = WaitStatus(pid);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

RunningTempul::RunningTempul(const std::vector<std::string>& args) {
  int fds[2];
  // Not inherited: the program must not hold the reader's end itself.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  err_path_ = TempFile("err");
  const int err = open(err_path_.c_str(), O_WRONLY | O_TRUNC);
  pid_ = Spawn(args, fds[1], err);
  close(fds[1]);
  close(err);
  out_fd_ = fds[0];
}

RunningTempul::~RunningTempul() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitStatus(pid_);
  }
  if (out_fd_ >= 0) close(out_fd_);
  unlink(err_path_.c_str());
}

bool RunningTempul::ReadLine(std::string& line) {
  for (;;) {
    const auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    pollfd ready{out_fd_, POLLIN, 0};
    if (poll(&ready, 1, kMostSecondsPerRun * 1000) <= 0) return false;
    char chunk[512];
    const ssize_t n = read(out_fd_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void RunningTempul::Signal(int sig) { kill(pid_, sig); }

void RunningTempul::CloseOutput() {
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

int RunningTempul::Wait() {
  const int status = WaitStatus(pid_);
  pid_ = -1;
  return status;
}

}  // namespace tempul::test
