// The four transmitters' codes on the simulator: for each code and each
// rung of noise, the tolerant decoder's right and wrong minutes per hour,
// its sets, wrong sets (more than 50 ms off) and first right set, and on a
// clean signal the largest error of a set; then --transmitter auto: how long
// it takes to find the code, and whether it ever found a wrong one.
//
//   bench_codes [HOURS] [SEEDS]     (default 2 hours, 3 seeds)
//
// The seeds (101, 102, ...) are not those the decoders' tests use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "decoder/AutoDecoder.h"
#include "decoder/DecoderState.h"
#include "decoder/Decoders.h"
#include "decoder/TimeCodeFormat.h"
#include "signal/SimulatedSignal.h"

namespace tempul {
namespace {

constexpr MonoNs kWrongSetNs = 50 * kNsPerMs;

struct Rung {
  const char* name;
  const char* noise;
};
constexpr Rung kRungs[] = {
    {"clean", ""},
    {"missing 10 %", "missing=0.1"},
    {"missing 30 %", "missing=0.3"},
    {"flip 3 %", "flip=0.03"},
    {"extra 30 %", "extra=0.3"},
    {"jitter 15 ms", "jitter=15"},
    {"mix", "missing=0.05,extra=0.1,flip=0.02,jitter=8"},
    {"loss 2 min @ 0.1 %", "loss=120@0.001"},
};

struct Tally {
  double hours = 0;
  int right_minutes = 0, wrong_minutes = 0, sets = 0, wrong_sets = 0;
  std::vector<double> first_set_s;
  int64_t worst_set_ns = 0;
};

// Feeds the simulated signal's level to a decoder, tallying what it did.
void Run(MinuteDecoder& decoder, Transmitter t, int64_t start, MonoNs length, const NoiseOptions& noise,
         Tally& tally) {
  TransmitterOptions tx;
  tx.transmitter = t;
  SimulatedSignal signal(start, 0x80, false, tx, noise);
  SignalChange c;
  bool level = false;
  bool first_set = true;
  while (signal.Next(c) && c.t < length) {
    const bool active = c.byte == signal.ActiveByte();
    if (active == level) continue;
    level = active;
    const PulseOutcome o = decoder.OnLevel(c.t, level);
    if (o.decoded && o.decoded->accepted() && o.decoded->utc_ns) {
      // The minute named begins at the next minute mark after it was sent.
      const int64_t truth = start + o.decoded->began + kNsPerMinute;
      const int64_t named = *o.decoded->utc_ns;
      const bool right = std::llabs(named - truth) < 2 * kNsPerSecond;
      (right ? tally.right_minutes : tally.wrong_minutes)++;
    }
    if (o.apply && o.apply->time.utc_ns) {
      const int64_t set = *o.apply->time.utc_ns + o.apply->second * kNsPerSecond +
                          (c.t - o.apply->second_began);
      const int64_t error = set - (start + c.t);
      ++tally.sets;
      if (std::llabs(error) > kWrongSetNs) ++tally.wrong_sets;
      tally.worst_set_ns = std::max<int64_t>(tally.worst_set_ns, std::llabs(error));
      if (first_set && std::llabs(error) <= kWrongSetNs) {
        tally.first_set_s.push_back(static_cast<double>(c.t) / 1e9);
        first_set = false;
      }
    }
  }
  tally.hours += static_cast<double>(length) / (3600.0 * 1e9);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace tempul

int main(int argc, char** argv) {
  using namespace tempul;
  const double hours = argc > 1 ? std::atof(argv[1]) : 2;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 3;
  const MonoNs length = static_cast<MonoNs>(hours * 3600e9);
  // Starts spread over a year, a change of summer time among them.
  const int64_t starts[] = {1'774'746'000'000'000'000 /* 2026-03-29 01:00Z - 1 h */,
                            1'781'222'401'000'000'000, 1'797'946'537'000'000'000};

  std::printf("%-6s %-20s %9s %7s %6s %6s %10s %9s\n", "code", "noise", "right/h", "wrong", "sets",
              "wrong", "first set", "worst ms");
  for (Transmitter t : kAllTransmitters) {
    const TimeCodeFormat& code = *FindTimeCode(TransmitterName(t));
    for (const Rung& rung : kRungs) {
      Tally tally;
      for (int s = 0; s < seeds; ++s) {
        NoiseOptions noise;
        std::string error;
        ParseNoiseOptions(rung.noise, noise, error);
        noise.seed = 101 + static_cast<uint64_t>(s);
        DecoderStateRecord state;
        const std::unique_ptr<MinuteDecoder> decoder = FindDecoder("tolerant")(state, code);
        Run(*decoder, t, starts[s % 3] + s * 7'777'000'000, length, noise, tally);
      }
      std::printf("%-6s %-20s %9.1f %7d %6d %6d %8.0f s %9.3f\n", std::string(TransmitterName(t)).c_str(),
                  rung.name, tally.right_minutes / tally.hours, tally.wrong_minutes, tally.sets,
                  tally.wrong_sets, Median(tally.first_set_s),
                  rung.noise[0] == 0 ? static_cast<double>(tally.worst_set_ns) / 1e6 : -1.0);
    }
  }

  // --transmitter auto: the time to find each code, over starts a few
  // seconds apart, clean, at 10 % missing marks, under a mix of pulse noise
  // and with 10 % and 20 % of the line's samples wrong; a wrong code found is
  // counted.
  std::printf("\nauto   %-20s %9s %9s %9s %6s\n", "noise", "median", "slowest", "not found", "wrong");
  for (Transmitter t : kAllTransmitters) {
    for (const char* noise_text : {"", "missing=0.1", "missing=0.05,extra=0.1,flip=0.02,jitter=8",
                                   "sampleflip=0.1", "sampleflip=0.2"}) {
      std::vector<double> found_s;
      int not_found = 0, wrong = 0;
      const int runs = 10 * seeds;
      for (int r = 0; r < runs; ++r) {
        NoiseOptions noise;
        std::string error;
        ParseNoiseOptions(noise_text, noise, error);
        noise.seed = 201 + static_cast<uint64_t>(r);
        DecoderStateRecord state;
        AutoDecoder decoder(state);
        TransmitterOptions tx;
        tx.transmitter = t;
        const int64_t start = starts[r % 3] + r * 13'370'000'000;
        SimulatedSignal signal(start, 0x80, false, tx, noise);
        SignalChange c;
        bool level = false;
        while (signal.Next(c) && c.t < 20 * kNsPerMinute && !decoder.Found()) {
          const bool active = c.byte == signal.ActiveByte();
          if (active == level) continue;
          level = active;
          decoder.OnLevel(c.t, level);
          if (decoder.Found()) {
            found_s.push_back(static_cast<double>(c.t) / 1e9);
            if (decoder.Found()->Name() != TransmitterName(t)) ++wrong;
          }
        }
        if (!decoder.Found()) ++not_found;
      }
      std::sort(found_s.begin(), found_s.end());
      std::printf("%-6s %-20s %7.0f s %7.0f s %9d %6d\n", std::string(TransmitterName(t)).c_str(),
                  noise_text[0] ? noise_text : "clean", Median(found_s),
                  found_s.empty() ? -1.0 : found_s.back(), not_found, wrong);
    }
  }
  return 0;
}
