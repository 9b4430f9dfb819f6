#include "app/TimeDaemons.h"

#include <dirent.h>

#include <cctype>
#include <fstream>

#include "files/LogMessage.h"

namespace tempul {

namespace {

struct Daemon {
  const char* comm;  // as the kernel keeps it, at most 15 characters
  const char* name;
  const char* remedy;
};

constexpr Daemon kDaemons[] = {
    {"systemd-timesyn", "systemd-timesyncd", "systemctl disable --now systemd-timesyncd"},
    {"chronyd", "chronyd",
     "let chronyd steer the clock with TEMPUL as its reference clock (SetSysTime=0 and --sock "
     "or --shm), or stop it"},
    {"ntpd", "ntpd",
     "let ntpd steer the clock with TEMPUL as its reference clock (SetSysTime=0 and --shm), or "
     "stop it"},
};

}  // namespace

std::string RunningTimeDaemon(const std::string& proc) {
  DIR* dir = ::opendir(proc.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::ifstream in(proc + "/" + entry->d_name + "/comm");
    std::string comm;
    if (!std::getline(in, comm)) continue;
    for (const Daemon& d : kDaemons)
      if (comm == d.comm) found = d.name;
    if (!found.empty()) break;
  }
  ::closedir(dir);
  return found;
}

void TimeDaemonWarning::OnApply(const ApplyEvent& e) {
  if (looked_ || !e.result || *e.result != 0 || !e.set_utc_ns) return;
  looked_ = true;
  const std::string daemon = RunningTimeDaemon(proc_);
  for (const Daemon& d : kDaemons) {
    if (daemon != d.name) continue;
    told_ = std::string(d.name) + " is running and sets the clock too: it and TEMPUL will fight " +
            "over it; " + d.remedy;
    LogMessage(LogPriority::Warning, told_);
  }
}

}  // namespace tempul
