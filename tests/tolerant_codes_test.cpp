// The tolerant decoder on MSF, WWVB and JJY as on DCF77: the simulator's
// signal of each code, clean and with every kind of noise, decoded and set
// to the true instant; leap seconds and changes of summer time; and a
// decoder of one code fed another transmitter's signal sets nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/AutoDecoder.h"
#include "decoder/DecoderState.h"
#include "decoder/LevelDecoder.h"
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

std::vector<Pulse> Transmitted(Transmitter t, int64_t start_utc, MonoNs length, const char* noise,
                               TransmitterOptions tx = {}) {
  NoiseOptions options;
  std::string error;
  EXPECT_TRUE(ParseNoiseOptions(noise, options, error)) << error;
  tx.transmitter = t;
  SimulatedSignal signal(start_utc, kBit, false, std::move(tx), options);
  return test::PulsesOf(signal, kBit, length);
}

const TimeCodeFormat& CodeOf(Transmitter t) { return *FindTimeCode(TransmitterName(t)); }

test::DecoderRun Decode(const TimeCodeFormat& code, const std::vector<Pulse>& pulses) {
  DecoderStateRecord state;
  LevelDecoder decoder(state, code);
  return test::Feed(decoder, pulses);
}

struct Outcome {
  int sets = 0;
  int wrong = 0;         // sets more than tolerance off
  MonoNs first = -1;     // the first set
  int64_t worst_ns = 0;  // the largest error
};

Outcome Check(const test::DecoderRun& run, int64_t start, MonoNs tolerance, MonoNs leap_at = -1) {
  Outcome o;
  for (const auto& a : run.applies) {
    int64_t truth = start + a.at;
    if (leap_at >= 0 && a.at >= leap_at) truth -= kNsPerSecond;
    const int64_t error = test::SetUtc(a.request, a.at) - truth;
    ++o.sets;
    if (std::llabs(error) > tolerance) ++o.wrong;
    o.worst_ns = std::max<int64_t>(o.worst_ns, std::llabs(error));
    if (o.first < 0) o.first = a.at;
  }
  return o;
}

constexpr Transmitter kOthers[] = {Transmitter::Msf, Transmitter::Wwvb, Transmitter::Jjy};

// WWVB has no parity bits: a minute tells less, and the vote takes a minute
// more than for MSF and JJY.
TEST(TolerantCodes, CleanSignalSetsWithinAMillisecondInAFewMinutes) {
  for (Transmitter t : kOthers) {
    SCOPED_TRACE(std::string(TransmitterName(t)));
    const int64_t start = Utc("2026-06-15T10:17:23.400Z");
    const test::DecoderRun run = Decode(CodeOf(t), Transmitted(t, start, 20 * kMinute, ""));
    const Outcome o = Check(run, start, 1'000'000);
    EXPECT_EQ(o.wrong, 0) << o.worst_ns;
    EXPECT_GE(o.sets, 16);
    EXPECT_GE(o.first, 0);
    EXPECT_LE(o.first, (t == Transmitter::Wwvb ? 5 : 4) * kMinute);
  }
}

// The status dialog's flags come from each code's own bits as the decoder
// read them: summer time in June for MSF (58B) and WWVB (57 and 58), none in
// winter; JJY has no summer time.
TEST(TolerantCodes, TheStatusFlagsAreTheCodesOwn) {
  struct Case {
    Transmitter t;
    const char* start;
    bool summer;
  } const cases[] = {
      {Transmitter::Msf, "2026-06-15T10:17:23Z", true},  {Transmitter::Msf, "2026-01-15T10:17:23Z", false},
      {Transmitter::Wwvb, "2026-06-15T10:17:23Z", true}, {Transmitter::Wwvb, "2026-01-15T10:17:23Z", false},
      {Transmitter::Jjy, "2026-06-15T10:17:23Z", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(TransmitterName(c.t)) + " " + c.start);
    DecoderStateRecord state;
    LevelDecoder decoder(state, CodeOf(c.t));
    const test::DecoderRun run = test::Feed(decoder, Transmitted(c.t, Utc(c.start), 8 * kMinute, ""));
    ASSERT_FALSE(run.applies.empty());
    const bool summer = (uint32_t{state.Flags} >> static_cast<int>(TimeFlag::SummerTime)) & 1;
    EXPECT_EQ(summer, c.summer);
  }
}

