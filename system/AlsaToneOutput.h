// Tones on the sound device through ALSA.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "system/Speaker.h"

namespace tempul {

inline constexpr unsigned kToneSampleRate = 48000;

// Opens the ALSA playback device (normally "default", which every Linux
// sound server offers). nullptr where there is none; ALSA's own messages
// are kept off standard error, so that a machine without sound stays quiet.
std::unique_ptr<ToneOutput> OpenAlsaToneOutput(const char* device = "default");

// Samples first .. first + count - 1 of a square wave of hz at rate samples
// per second, mono, 16 bits: it starts high at sample 0 and changes level
// every half period.
std::vector<int16_t> SquareWave(unsigned hz, unsigned rate, uint64_t first, std::size_t count);

}  // namespace tempul
