#include "system/AlsaToneOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <mutex>

namespace tempul {

namespace {

// A quarter of full scale: a click, not a blast.
constexpr int16_t kAmplitude = 8192;
// How far ahead the device may buffer.
constexpr unsigned kLatencyUs = 50'000;
// Recoveries from an underrun or a suspend within one tone.
constexpr int kMostRecoveries = 3;
// A tone is written in pieces of this many samples (20 ms), so that a long
// one needs little memory and can be cut short.
constexpr std::size_t kPiece = kToneSampleRate / 50;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaToneOutput : public ToneOutput {
 public:
  explicit AlsaToneOutput(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaToneOutput() override { snd_pcm_close(pcm_); }
  AlsaToneOutput(const AlsaToneOutput&) = delete;
  AlsaToneOutput& operator=(const AlsaToneOutput&) = delete;

  bool Play(unsigned hz, unsigned ms, const std::atomic<bool>& stop) override {
    const uint64_t frames = uint64_t{kToneSampleRate} * ms / 1000;
    int recoveries = 0;
    for (uint64_t first = 0; first < frames && !stop.load(); first += kPiece) {
      const auto count = static_cast<std::size_t>(std::min<uint64_t>(kPiece, frames - first));
      const std::vector<int16_t> piece = SquareWave(hz, kToneSampleRate, first, count);
      std::size_t done = 0;
      while (done < piece.size()) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, piece.data() + done, piece.size() - done);
        if (n >= 0) {
          done += static_cast<std::size_t>(n);
        } else if (++recoveries > kMostRecoveries ||
                   snd_pcm_recover(pcm_, static_cast<int>(n), /*silent=*/1) < 0) {
          return false;
        }
      }
    }
    // Returns when the tone has been heard (dropped at once when cut short);
    // then the device is ready for the next one.
    if ((stop.load() ? snd_pcm_drop(pcm_) : snd_pcm_drain(pcm_)) < 0) return false;
    return snd_pcm_prepare(pcm_) >= 0;
  }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<ToneOutput> OpenAlsaToneOutput(const char* device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, /*channels=*/1,
                         kToneSampleRate, /*soft_resample=*/1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaToneOutput>(pcm);
}

std::vector<int16_t> SquareWave(unsigned hz, unsigned rate, uint64_t first, std::size_t count) {
  std::vector<int16_t> samples(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Half periods since sample 0: i / (rate / (2 hz)), without drift. A
    // whole second holds an even number of them, so only the sample's place
    // within its second counts.
    const uint64_t half_periods = ((first + k) % rate) * 2 * hz / rate;
    samples[k] = half_periods % 2 == 0 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
  return samples;
}

}  // namespace tempul
