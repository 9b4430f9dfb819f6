// Time daemons that set the clock beside TEMPUL: when TEMPUL sets the clock
// itself and one of them runs too, the two fight over it. Told once, after
// the first set.
#pragma once

#include <string>

#include "decoder/DecoderEvents.h"

namespace tempul {

// The first time daemon found running ("systemd-timesyncd", "chronyd",
// "ntpd"), by the command names of the processes under proc; "" for none.
std::string RunningTimeDaemon(const std::string& proc = "/proc");

class TimeDaemonWarning : public DecoderEvents {
 public:
  explicit TimeDaemonWarning(std::string proc = "/proc") : proc_(std::move(proc)) {}
  void OnApply(const ApplyEvent& e) override;
  // The text told, or "".
  const std::string& Told() const { return told_; }

 private:
  std::string proc_;
  bool looked_ = false;
  std::string told_;
};

}  // namespace tempul
