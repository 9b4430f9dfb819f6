// The reference-clock outputs of --sock and --shm: samples of the reception
// for a time daemon, made on the I/O thread and sent from a thread of their
// own. Exists from before the I/O thread starts until after it has ended.
#pragma once

#include <memory>

#include "app/Options.h"

namespace tempul {

class TimeService {
 public:
  virtual ~TimeService() = default;
};

// The outputs the options ask for, observing the decoder; null when none.
std::unique_ptr<TimeService> StartTimeService(const Options& options);

}  // namespace tempul
