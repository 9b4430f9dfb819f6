// The shape of the code's second as the level decoder reads it, taken from
// the time code's symbols: for each symbol, which 10 ms bins from the
// second's on-time edge are at mark level and which are not; the bins near
// any symbol's edges are left out of every judgement (the edges' jitter and
// the phase's error lie there). Also where every marked second is at mark
// level and where none is (the phase's fold and the line's statistics), how
// the minute is framed (the places that carry the minute's own symbols: a
// gap, a minute marker, position markers), and how a leap second goes in.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/TimeCodeFormat.h"

namespace tempul {

struct SecondShape {
  static constexpr int kBins = 100;  // 10 ms each
  static constexpr int kMostSymbols = 8;

  // Per symbol of the code (its index in Symbols()): per bin 1 at mark
  // level, 0 not; judged[bin] whether the bin counts at all.
  int symbol_count = 0;
  std::array<std::array<uint8_t, kBins>, kMostSymbols> level{};
  std::array<bool, kBins> judged{};
  std::array<SymbolShape, kMostSymbols> symbols{};
  // How often each symbol is sent, as a share of the seconds.
  std::array<double, kMostSymbols> share{};

  // [from, to) in bins: mark level in every second that has a pulse, and in
  // none.
  int always_from = 1, always_to = 9;
  int never_from = 22, never_to = 98;
  // The edge the phase is measured on is at bin 0; the window around it.
  int edge_half_bins = 5;

  int seconds_per_minute = 60;
  // Places 0 .. marks_per_minute - 1 carry the code's data (DCF77: 0 to 58).
  int marks_per_minute = 59;
  // Whether a place of the minute carries the minute's own symbols (DCF77:
  // 59, the gap; MSF: 0; WWVB and JJY: 0, 9, 19, ... 59).
  std::array<bool, 60> framing{};
  // Whether a second at a place has a pulse at all (DCF77's gap has none).
  std::array<bool, 60> pulsed{};

  // A leap second: the minute as usual with one second of symbol
  // leap_symbol put in after place leap_after.
  int leap_after = 58;
  int leap_symbol = 0;
};

// The shape of a code's second and minute.
SecondShape ShapeOf(const TimeCodeFormat& code);

// Whether place p of a minute (0 .. 61, the minute after it following on)
// carries the minute's own symbol, with a leap second in the minute or not.
bool FramingAt(const SecondShape& shape, int p, bool leap);

}  // namespace tempul
