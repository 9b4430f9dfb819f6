#include "decoder/SecondShape.h"

#include <algorithm>

namespace tempul {

namespace {

// The bins around an edge at t ms that no judgement takes: the bin before
// and the bin of the edge; after the end of the longest pulse one more (a
// receiver's pulses end less sharply than they begin).
void LeaveOutEdge(SecondShape& shape, int t_ms, bool longest_end) {
  const int b = t_ms / 10;
  for (int i = b - 1; i <= b + (longest_end ? 1 : 0); ++i)
    shape.judged[static_cast<size_t>((i + SecondShape::kBins) % SecondShape::kBins)] = false;
}

}  // namespace

SecondShape ShapeOf(const TimeCodeFormat& code) {
  SecondShape shape;
  const auto symbols = code.Symbols();
  shape.symbol_count = static_cast<int>(std::min<size_t>(symbols.size(), SecondShape::kMostSymbols));
  shape.judged.fill(true);
  int longest_end = 0;
  for (int s = 0; s < shape.symbol_count; ++s) {
    const SymbolShape& sym = symbols[static_cast<size_t>(s)];
    shape.symbols[static_cast<size_t>(s)] = sym;
    for (int p = 0; p < sym.pulse_count; ++p) longest_end = std::max(longest_end, sym.pulses[static_cast<size_t>(p)].to_ms);
  }
  // The edge of the second itself (0 and 1000 ms) and every pulse's edges.
  LeaveOutEdge(shape, 0, false);
  shape.judged[SecondShape::kBins - 2] = false;
  for (int s = 0; s < shape.symbol_count; ++s) {
    const SymbolShape& sym = symbols[static_cast<size_t>(s)];
    auto& level = shape.level[static_cast<size_t>(s)];
    for (int p = 0; p < sym.pulse_count; ++p) {
      const SecondWindow w = sym.pulses[static_cast<size_t>(p)];
      for (int i = w.from_ms / 10; i < std::min(w.to_ms / 10, SecondShape::kBins); ++i) level[static_cast<size_t>(i)] = 1;
      if (w.from_ms > 0) LeaveOutEdge(shape, w.from_ms, false);
      LeaveOutEdge(shape, w.to_ms, w.to_ms == longest_end);
    }
  }

  // Where every pulsed symbol is at mark level from the edge on, and from
  // where none is.
  int always_to = SecondShape::kBins, never_from = 0;
  for (int s = 0; s < shape.symbol_count; ++s) {
    const SymbolShape& sym = shape.symbols[static_cast<size_t>(s)];
    if (sym.pulse_count == 0) continue;
    always_to = std::min(always_to, sym.pulses[0].to_ms / 10);
    never_from = std::max(never_from, sym.pulses[static_cast<size_t>(sym.pulse_count - 1)].to_ms / 10);
  }
  shape.always_from = 1;
  shape.always_to = std::max(2, always_to - 1);
  shape.never_from = std::min(never_from + 2, SecondShape::kBins - 4);
  shape.never_to = SecondShape::kBins - 2;

  shape.seconds_per_minute = code.SecondsPerMinute();
  shape.marks_per_minute = code.DataSeconds();

  // The minute's own places, and how often each symbol comes, over the
  // minutes of an hour: a place frames the minute when its symbol is no data
  // symbol in every one of them.
  std::array<int, 60> framing_count{};
  std::array<double, SecondShape::kMostSymbols> count{};
  double seconds = 0;
  constexpr int kMinutes = 60;
  for (int minute = 0; minute < kMinutes; ++minute) {
    const ExpectedMinute e = code.ExpectedSymbols(LegalOf({minute, code.ZoneAt(minute)}));
    for (int i = 0; i < std::min(e.symbols.count, 60); ++i) {
      const int s = e.symbols.at[static_cast<size_t>(i)];
      if (s >= shape.symbol_count) continue;
      count[static_cast<size_t>(s)] += 1;
      seconds += 1;
      if (e.foretold[static_cast<size_t>(i)] && shape.symbols[static_cast<size_t>(s)].role != SymbolRole::Data)
        ++framing_count[static_cast<size_t>(i)];
      if (shape.symbols[static_cast<size_t>(s)].pulse_count > 0) shape.pulsed[static_cast<size_t>(i)] = true;
    }
  }
  for (int i = 0; i < 60; ++i) shape.framing[static_cast<size_t>(i)] = framing_count[static_cast<size_t>(i)] == kMinutes;
  for (int s = 0; s < shape.symbol_count; ++s)
    shape.share[static_cast<size_t>(s)] = seconds > 0 ? count[static_cast<size_t>(s)] / seconds : 0;

  const LeapInsertion leap = code.LeapSecondGoesIn();
  shape.leap_after = leap.after;
  shape.leap_symbol = leap.symbol;
  return shape;
}

bool FramingAt(const SecondShape& shape, int p, bool leap) {
  const int length = shape.seconds_per_minute + (leap ? 1 : 0);
  if (p >= length) return shape.framing[static_cast<size_t>((p - length) % 60)];
  if (!leap || p <= shape.leap_after) return shape.framing[static_cast<size_t>(p)];
  if (p == shape.leap_after + 1)
    return shape.symbols[static_cast<size_t>(shape.leap_symbol)].role != SymbolRole::Data;
  return shape.framing[static_cast<size_t>(p - 1)];
}

}  // namespace tempul
