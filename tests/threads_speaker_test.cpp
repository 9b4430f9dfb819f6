// The speaker: what the sound device is asked to play and in which order, a
// slow or hanging device that never holds up the thread that beeps, and
// silence without a device; the square wave the ALSA device plays.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "system/AlsaToneOutput.h"
#include "system/LinuxControlProgram.h"
#include "system/Speaker.h"

namespace tempul {
namespace {

using Tone = std::pair<unsigned, unsigned>;  // hz, ms
constexpr auto kLongWait = std::chrono::seconds(20);

// A sound device for tests: records what it plays; can hang, fail or be
// missing.
struct FakeSound {
  std::mutex mutex;
  std::condition_variable changed;
  bool exists = true;
  int opens = 0;
  int playing = 0;   // calls of Play begun
  bool hang = false;  // Play waits until released or stopped
  bool hung_too_long = false;
  bool fail_next = false;
  std::vector<Tone> played;
  int policy_while_playing = -1;

  ToneOutputOpener Opener();
  void Release() {
    std::lock_guard lock(mutex);
    hang = false;
    changed.notify_all();
  }
  // Waits until the condition holds (under the lock); false after a long wait.
  bool WaitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kLongWait, condition);
  }
};

class FakeOutput : public ToneOutput {
 public:
  explicit FakeOutput(FakeSound& sound) : sound_(sound) {}
  bool Play(unsigned hz, unsigned ms, const std::atomic<bool>& stop) override {
    sched_param param{};
    int policy = -1;
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::unique_lock lock(sound_.mutex);
    sound_.policy_while_playing = policy;
    ++sound_.playing;
    sound_.changed.notify_all();
    // Nobody signals stop to the fake: it looks, as a real device does
    // between the pieces of a tone.
    const auto give_up = std::chrono::steady_clock::now() + kLongWait;
    while (sound_.hang && !stop.load()) {
      if (std::chrono::steady_clock::now() > give_up) {
        sound_.hung_too_long = true;
        break;
      }
      sound_.changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    sound_.played.emplace_back(hz, ms);
    sound_.changed.notify_all();
    if (sound_.fail_next) {
      sound_.fail_next = false;
      return false;
    }
    return true;
  }

 private:
  FakeSound& sound_;
};

ToneOutputOpener FakeSound::Opener() {
  return [this]() -> std::unique_ptr<ToneOutput> {
    std::lock_guard lock(mutex);
    ++opens;
    changed.notify_all();
    if (!exists) return nullptr;
    return std::make_unique<FakeOutput>(*this);
  };
}

LinuxControlProgram::ClockSetter NoClock() {
  return [](const timespec&) { return EPERM; };
}

TEST(LinuxSpeaker, BeepPlaysTheToneAndBlocksForItsLength) {
  FakeSound sound;
  LinuxControlProgram cp(NoClock(), sound.Opener());
  const std::vector<Tone> tones = {{2000, 20}, {500, 30}, {1000, 30}, {2000, 30}};
  for (const auto& [hz, ms] : tones) {
    const MonoNs before = cp.Monotonic();
    cp.Beep(hz, ms);
    EXPECT_GE(cp.Monotonic() - before, MonoNs{ms} * kNsPerMs) << hz;
  }
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == tones.size(); }));
  std::lock_guard lock(sound.mutex);
  EXPECT_EQ(sound.played, tones);
  EXPECT_EQ(sound.opens, 1) << "opened once and kept open";
}

// The device may take long to play a tone (its latency, a busy sound
// server) or hang: the beeping thread is blocked for the tone's length
// only, so the timing of the pulses never moves.
TEST(LinuxSpeaker, AHangingDeviceNeverHoldsUpTheBeep) {
  FakeSound sound;
  sound.hang = true;
  LinuxControlProgram cp(NoClock(), sound.Opener());
  for (int i = 0; i < 3; ++i) cp.Beep(2000, 20);
  ASSERT_TRUE(sound.WaitFor([&] { return sound.playing == 1; }));
  sound.Release();
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == 3; }));
  std::lock_guard lock(sound.mutex);
  EXPECT_FALSE(sound.hung_too_long) << "the beeps returned while the device hung";
}

TEST(LinuxSpeaker, WithoutASoundDeviceTheClickIsSilentAndTheDeviceNotSoughtAtEachTone) {
  FakeSound sound;
  sound.exists = false;
  {
    LinuxControlProgram cp(NoClock(), sound.Opener());
    const MonoNs before = cp.Monotonic();
    cp.Beep(2000, 20);
    EXPECT_GE(cp.Monotonic() - before, 20 * kNsPerMs) << "blocked for the length all the same";
    ASSERT_TRUE(sound.WaitFor([&] { return sound.opens == 1; }));
    for (int i = 0; i < 3; ++i) cp.Beep(2000, 20);
  }
  std::lock_guard lock(sound.mutex);
  EXPECT_EQ(sound.opens, 1);
  EXPECT_TRUE(sound.played.empty());
}

TEST(LinuxSpeaker, NoToneAfterShutdown) {
  FakeSound sound;
  {
    LinuxControlProgram cp(NoClock(), sound.Opener());
    cp.Shutdown();
    cp.Beep(1000, 3'600'000);  // returns at once
  }
  EXPECT_EQ(sound.opens, 0);
}

