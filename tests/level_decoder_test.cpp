// The level decoder's parts and rules, driven by the line's changes: the
// phase found and followed through a level wrong a third of the time, drift
// and silence; the soft bits calibrated; the minute's gap; leap seconds
// announced and not, with a mark missing around them; minutes that name
// another time; minutes received in fragments across pauses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "decoder/DecoderState.h"
#include "decoder/LevelDecoder.h"
#include "decoder/LevelEvidence.h"
#include "decoder/LevelFrame.h"
#include "decoder/LevelPhase.h"
#include "signal/Dcf77Transmitter.h"
#include "signal/SimulatedSignal.h"
#include "support/DecoderPulses.h"
#include "time/IsoTime.h"

namespace tempul {
namespace {

constexpr uint8_t kBit = 0x80;
constexpr MonoNs kMinute = 60 * kNsPerSecond;

int64_t Utc(const char* iso) {
  int64_t utc = 0;
  EXPECT_TRUE(ParseIsoTime(iso, utc)) << iso;
  return utc;
}

NoiseOptions Noise(const std::string& text) {
  NoiseOptions options;
  std::string error;
  EXPECT_TRUE(ParseNoiseOptions(text, options, error)) << error;
  return options;
}

// How far a phase's second start lies from a true whole second, in ns.
int64_t PhaseError(const LevelPhase& phase, int64_t k, int64_t start_utc, const NoiseOptions& noise) {
  const int64_t utc = SimulatedTrueUtc(start_utc, phase.Predict(k), noise);
  int64_t frac = ((utc % kNsPerSecond) + kNsPerSecond) % kNsPerSecond;
  if (frac > kNsPerSecond / 2) frac -= kNsPerSecond;
  return frac;
}

// Feeds a decoder the signal's changes up to `until`; the level from `from`
// on is what `silent_from`.. says.
SignalChange FeedUntil(LevelDecoder& decoder, SimulatedSignal& signal, MonoNs until) {
  SignalChange change;
  while (signal.Next(change) && change.t < until)
    decoder.OnLevel(change.t, change.byte == signal.ActiveByte());
  return change;
}

// ----------------------------------------------------------------- phase

// The phase as the decoder refines it with each second's edge.
TEST(LevelPhase, FindsAndFollowsThePhaseThroughNoiseAndDrift) {
  struct Case {
    const char* noise;
    MonoNs within;  // the phase's error after a quarter hour
  } const cases[] = {
      {"", 300'000},
      {"jitter=5", 1'000'000},
      {"sampleflip=0.3", 4'000'000},
      {"sampleflip=0.3,drift=1000", 4'000'000},
      {"sampleflip=0.1,drift=-1000", 2'000'000},
      {"sampleflip=0.35,drift=500", 5'000'000},
      {"burst=0.4", 1'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noise);
    const NoiseOptions noise = Noise(c.noise);
    const int64_t start = Utc("2026-04-14T09:12:41.637Z");
    SimulatedSignal signal(start, kBit, false, {}, noise);
    DecoderStateRecord state;
    LevelDecoder decoder(state);
    const SignalChange last = FeedUntil(decoder, signal, 15 * kMinute);
    const LevelPhase& phase = decoder.phase();
    ASSERT_TRUE(phase.locked());
    EXPECT_EQ(phase.relocks(), 0u);
    EXPECT_LE(std::llabs(PhaseError(phase, phase.SecondAt(last.t), start, noise)), c.within);
    EXPECT_NEAR(phase.PeriodNs(), 1e9 * (1 + noise.drift_ppm * 1e-6), 20'000);
  }
}

TEST(LevelPhase, RunsOnThroughSilenceOnThePcsClock) {
  // Ten minutes of signal 500 ppm off, a quarter hour of nothing, then signal
  // again: the phase is where it was, to a few milliseconds, and was never
  // found anew.
  const NoiseOptions noise = Noise("sampleflip=0.05,drift=500");
  const int64_t start = Utc("2026-04-14T09:12:41.637Z");
  SimulatedSignal signal(start, kBit, false, {}, noise);
  DecoderStateRecord state;
  LevelDecoder decoder(state);
  const MonoNs silent_from = 10 * kMinute, silent_to = 25 * kMinute;
  FeedUntil(decoder, signal, silent_from);
  decoder.OnLevel(silent_from, false);
  decoder.OnLevel(silent_to, true);
  decoder.OnLevel(silent_to + 1, false);
  const LevelPhase& phase = decoder.phase();
  const int64_t k = phase.SecondAt(silent_to) + 1;
  EXPECT_LE(std::llabs(PhaseError(phase, k, start, noise)), 5'000'000);
  SignalChange change;
  while (signal.Next(change) && change.t <= silent_to + 1) {
  }
  const SignalChange last = FeedUntil(decoder, signal, silent_to + 2 * kMinute);
  EXPECT_EQ(phase.relocks(), 0u);
  EXPECT_LE(std::llabs(PhaseError(phase, phase.SecondAt(last.t), start, noise)), 5'000'000);
}

// -------------------------------------------------------------- evidence

// A second as the bins would show it: a mark of `bit` (or none: -1), each
// bin's level flipped with probability p, or every bin random (burst).
LevelSecond Second(int bit, double p, bool burst, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  LevelSecond s;
  s.period_ns = 1e9;
  s.edge_half_ns = 50e6;
  for (int i = 0; i < SecondShape::kBins; ++i) {
    bool level = bit >= 0 && (i < 10 || (bit == 1 && i < 20));
    if (u(rng) < p) level = !level;
    if (burst) level = u(rng) < 0.5;
    s.active[static_cast<size_t>(i)] = level ? 1.0f : 0.0f;
  }
  s.edge_active_ns = 0;
  for (int i = 0; i < 5; ++i) s.edge_active_ns += s.active[static_cast<size_t>(i)] * 10e6;
  s.edge_active_ns += 5 * 10e6 * p;
  return s;
}

TEST(LevelEvidence, CleanLevelGivesSureBitsANoisyOneCalibratedWeakOnes) {
  struct Case {
    double p;
    float least_sure;  // every bit at least this sure, and right
  } const cases[] = {{0.0, 10}, {0.02, 6}, {0.1, 0}, {0.3, 0}, {0.4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    std::mt19937_64 rng(7);
    LevelEvidence evidence;
    // Learn the line first.
    for (int n = 0; n < 1200; ++n) evidence.Judge(Second(n % 60 == 59 ? -1 : n % 2, c.p, false, rng));
    double predicted = 0, right = 0;
    int count = 0;
    for (int n = 0; n < 6000; ++n) {
      const int bit = static_cast<int>(rng() % 2);
      const SecondEvidence e = evidence.Judge(Second(bit, c.p, false, rng));
      const bool says_one = e.bit_llr > 0;
      if (c.least_sure > 0) {
        EXPECT_GE(std::abs(e.bit_llr), c.least_sure);
        EXPECT_EQ(says_one, bit == 1);
      }
      // The probability the sign is right, by the ratio, against how often
      // it was.
      predicted += 1 / (1 + std::exp(-std::abs(e.bit_llr)));
      right += says_one == (bit == 1) ? 1 : 0;
      ++count;
    }
    // Never more sure than it should be; as sure as it should be where a
    // second can still be told from noise.
    EXPECT_LE(predicted / count - right / count, 0.03);
    if (c.p <= 0.3) {
      EXPECT_NEAR(predicted / count, right / count, 0.03);
    }
  }
}

TEST(LevelEvidence, BurstsAndSilenceSayNothingOfTheBitTheGapSaysItIsOne) {
  std::mt19937_64 rng(3);
  LevelEvidence evidence;
  for (int n = 0; n < 1200; ++n) {
    const bool burst = n % 5 == 0;
    evidence.Judge(Second(n % 60 == 59 ? -1 : n % 2, 0.05, burst, rng));
  }
  EXPECT_GT(evidence.burst(), 0.1);
  EXPECT_LT(evidence.burst(), 0.3);
  for (int n = 0; n < 50; ++n) {
    const SecondEvidence burst = evidence.Judge(Second(1, 0.05, true, rng));
    EXPECT_LT(std::abs(burst.bit_llr), 1.5f);
    EXPECT_LT(std::abs(burst.frame_llr), 1.5f);
    EXPECT_LT(burst.mark, 0.5f);
    const SecondEvidence gap = evidence.Judge(Second(-1, 0.05, false, rng));
    EXPECT_LT(std::abs(gap.bit_llr), 1.0f);
    EXPECT_GT(gap.frame_llr, 0.5f);
    const SecondEvidence marked = evidence.Judge(Second(0, 0.05, false, rng));
    EXPECT_LT(marked.frame_llr, -5.0f);
    EXPECT_LT(marked.bit_llr, -5.0f);
  }
}

// ----------------------------------------------------------------- frame

TEST(LevelFrame, TheGapLeadsSilenceMovesNothingALeapSecondMovesIt) {
  LevelFrame frame;
  int64_t k = 1000;
  // Two minutes of clean evidence with the gap at k = 1059, 1119.
  auto minute = [&](int gap_place, float strength) {
    bool changed = false;
    for (int i = 0; i < 60; ++i, ++k) changed |= frame.Observe(k, (k - 1000) % 60 == gap_place ? strength : -strength);
    return changed;
  };
  const bool first = minute(59, 8);
  const bool second = minute(59, 8);
  EXPECT_TRUE(first || second);
  ASSERT_TRUE(frame.found());
  EXPECT_EQ(frame.LastFirst(k - 1), 1119 - 59);  // the gap at 1119 ends that minute
  // A quarter hour of silence: no evidence either way.
  for (int i = 0; i < 900; ++i, ++k) EXPECT_FALSE(frame.Observe(k, 0));
  EXPECT_EQ(frame.LastFirst(k - 1) % 60, (1119 + 1) % 60);
  // One minute whose gap looks elsewhere (a burst) does not move it.
  EXPECT_FALSE(minute(30, 2));
  // A leap second: from now on the gap comes a second later.
  frame.InsertSecond();
  EXPECT_EQ(frame.LastFirst(k + 60) % 60, (1119 + 2) % 60);
}

// ------------------------------------------------------------- the rules

// The decoder on its own over the simulated signal's changes.
struct LevelRun {
  std::vector<DecodedMinute> minutes;
  std::vector<test::DecoderRun::Apply> applies;
};

LevelRun Decode(int64_t start, MonoNs length, const NoiseOptions& noise, TransmitterOptions tx = {},
           const std::vector<std::pair<MonoNs, MonoNs>>& silent = {}) {
  SimulatedSignal signal(start, kBit, false, std::move(tx), noise);
  DecoderStateRecord state;
  LevelDecoder decoder(state);
  LevelRun run;
  SignalChange c;
  bool level = false;
  while (signal.Next(c) && c.t < length) {
    bool now = c.byte == signal.ActiveByte();
    for (const auto& [from, to] : silent)
      if (c.t >= from && c.t < to) now = false;
    if (now == level) continue;
    level = now;
    const PulseOutcome out = decoder.OnLevel(c.t, level);
    if (out.decoded) run.minutes.push_back(*out.decoded);
    if (out.apply) run.applies.push_back({*out.apply, c.t});
  }
  return run;
}

// Each set's error against the true time, ns.
int64_t SetError(const test::DecoderRun::Apply& a, int64_t start, const NoiseOptions& noise,
                 const TransmitterOptions& tx) {
  return test::SetUtc(a.request, a.at) - SimulatedTrueUtc(start, a.at, noise, tx);
}

int SetsBetween(const LevelRun& run, MonoNs from, MonoNs to) {
  int n = 0;
  for (const auto& a : run.applies) n += a.at >= from && a.at < to;
  return n;
}

TEST(LevelDecoder, FollowsLeapSecondsAnnouncedOrNotAndNeverSetsASecondOff) {
  struct Case {
    const char* what;
    const char* noise;
    bool announced;
    bool cut_59;      // the mark of second 59 of the leap minute missing
    int least_after;  // sets in the ten minutes after the leap second
  } const cases[] = {
      {"announced", "", true, false, 9},
      {"announced, mark 59 missing", "", true, true, 9},
      {"announced, level noise and drift", "sampleflip=0.05,drift=500", true, false, 8},
      {"announced, noise, mark 59 missing", "sampleflip=0.05,drift=-500", true, true, 8},
      {"not announced", "", false, false, 8},
      {"not announced, level noise", "sampleflip=0.05", false, false, 7},
      // Told from a minute without its leap second by nothing: no set then.
      {"not announced, mark 59 missing", "", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t leap = Utc("2027-01-01T00:00:00Z");
    const int64_t start = leap - 17 * kMinute + 23'456 * kNsPerMs;
    NoiseOptions noise = Noise(std::string(c.noise) + (*c.noise ? "," : "") + "seed=4");
    (c.announced ? noise.leap_seconds : noise.unannounced_leap_seconds).push_back(leap);
    // The leap minute's second 59 begins 59 s after its start.
    const MonoNs s59 = leap - kMinute - start + 59 * kNsPerSecond;
    const MonoNs length = leap - start + 15 * kMinute;
    std::vector<std::pair<MonoNs, MonoNs>> silent;
    if (c.cut_59) silent.push_back({s59 - 20 * kNsPerMs, s59 + 300 * kNsPerMs});
    const LevelRun run = Decode(start, length, noise, {}, silent);
    int wrong = 0;
    for (const auto& a : run.applies) {
      const int64_t e = SetError(a, start, noise, {});
      if (std::llabs(e) > 10 * kNsPerMs) ++wrong;
      EXPECT_LE(std::llabs(e), 10 * kNsPerMs) << "set at " << a.at / 1e9 << " s is " << e / 1e6 << " ms off";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(SetsBetween(run, 0, leap - start), 8);
    EXPECT_GE(SetsBetween(run, leap - start, leap - start + 10 * kMinute), c.least_after);
    EXPECT_GE(SetsBetween(run, leap - start + 10 * kMinute, length), 3);
  }
}

TEST(LevelDecoder, MinutesThatNameAnotherTimeSetNothing) {
  // Every other minute names a time a minute, an hour or a day behind, as a
  // second transmission heard by turns.
  for (const char* noise : {"alternate=1", "alternate=1,sampleflip=0.05", "alternate=2",
                            "alternate=60", "alternate=1440,jitter=5"}) {
    SCOPED_TRACE(noise);
    const LevelRun run = Decode(Utc("2026-09-09T17:42:11.5Z"), 40 * kMinute, Noise(noise));
    EXPECT_EQ(run.applies.size(), 0u);
    for (const DecodedMinute& m : run.minutes) EXPECT_FALSE(m.accepted());
  }
}

TEST(LevelDecoder, FragmentsOfMinutesAcrossPausesAddUp) {
  // A few seconds of signal at a time, the rest silent, as at dusk: each
  // fragment alone is no minute; the phase and the frame run on between them.
  struct Case {
    const char* noise;
    MonoNs on, period;  // signal for `on` in every `period`
  } const cases[] = {
      {"", 8 * kNsPerSecond, 23 * kNsPerSecond},
      {"sampleflip=0.05", 12 * kNsPerSecond, 37 * kNsPerSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noise);
    const int64_t start = Utc("2026-11-02T04:05:06.7Z");
    const MonoNs length = 60 * kMinute;
    const NoiseOptions noise = Noise(c.noise);
    std::vector<std::pair<MonoNs, MonoNs>> silent;
    // Five clean minutes first, to find the phase and the frame.
    for (MonoNs t = 5 * kMinute; t < length; t += c.period) silent.push_back({t + c.on, t + c.period});
    const LevelRun run = Decode(start, length, noise, {}, silent);
    for (const auto& a : run.applies)
      EXPECT_LE(std::llabs(SetError(a, start, noise, {})), 5 * kNsPerMs) << a.at / 1e9;
    EXPECT_GE(SetsBetween(run, 10 * kMinute, length), 3);
  }
}

}  // namespace
}  // namespace tempul
