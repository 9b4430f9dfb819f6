// The speaker: each tone is queued to a player thread of its own, which
// plays it on the sound device, so that the device's latency never holds up
// the thread that sounds it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tempul {

// The sound device a tone is played on.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Plays a tone of hz for ms and returns when it has been played, or soon
  // after stop has become true (the tone cut short); false when the device
  // failed (it is then closed, and opened again for a later tone).
  virtual bool Play(unsigned hz, unsigned ms, const std::atomic<bool>& stop) = 0;
};

// Opens the sound device: nullptr where there is none.
using ToneOutputOpener = std::function<std::unique_ptr<ToneOutput>()>;

class Speaker {
 public:
  // A device that could not be opened is tried again after this long, not
  // at every tone.
  static constexpr std::chrono::seconds kReopenAfter{60};
  // Tones waiting at most: a device that has fallen this far behind (or
  // hangs) loses the newer ones instead of gathering them without end.
  static constexpr std::size_t kMostWaiting = 8;

  // open is called on the player thread when the first tone is to be
  // played, and again after the device failed.
  explicit Speaker(ToneOutputOpener open);
  // Tones still waiting are dropped; one that is playing is cut short.
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Queues a tone and returns at once; any thread. The player thread starts
  // with the first tone.
  void Queue(unsigned hz, unsigned ms);

 private:
  struct Tone {
    unsigned hz;
    unsigned ms;
  };
  void Run();
  void PlayOne(const Tone& tone);

  ToneOutputOpener open_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Tone> waiting_;
  bool ending_ = false;
  std::atomic<bool> stop_{false};
  std::thread player_;

  // Player thread only.
  std::unique_ptr<ToneOutput> output_;
  std::chrono::steady_clock::time_point next_open_{};
};

}  // namespace tempul