// Every kind of noise, of the pulses and of the line's level, on every code:
// the level decoder reads each as it reads DCF77 (an hour gives 55 to 59
// sets clean; the bounds leave room for other seeds).
TEST(TolerantCodes, EveryKindOfNoiseOnEveryCode) {
  struct Case {
    const char* noise;
    int least_sets;  // in an hour
  } const cases[] = {
      {"missing=0.05,seed=2", 45},
      {"extra=0.1,seed=3", 45},
      {"jitter=8,seed=4", 45},
      {"flip=0.03,seed=5", 40},
      {"loss=40@0.002,seed=6", 40},
      {"missing=0.02,extra=0.05,flip=0.02,jitter=5,seed=7", 40},
      {"sampleflip=0.02,seed=8", 45},
      {"burst=0.2,seed=9", 40},
      {"sampleflip=0.25,seed=10", 40},
      {"loss=30@0.03,sampleflip=0.1,seed=11", 30},  // pauses of 30 s, about half the time
  };
  for (Transmitter t : kOthers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(TransmitterName(t)) + " " + c.noise);
      const int64_t start = Utc("2026-02-03T04:05:06Z");
      const test::DecoderRun run = Decode(CodeOf(t), Transmitted(t, start, 60 * kMinute, c.noise));
      const Outcome o = Check(run, start, 20'000'000);
      EXPECT_EQ(o.wrong, 0);
      EXPECT_GE(o.sets, c.least_sets);
    }
  }
}

// A second transmission one minute behind heard every other minute, and
// minutes of random level: no wrong set.
TEST(TolerantCodes, AlternatingMinutesAndBurstsSetNothingWrong) {
  for (Transmitter t : kOthers) {
    for (const char* noise : {"alternate=1", "alternate=1,flip=0.02", "burst=0.4,seed=3",
                              "burst=0.4,seed=4"}) {
      SCOPED_TRACE(std::string(TransmitterName(t)) + " " + noise);
      const int64_t start = Utc("2026-05-05T05:05:05Z");
      const test::DecoderRun run = Decode(CodeOf(t), Transmitted(t, start, 90 * kMinute, noise));
      EXPECT_EQ(Check(run, start, 20'000'000).wrong, 0);
      for (const DecodedMinute& m : run.minutes)
        if (m.accepted()) {
          EXPECT_TRUE(m.utc_ns.has_value());
        }
    }
  }
}

TEST(TolerantCodes, LeapSecondsAndChangesOfSummerTime) {
  struct Case {
    Transmitter t;
    const char* start;
    const char* event;
    bool leap;
    int least_after;  // sets in the half hour after the event
  } const cases[] = {
      {Transmitter::Msf, "2016-12-31T23:31:17Z", "2017-01-01T00:00:00Z", true, 15},
      {Transmitter::Wwvb, "2016-12-31T23:31:17Z", "2017-01-01T00:00:00Z", true, 20},
      {Transmitter::Jjy, "2016-12-31T23:31:17Z", "2017-01-01T00:00:00Z", true, 20},
      {Transmitter::Msf, "2026-03-29T00:31:17Z", "2026-03-29T01:00:00Z", false, 25},
      {Transmitter::Msf, "2026-10-25T00:31:17Z", "2026-10-25T01:00:00Z", false, 25},
      // WWVB's bits change at 00:00 UTC of the US change's day; its time is UTC.
      {Transmitter::Wwvb, "2026-03-07T23:31:17Z", "2026-03-08T00:00:00Z", false, 25},
      {Transmitter::Wwvb, "2026-10-31T23:31:17Z", "2026-11-01T00:00:00Z", false, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(TransmitterName(c.t)) + " " + c.event);
    const int64_t start = Utc(c.start);
    const MonoNs event = Utc(c.event) - start;
    TransmitterOptions tx;
    if (c.leap) tx.leap_seconds = {Utc(c.event)};
    const test::DecoderRun run = Decode(
        CodeOf(c.t), Transmitted(c.t, start, event + 30 * kMinute, "missing=0.01,jitter=3,seed=9", tx));
    const Outcome o = Check(run, start, 1'500'000, c.leap ? event : -1);
    EXPECT_EQ(o.wrong, 0) << o.worst_ns;
    int after = 0;
    for (const auto& a : run.applies) after += a.at >= event;
    EXPECT_GE(after, c.least_after);
  }
}

