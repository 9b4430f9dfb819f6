// How the level decoder sees each code: the bins it judges for each symbol,
// the places that frame a minute, where a leap second goes in; the frame of
// a code with a marker every ten seconds; the evidence of MSF's two bits and
// of a marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decoder/LevelEvidence.h"
#include "decoder/LevelFrame.h"
#include "decoder/SecondShape.h"
#include "decoder/TimeCodeFormat.h"

namespace tempul {
namespace {

// The bins [from, to) of a symbol's shape at mark level, by its name.
bool MarkedOnlyIn(const SecondShape& shape, std::string_view name, int from, int to) {
  for (int s = 0; s < shape.symbol_count; ++s) {
    if (shape.symbols[static_cast<size_t>(s)].name != name) continue;
    for (int i = 0; i < SecondShape::kBins; ++i)
      if ((shape.level[static_cast<size_t>(s)][static_cast<size_t>(i)] != 0) != (i >= from && i < to)) return false;
    return true;
  }
  return false;
}

TEST(SecondShape, EachCodesSymbolsPlacesAndLeapSecond) {
  struct Case {
    const TimeCodeFormat& code;
    const char* symbol;
    int from, to;  // its bins at mark level
    int always_to, never_from;
    std::vector<int> framing;     // the places that frame the minute
    std::vector<int> left_out;    // bins no judgement takes (some of them)
    int leap_after;
  } const cases[] = {
      {Dcf77Code(), "1", 0, 20, 9, 22, {59}, {0, 9, 10, 19, 20, 21, 98, 99}, 58},
      {MsfCode(), "01", 0, 10, 9, 52, {0}, {9, 10, 19, 20, 29, 30, 49, 50, 51}, 16},
      {MsfCode(), "M", 0, 50, 9, 52, {0}, {}, 16},
      {WwvbCode(), "M", 0, 80, 19, 82, {0, 9, 19, 29, 39, 49, 59}, {19, 20, 49, 50, 79, 80, 81}, 59},
      {JjyCode(), "0", 0, 80, 19, 82, {0, 9, 19, 29, 39, 49, 59}, {19, 20, 49, 50, 79, 80, 81}, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code.Name()) + " " + c.symbol);
    const SecondShape shape = ShapeOf(c.code);
    if (std::string_view(c.symbol) == "01") {
      // MSF's A0 B1: 0-100 and 200-300 ms.
      for (int s = 0; s < shape.symbol_count; ++s)
        if (shape.symbols[static_cast<size_t>(s)].name == "01") {
          EXPECT_EQ(shape.level[static_cast<size_t>(s)][5], 1);
          EXPECT_EQ(shape.level[static_cast<size_t>(s)][15], 0);
          EXPECT_EQ(shape.level[static_cast<size_t>(s)][25], 1);
          EXPECT_EQ(shape.level[static_cast<size_t>(s)][35], 0);
        }
    } else {
      EXPECT_TRUE(MarkedOnlyIn(shape, c.symbol, c.from, c.to));
    }
    EXPECT_EQ(shape.always_to, c.always_to);
    EXPECT_EQ(shape.never_from, c.never_from);
    for (int p = 0; p < 60; ++p) {
      const bool framing = std::find(c.framing.begin(), c.framing.end(), p) != c.framing.end();
      EXPECT_EQ(shape.framing[static_cast<size_t>(p)], framing) << "place " << p;
    }
    for (int b : c.left_out) EXPECT_FALSE(shape.judged[static_cast<size_t>(b)]) << "bin " << b;
    EXPECT_TRUE(shape.judged[5]);
    EXPECT_EQ(shape.leap_after, c.leap_after);
  }
}

TEST(SecondShape, ALeapSecondMovesTheMinutesOwnPlaces) {
  // DCF77: the gap moves from 59 to 60; WWVB: 60 is a marker too, and second
  // 0 of the next minute comes at 61; MSF: its minute marker comes at 61.
  const SecondShape dcf = ShapeOf(Dcf77Code());
  EXPECT_TRUE(FramingAt(dcf, 59, false));
  EXPECT_FALSE(FramingAt(dcf, 59, true));
  EXPECT_TRUE(FramingAt(dcf, 60, true));
  const SecondShape wwvb = ShapeOf(WwvbCode());
  EXPECT_TRUE(FramingAt(wwvb, 60, true));
  EXPECT_TRUE(FramingAt(wwvb, 61, true));
  EXPECT_FALSE(FramingAt(wwvb, 61, false));
  const SecondShape msf = ShapeOf(MsfCode());
  EXPECT_TRUE(FramingAt(msf, 60, false));
  EXPECT_FALSE(FramingAt(msf, 60, true));
  EXPECT_TRUE(FramingAt(msf, 61, true));
}

// A code with a marker every ten seconds: the minute begins at the second
// marker of the pair, not ten seconds on, and a burst elsewhere does not move
// it.
TEST(LevelFrame, MarkersEveryTenSecondsFrameTheMinuteByTheirPair) {
  const SecondShape shape = ShapeOf(WwvbCode());
  LevelFrame frame(shape.framing);
  int64_t k = 5000;  // second 0 of a minute at 5000, 5060, ...
  bool found = false;
  for (int minute = 0; minute < 3; ++minute)
    for (int i = 0; i < 60; ++i, ++k) found |= frame.Observe(k, shape.framing[static_cast<size_t>(i)] ? 6.0f : -6.0f);
  ASSERT_TRUE(found);
  EXPECT_EQ(frame.LastFirst(k - 1), 5120);
  for (int i = 0; i < 60; ++i, ++k) EXPECT_FALSE(frame.Observe(k, i == 30 ? 4.0f : 0.0f));
  EXPECT_EQ(frame.LastFirst(k - 1), 5180);
}

// A second of a code as the bins would show it: the symbol's shape, each bin
// flipped with probability p.
LevelSecond SecondOf(const SecondShape& shape, int symbol, double p, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  LevelSecond s;
  s.period_ns = 1e9;
  s.edge_half_ns = 50e6;
  for (int i = 0; i < SecondShape::kBins; ++i) {
    bool level = shape.level[static_cast<size_t>(symbol)][static_cast<size_t>(i)] != 0;
    if (u(rng) < p) level = !level;
    s.active[static_cast<size_t>(i)] = level ? 1.0f : 0.0f;
  }
  for (int i = 0; i < 5; ++i) s.edge_active_ns += s.active[static_cast<size_t>(i)] * 10e6;
  s.edge_active_ns += 5 * 10e6 * p;
  return s;
}

TEST(LevelEvidence, EachCodesBitsAndMarkersFromTheirShapes) {
  struct Case {
    const TimeCodeFormat& code;
    const char* symbol;
    int bit, bit2, framing;  // +1 surely, -1 surely not, 0 no word
  } const cases[] = {
      {MsfCode(), "00", -1, -1, -1}, {MsfCode(), "10", 1, -1, -1}, {MsfCode(), "01", -1, 1, -1},
      {MsfCode(), "11", 1, 1, -1},   {MsfCode(), "M", 0, 0, 1},    {WwvbCode(), "0", -1, -1, -1},
      {WwvbCode(), "1", 1, -1, -1},  {WwvbCode(), "M", 0, 1, 1},   {JjyCode(), "0", -1, -1, -1},
      {JjyCode(), "M", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code.Name()) + " " + c.symbol);
    const SecondShape shape = ShapeOf(c.code);
    int symbol = 0;
    while (shape.symbols[static_cast<size_t>(symbol)].name != c.symbol) ++symbol;
    std::mt19937_64 rng(11);
    LevelEvidence evidence(shape);
    evidence.Seed(0.9, 0.1);
    for (int n = 0; n < 200; ++n) {
      const SecondEvidence e = evidence.Judge(SecondOf(shape, symbol, 0.05, rng));
      auto says = [](float llr, int want) {
        return want > 0 ? llr > 3 : want < 0 ? llr < -3 : std::abs(llr) < 1.5f;
      };
      EXPECT_TRUE(says(e.bit_llr, c.bit)) << e.bit_llr;
      EXPECT_TRUE(says(e.bit2_llr, c.bit2)) << e.bit2_llr;
      EXPECT_TRUE(says(e.frame_llr, c.framing)) << e.frame_llr;
    }
  }
}

}  // namespace
}  // namespace tempul
