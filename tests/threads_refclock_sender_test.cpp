// The outputs' thread: the I/O thread hands samples over without waiting,
// also when an output hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "files/RefclockSender.h"

namespace tempul {
namespace {

// An output that waits until released, as a socket or a report might.
class StuckOutput : public RefclockOutput {
 public:
  void Send(const RefclockSample& s) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return open_; });
    got_.push_back(s);
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    released_.notify_all();
  }
  std::vector<RefclockSample> Got() {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  std::vector<RefclockSample> got_;
};

TEST(RefclockSender, NeverWaitsForAnOutputAndKeepsOrder) {
  auto output = std::make_unique<StuckOutput>();
  StuckOutput* stuck = output.get();
  std::vector<std::unique_ptr<RefclockOutput>> outputs;
  outputs.push_back(std::move(output));
  RefclockSender sender(std::move(outputs));

  const auto begin = std::chrono::steady_clock::now();
  int taken = 0;
  std::vector<int64_t> pushed;  // the samples the queue took, in order
  for (int i = 0; i < 100; ++i) {
    if (sender.Push({i, i, LeapIndicator::None})) {
      ++taken;
      pushed.push_back(i);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
  // One is being sent, the queue holds the rest it can.
  EXPECT_LE(taken, static_cast<int>(RefclockSender::kMostQueued) + 1);
  EXPECT_EQ(sender.Dropped(), static_cast<uint64_t>(100 - taken));

  stuck->Release();
  sender.Flush();
  std::vector<int64_t> got;
  for (const RefclockSample& s : stuck->Got()) got.push_back(s.clock_utc_ns);
  EXPECT_EQ(got, pushed);
}

}  // namespace
}  // namespace tempul
