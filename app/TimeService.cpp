#include "app/TimeService.h"

#include <vector>

#include "decoder/DecoderEvents.h"
#include "decoder/RefclockSamples.h"
#include "files/ChronySock.h"
#include "files/NtpShm.h"
#include "files/RefclockSender.h"

namespace tempul {

namespace {

class Outputs : public TimeService {
 public:
  explicit Outputs(std::vector<std::unique_ptr<RefclockOutput>> outputs)
      : sender_(std::move(outputs)),
        samples_(SystemClockAt, [this](const RefclockSample& s) { sender_.Push(s); }) {
    AddDecoderObserver(&samples_);
  }
  ~Outputs() override { RemoveDecoderObserver(&samples_); }

 private:
  RefclockSender sender_;
  RefclockSamples samples_;
};

}  // namespace

std::unique_ptr<TimeService> StartTimeService(const Options& options) {
  std::vector<std::unique_ptr<RefclockOutput>> outputs;
  if (options.sock_path) outputs.push_back(std::make_unique<ChronySockClient>(*options.sock_path));
  if (options.shm_unit) outputs.push_back(std::make_unique<NtpShmSegment>(*options.shm_unit));
  if (outputs.empty()) return nullptr;
  return std::make_unique<Outputs>(std::move(outputs));
}

}  // namespace tempul
