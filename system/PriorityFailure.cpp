#include "system/PriorityFailure.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tempul {

std::string PriorityFailureText(int error, const std::string& program) {
  const std::string what = "tempul: the I/O thread cannot run at real-time priority (SCHED_FIFO)";
  if (error == ESRCH) return what + ": there is no I/O thread\n";
  std::string text = what + ": " + std::strerror(error);
  if (error == EPERM || error == EACCES) {
    text += "; it runs at normal priority and times the pulses less exactly. The right to it "
            "is CAP_SYS_NICE: sudo setcap cap_sys_time,cap_sys_nice+ep " + program +
            " (or, in a systemd unit, AmbientCapabilities=CAP_SYS_TIME CAP_SYS_NICE)";
  }
  return text + "\n";
}

std::string RunningProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "tempul";
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace tempul