// The first tone comes from the I/O thread at its real-time priority; the
// player does not keep that priority.
TEST(LinuxSpeaker, PlayerRunsAtNormalPriorityWhateverTheBeepingThreads) {
  FakeSound sound;
  LinuxControlProgram cp(NoClock(), sound.Opener());
  static LinuxControlProgram* beeping_cp;
  beeping_cp = &cp;
  ThreadId tid = -1;
  ASSERT_EQ(cp.CreateThread(&tid, [](uintptr_t) { beeping_cp->Beep(2000, 20); }, 0,
                            kCreateSuspended, 0),
            0);
  const int raised = cp.SetPriority(tid);
  ASSERT_EQ(cp.ResumeThread(tid), 0);
  cp.JoinThread(tid);
  if (raised == EPERM) GTEST_SKIP() << "real-time priority not permitted here";
  ASSERT_EQ(raised, 0);
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == 1; }));
  std::lock_guard lock(sound.mutex);
  EXPECT_EQ(sound.policy_while_playing, SCHED_OTHER);
}

TEST(Speaker, ADeviceThatFailsIsOpenedAgainForTheNextTone) {
  FakeSound sound;
  sound.fail_next = true;
  Speaker speaker(sound.Opener());
  speaker.Queue(1000, 10);
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == 1; }));
  speaker.Queue(500, 10);
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == 2; }));
  std::lock_guard lock(sound.mutex);
  EXPECT_EQ(sound.opens, 2);
  EXPECT_EQ(sound.played, (std::vector<Tone>{{1000, 10}, {500, 10}}));
}

// While the device hangs, only so many tones wait; the later ones are lost
// rather than gathered without end.
TEST(Speaker, AHangingDeviceLosesTonesBeyondTheWaitingOnes) {
  FakeSound sound;
  sound.hang = true;
  Speaker speaker(sound.Opener());
  speaker.Queue(1000, 10);
  ASSERT_TRUE(sound.WaitFor([&] { return sound.playing == 1; }));
  for (unsigned i = 0; i < 3 * Speaker::kMostWaiting; ++i) speaker.Queue(2000 + i, 10);
  sound.Release();
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() == 1 + Speaker::kMostWaiting; }));
  speaker.Queue(4242, 10);  // room again
  ASSERT_TRUE(sound.WaitFor([&] { return sound.played.size() >= 2 + Speaker::kMostWaiting; }));
  std::lock_guard lock(sound.mutex);
  ASSERT_EQ(sound.played.size(), 2 + Speaker::kMostWaiting);
  EXPECT_EQ(sound.played[Speaker::kMostWaiting], (Tone{2000 + Speaker::kMostWaiting - 1, 10}));
  EXPECT_EQ(sound.played.back(), (Tone{4242, 10}));
}

TEST(Speaker, EndingCutsAPlayingToneShortAndDropsTheWaitingOnes) {
  FakeSound sound;
  sound.hang = true;
  {
    Speaker speaker(sound.Opener());
    speaker.Queue(1000, 3'600'000);
    speaker.Queue(2000, 10);
    ASSERT_TRUE(sound.WaitFor([&] { return sound.playing == 1; }));
  }
  EXPECT_FALSE(sound.hung_too_long);
  EXPECT_EQ(sound.played, (std::vector<Tone>{{1000, 3'600'000}}));
}

TEST(Speaker, SilentTonesAreNotPlayed) {
  FakeSound sound;
  {
    Speaker speaker(sound.Opener());
    speaker.Queue(0, 20);
    speaker.Queue(1000, 0);
  }
  EXPECT_EQ(sound.opens, 0);
}

// Where ALSA has no such device there is none, and ALSA says nothing about
// it on standard error.
TEST(AlsaToneOutput, MissingDeviceIsNoneWithoutAMessage) {
  testing::internal::CaptureStderr();
  const std::unique_ptr<ToneOutput> output = OpenAlsaToneOutput("tempul_no_such_device");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(output == nullptr);
  EXPECT_EQ(said, "");
}

int LevelChanges(const std::vector<int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) changes += samples[i] != samples[i - 1];
  return changes;
}

TEST(AlsaToneOutput, SquareWaveHasTheToneFrequency) {
  // Over one second, 2 hz half periods: 2 hz - 1 changes of level; the next
  // second starts high again.
  for (unsigned hz : {37u, 500u, 1000u, 2000u, 7919u}) {
    const auto second = SquareWave(hz, kToneSampleRate, 0, kToneSampleRate + 1);
    EXPECT_EQ(LevelChanges({second.begin(), second.end() - 1}), static_cast<int>(2 * hz - 1)) << hz;
    EXPECT_GT(second.front(), 0);
    EXPECT_EQ(second.back(), second.front()) << hz;
    EXPECT_EQ(second[1], second.front());
  }
  // 2000 Hz: 24 samples a period, half high, half low.
  const auto click = SquareWave(2000, kToneSampleRate, 0, 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(click[i] > 0, i < 12) << i;
  EXPECT_EQ(click[0], -click[12]);
}

TEST(AlsaToneOutput, SquareWaveContinuesAcrossPieces) {
  const auto whole = SquareWave(1000, 44100, 0, 5000);
  auto pieces = SquareWave(1000, 44100, 0, 1234);
  const auto rest = SquareWave(1000, 44100, 1234, 5000 - 1234);
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  EXPECT_EQ(pieces, whole);
  // Far into a long tone the phase is still exact.
  const uint64_t hour = uint64_t{44100} * 3600;
  EXPECT_EQ(SquareWave(1000, 44100, hour, 100), SquareWave(1000, 44100, 0, 100));
}

}  // namespace
}  // namespace tempul
