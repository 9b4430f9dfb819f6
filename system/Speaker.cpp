#include "system/Speaker.h"

#include <pthread.h>
#include <sched.h>

namespace tempul {

Speaker::Speaker(ToneOutputOpener open) : open_(std::move(open)) {}

Speaker::~Speaker() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  stop_.store(true);
  wake_.notify_all();
  if (player_.joinable()) player_.join();
}

void Speaker::Queue(unsigned hz, unsigned ms) {
  if (hz == 0 || ms == 0) return;
  {
    std::lock_guard lock(mutex_);
    if (ending_ || waiting_.size() >= kMostWaiting) return;
    waiting_.push_back({hz, ms});
    if (!player_.joinable()) player_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void Speaker::Run() {
  // The first tone comes from the I/O thread, whose real-time priority a new
  // thread would inherit: playing sound needs none, and at that priority it
  // could hold up the I/O thread itself.
  sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
  for (;;) {
    Tone tone{};
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) break;
      tone = waiting_.front();
      waiting_.pop_front();
    }
    PlayOne(tone);
  }
  output_.reset();
}

void Speaker::PlayOne(const Tone& tone) {
  if (!output_) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_open_) return;  // no device: silent
    output_ = open_ ? open_() : nullptr;
    if (!output_) {
      next_open_ = now + kReopenAfter;
      return;
    }
  }
  if (!output_->Play(tone.hz, tone.ms, stop_)) output_.reset();  // opened again at the next tone
}

}  // namespace tempul
