// TEMPUL beside a time daemon: the reference-clock outputs of --sock and
// --shm (samples of the reception made on the I/O thread and sent from a
// thread of their own), and on the real clock the warning when TEMPUL sets
// the clock while a time daemon runs too. Exists from before the I/O thread
// starts until after it has ended.
#pragma once

#include <memory>

#include "app/Options.h"

namespace tempul {

class TimeService {
 public:
  virtual ~TimeService() = default;
};

// What the options ask for, observing the decoder; null when nothing.
std::unique_ptr<TimeService> StartTimeService(const Options& options);

}  // namespace tempul