// MSF does not announce its leap second: the marker comes a second late.
// With marks lost around it (the marker itself among them, some seeds), no
// set is a second off, and the sets go on after it.
TEST(TolerantCodes, MsfLeapSecondWithMarksLost) {
  const int64_t start = Utc("2016-12-31T23:41:17Z");
  const MonoNs event = Utc("2017-01-01T00:00:00Z") - start;
  TransmitterOptions tx;
  tx.leap_seconds = {Utc("2017-01-01T00:00:00Z")};
  int after = 0;
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const std::string noise = "missing=0.2,jitter=3,seed=" + std::to_string(seed);
    const test::DecoderRun run =
        Decode(MsfCode(), Transmitted(Transmitter::Msf, start, event + 20 * kMinute, noise.c_str(), tx));
    const Outcome o = Check(run, start, 20'000'000, event);
    EXPECT_EQ(o.wrong, 0) << o.worst_ns;
    for (const auto& a : run.applies) after += a.at >= event;
  }
  EXPECT_GE(after, 12 * 12);
}

// A decoder of one code fed another transmitter's signal: no set, and no
// minute taken.
TEST(TolerantCodes, NothingFromAnotherTransmittersSignal) {
  for (Transmitter sent : kAllTransmitters) {
    for (Transmitter read : kAllTransmitters) {
      if (sent == read) continue;
      SCOPED_TRACE(std::string(TransmitterName(sent)) + " read as " +
                   std::string(TransmitterName(read)));
      const int64_t start = Utc("2026-07-01T12:00:30Z");
      const test::DecoderRun run =
          Decode(CodeOf(read), Transmitted(sent, start, 30 * kMinute, "jitter=3,seed=11"));
      EXPECT_TRUE(run.applies.empty());
      for (const DecodedMinute& m : run.minutes) EXPECT_FALSE(m.accepted());
    }
  }
}

}  // namespace
}  // namespace tempul

namespace tempul {
namespace {

struct Detection {
  const TimeCodeFormat* found = nullptr;
  MonoNs at = -1;  // the pulse after which it was found
  int wrong_sets = 0;
  int sets = 0;
};

Detection Detect(const std::vector<Pulse>& pulses, int64_t start, MonoNs leap_at = -1) {
  DecoderStateRecord state;
  AutoDecoder decoder(state);
  Detection d;
  for (const Pulse& p : pulses) {
    for (const auto& [at, level] : {std::pair{p.start, true}, std::pair{p.end, false}}) {
      const PulseOutcome o = decoder.OnLevel(at, level);
      if (decoder.Found() && d.at < 0) {
        d.found = decoder.Found();
        d.at = at;
      }
      if (o.apply) {
        ++d.sets;
        int64_t truth = start + at;
        if (leap_at >= 0 && at >= leap_at) truth -= kNsPerSecond;
        if (std::llabs(test::SetUtc(*o.apply, at) - truth) > 20'000'000) ++d.wrong_sets;
      }
    }
  }
  return d;
}

TEST(AutoDetection, FindsEachTransmitterWithinThreeMinutesOfACleanSignal) {
  for (Transmitter t : kAllTransmitters) {
    for (const char* start_iso : {"2026-06-15T10:17:23.400Z", "2026-12-31T23:58:51Z"}) {
      SCOPED_TRACE(std::string(TransmitterName(t)) + " " + start_iso);
      const int64_t start = Utc(start_iso);
      const Detection d = Detect(Transmitted(t, start, 15 * kMinute, "jitter=2,seed=4"), start);
      ASSERT_NE(d.found, nullptr);
      EXPECT_EQ(d.found->Name(), TransmitterName(t));
      EXPECT_LE(d.at, 3 * kMinute);
      EXPECT_EQ(d.wrong_sets, 0);
      EXPECT_GE(d.sets, 8);
    }
  }
}

TEST(AutoDetection, NeverAWrongOneInNoise) {
  const char* const noises[] = {"missing=0.1,seed=21", "extra=0.1,jitter=10,seed=22",
                                "flip=0.05,missing=0.05,seed=23", "loss=30@0.003,seed=24"};
  for (Transmitter t : kAllTransmitters) {
    for (const char* noise : noises) {
      SCOPED_TRACE(std::string(TransmitterName(t)) + " " + noise);
      const int64_t start = Utc("2026-03-08T06:54:10Z");
      const Detection d = Detect(Transmitted(t, start, 20 * kMinute, noise), start);
      if (d.found) {
        EXPECT_EQ(d.found->Name(), TransmitterName(t));
      }
      EXPECT_EQ(d.wrong_sets, 0);
      EXPECT_NE(d.found, nullptr);
      EXPECT_LE(d.at, 10 * kMinute);
    }
  }
}

}  // namespace
}  // namespace tempul
