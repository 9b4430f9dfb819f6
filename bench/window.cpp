// The window's start-up and memory:
//   bench_window [runs [seconds]]
// Start-up: from the moment the program is started (fork and exec) to the
// first paint of the main window's client, on the simulated receiver; the
// median, fastest and slowest of `runs` starts (default 10). Memory and
// drawing: the real program on the simulated receiver at real speed with the
// bit circle on, its resident memory after `seconds` (default 60), and the
// processor time it and the X server took meanwhile (the X server's only
// when it is this benchmark's own). Runs on $DISPLAY, or on a virtual X
// server of its own when none is set.
#include <QApplication>
#include <QEvent>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Options.h"
#include "app/QtFrontEnd.h"

namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// In a child: the instant of the client's first paint goes to this
// descriptor, and the program is closed as SIGTERM closes it.
int report_fd = -1;

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && object->inherits("tempul::QtDisplayWidget")) {
      done_ = true;
      const int64_t now = MonotonicNs();
      if (write(report_fd, &now, sizeof now) != static_cast<ssize_t>(sizeof now)) _exit(3);
      kill(getpid(), SIGTERM);
    }
    return false;
  }

 private:
  bool done_ = false;
};

void WatchFirstPaint() {
  if (report_fd >= 0) qApp->installEventFilter(new FirstPaint);
}
Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaint)

int RunChild(char* argv0) {
  tempul::Options options;
  options.simulate = true;
  return tempul::RunWindowed(options, argv0);
}

// A display of our own, unless one is given.
pid_t StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return -1;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Milliseconds from the start of the program to its first paint; -1 on failure.
double StartOnce(const char* self) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const int64_t start = MonotonicNs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execl(self, self, "--child", fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int64_t painted = 0;
  const bool got = read(fds[0], &painted, sizeof painted) == static_cast<ssize_t>(sizeof painted);
  close(fds[0]);
  const int status = WaitFor(pid);
  if (!got || status != 0) return -1;
  return (painted - start) / 1e6;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

// User and system time of a process so far, in seconds; -1 when unknown.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    report_fd = std::atoi(argv[2]);
    return RunChild(argv[0]);
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

  pid_t xvfb = -1;
  if (!std::getenv("DISPLAY")) xvfb = StartXvfb();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tempul-bench-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("TEMPUL.INI") << "DrawCircle=1\r\nBeepSecond=0\r\nBeepSync=0\r\n";

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = StartOnce(self.c_str());
    if (ms < 0) {
      std::fprintf(stderr, "bench_window: a start failed\n");
      return 1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up to the first painted window: median %.1f ms, fastest %.1f ms, slowest %.1f ms "
              "(%d starts)\n",
              times[times.size() / 2], times.front(), times.back(), runs);
  std::fflush(stdout);

  const pid_t program = fork();
  if (program == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execl(TEMPUL_BINARY, TEMPUL_BINARY, "--simulate", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The first seconds are the start, measured above.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double program_cpu_before = CpuSeconds(program);
  const double x_cpu_before = xvfb > 0 ? CpuSeconds(xvfb) : -1;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double program_cpu = CpuSeconds(program) - program_cpu_before;
  const double x_cpu = xvfb > 0 ? CpuSeconds(xvfb) - x_cpu_before : -1;
  const long rss = StatusKb(program, "VmRSS:");
  const long peak = StatusKb(program, "VmHWM:");
  kill(program, SIGTERM);
  const int status = WaitFor(program);
  std::printf("resident memory after %d s on the simulator: %.1f MiB (peak %.1f MiB); exit status %d\n",
              seconds, rss / 1024.0, peak / 1024.0, status);
  std::printf("processor time in those %d s: the program %.2f s (%.2f %%)", seconds, program_cpu,
              100.0 * program_cpu / seconds);
  if (x_cpu >= 0) std::printf(", the X server %.2f s (%.2f %%)", x_cpu, 100.0 * x_cpu / seconds);
  std::printf("\n");

  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    WaitFor(xvfb);
  }
  return status == 0 ? 0 : 1;
}
