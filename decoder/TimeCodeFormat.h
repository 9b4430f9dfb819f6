// The time-code seam: everything a decoder needs to know about one
// transmitter's code, behind one interface. A code is one file (DCF77 is
// decoder/Dcf77.cpp) and one line in the table of decoder/TimeCodes.cpp; the
// decoders ask the format in use instead of knowing bit numbers, mark lengths,
// parity groups, zones or leap-second rules themselves.
//
// Terms used throughout:
// - A second of the minute carries one symbol: its shape on the receiver's
//   output (the windows of the second where the pulse, the active level,
//   lies) and the bits it carries. DCF77 has three: "0" (0-100 ms), "1"
//   (0-200 ms) and the minute gap (no pulse, second 59). Symbols are named by
//   their index in Symbols().
// - The bits of a minute are numbered by the code: bit b of TimeBits. A code
//   with one bit a second numbers it by its second (DCF77: bit i is second
//   i); a code with two bits a second (MSF's A and B) puts the second bit of
//   second s at kSecondBit + s.
// - A code with one bit a second and markers (WWVB, JJY) puts at
//   kSecondBit + s whether second s carries a marker.
// - A telegram is the bits of one minute as sent; it names a minute (DCF77:
//   the coming one, which begins at the next minute mark).
//
// Stable since it was first published; changes are listed here:
// - ReadSecond and SecondReading: what the pulses of one second say (the
//   soft bits and whether it is a marker), for codes with more than one bit
//   a second or with markers; by default from the shapes of Symbols().
// - SecondZeroUtcNs returns std::optional (absent when the fields name no
//   valid time) and has a default, MinuteStartUtcNs, the one conversion of a
//   DecodedMinute's fields; Decode fills DecodedMinute::utc_ns with it.
// - LeapSecondGoesIn: where a leap second is put into its minute, and as
//   which symbol; it replaces LeapPulseSecond.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "decoder/LegalTime.h"
#include "decoder/MinuteDecoder.h"
#include "time/Nanoseconds.h"

namespace tempul {

// The most seconds a minute has (a leap second makes 61) and the most bits a
// minute's telegram can have.
inline constexpr int kMostSeconds = 61;
inline constexpr int kMostTimeBits = 128;
// Where the second bit of a second lies in TimeBits, for codes with two.
inline constexpr int kSecondBit = 64;

// A set of a minute's bits (bit b: the code's bit b), or the bits' values.
struct TimeBits {
  std::array<uint64_t, 2> word{};

  constexpr bool Test(int b) const { return (word[static_cast<size_t>(b >> 6)] >> (b & 63)) & 1; }
  constexpr void Set(int b, bool value = true) {
    const uint64_t bit = uint64_t{1} << (b & 63);
    uint64_t& w = word[static_cast<size_t>(b >> 6)];
    w = value ? (w | bit) : (w & ~bit);
  }
  constexpr bool Empty() const { return word[0] == 0 && word[1] == 0; }
  constexpr TimeBits operator|(const TimeBits& o) const { return {{word[0] | o.word[0], word[1] | o.word[1]}}; }
  constexpr TimeBits operator&(const TimeBits& o) const { return {{word[0] & o.word[0], word[1] & o.word[1]}}; }
  constexpr TimeBits& operator|=(const TimeBits& o) { return *this = *this | o; }
  constexpr bool operator==(const TimeBits&) const = default;
  // Calls f(b) for every bit that is set, lowest first.
  template <typename F>
  constexpr void ForEach(F&& f) const {
    for (uint64_t bits = word[0]; bits != 0; bits &= bits - 1) f(std::countr_zero(bits));
    for (uint64_t bits = word[1]; bits != 0; bits &= bits - 1) f(64 + std::countr_zero(bits));
  }
  // The bits first to last (inclusive).
  static constexpr TimeBits Range(int first, int last) {
    TimeBits t;
    for (int b = first; b <= last; ++b) t.Set(b);
    return t;
  }
};

// A part of the second, in milliseconds from its on-time edge: [from_ms, to_ms).
struct SecondWindow {
  int from_ms = 0;
  int to_ms = 0;
};

// What a symbol is for.
enum class SymbolRole : uint8_t {
  Data,    // carries the second's bits
  Marker,  // a position marker, no bits (WWVB's and JJY's seconds 9, 19, ...)
  Minute,  // marks where the minute begins (DCF77's gap, MSF's 500 ms)
};

// How one second looks on the receiver's output.
struct SymbolShape {
  std::string_view name;                 // "0", "1", "gap", "A0B1", "M"
  std::array<SecondWindow, 2> pulses{};  // where the pulse lies
  int pulse_count = 0;                   // 0: no pulse at all
  uint8_t bits = 0;                      // bit 0: the second's bit (A), bit 1: B
  SymbolRole role = SymbolRole::Data;
};

// The symbols of one minute as received or expected: at[s] is the index in
// Symbols() of second s's symbol, for s below count.
struct MinuteSymbols {
  std::array<uint8_t, kMostSeconds> at{};
  int count = 0;
};

// What a time transmits: the symbols of the minute whose telegram names it,
// and which of them the time alone foretells (the others carry warnings and
// announcements the time does not fix).
struct ExpectedMinute {
  MinuteSymbols symbols;
  std::array<bool, kMostSeconds> foretold{};
};

// A class of pulse lengths: the band (inclusive, in ms) in which a pulse of
// a symbol counts as clean, for the reception view and its figures.
struct LengthClass {
  std::string_view name;  // the symbol's name, shown in the view
  int from_ms = 0, to_ms = 0;
  int symbol = 0;  // its index in Symbols()
  bool Holds(double ms) const { return ms >= from_ms && ms <= to_ms; }
};

// The lengths any second mark of the code lies within, in ms: shorter pulses
// are spikes, longer ones interference (the tolerant decoder's gate); the
// classic decoder's slot check takes shortest_ms to the longest class's
// to_ms.
struct MarkLengths {
  int shortest_ms = 0;
  int longest_ms = 0;
  bool Holds(MonoNs length) const {
    return length >= shortest_ms * kNsPerMs && length <= longest_ms * kNsPerMs;
  }
};

// Where the minute begins, as a receiver finds it.
enum class MinuteMarkKind : uint8_t {
  MissingPulse,  // the last second has no pulse; the next pulse is second 0 (DCF77)
  LongPulse,     // second 0 has a pulse no other second has (MSF's 500 ms)
  TwoMarkers,    // markers in the last second and in second 0 (WWVB, JJY)
};

// What a telegram's fields stand for. The vote and the decode find each
// field by this.
enum class FieldKind : uint8_t { Minute, Hour, Day, Weekday, Month, Year, DayOfYear };

// A field of the telegram: count bits from first on, BCD with weights 1, 2,
// 4, 8, 10, 20, 40, 80, ... in the order of the bits (bcd), or plain binary,
// lowest bit first. A code whose weights run the other way (MSF, WWVB: most
// significant first) says so with msb_first.
struct TimeField {
  FieldKind kind = FieldKind::Minute;
  int first = 0;
  int count = 0;
  bool bcd = true;
  bool msb_first = false;
};

// A parity group: its bits, the parity bit among them, hold an even number
// of 1 bits (odd: an odd number); a failing group gives its verdict.
struct ParityGroup {
  TimeBits bits;  // the group with its parity bit
  bool odd = false;
  MinuteVerdict failed = MinuteVerdict::ParityDate;
  // Whether the bits' values hold the parity the group asks for.
  bool SoundIn(const TimeBits& values) const {
    int ones = 0;
    bits.ForEach([&](int b) { ones += values.Test(b) ? 1 : 0; });
    return ones % 2 == (odd ? 1 : 0);
  }
};

// How a leap second goes in: the minute of 61 seconds is the minute as
// usual with one second of `symbol` put in after second `after`, the
// seconds after it one later (DCF77: a 0 after second 58, so that second 59
// carries a mark and the gap is second 60).
struct LeapInsertion {
  int after = 58;
  int symbol = 0;  // its index in Symbols()
};

// The verdict of the first of the groups whose parity the bits break, or
// Accepted where none does.
inline MinuteVerdict ParityVerdict(std::span<const ParityGroup> groups, const TimeBits& bits) {
  for (const ParityGroup& g : groups)
    if (!g.SoundIn(bits)) return g.failed;
  return MinuteVerdict::Accepted;
}

// The status flags a telegram carries, by meaning.
enum class TimeFlag : uint8_t {
  BackupAntenna,  // DCF77 bit 15
  ZoneChange,     // a change between summer and winter time follows
  SummerTime,     // the time named is summer time
  WinterTime,     // the time named is winter (standard) time
  LeapSecond,     // a leap second follows
};

// What the pulses of one second say in a code's terms.
struct SecondReading {
  // The soft values of the second's bits: bit[0] the second's bit (A),
  // bit[1] its second bit (B, at kSecondBit + s); -1 surely 0, +1 surely 1.
  // A code with one bit a second has bit[1] = marker: its telegram holds at
  // kSecondBit + s whether second s is a marker, so that a minute's markers
  // are part of what decodes it.
  std::array<float, 2> bit{};
  // +1 surely a marker or the minute's mark (a symbol whose role is not
  // Data), -1 surely a data symbol.
  float marker = 0;
};

class TimeCodeFormat {
 public:
  virtual ~TimeCodeFormat() = default;

  // The name in the table, on the command line and in events ("dcf77").
  virtual std::string_view Name() const = 0;

  // --- The second and its symbols ---
  // Every symbol the code has; MinuteSymbols and ExpectedSymbols index this.
  virtual std::span<const SymbolShape> Symbols() const = 0;
  // The length classes of single pulses, shortest first (DCF77: "0" 60-140,
  // "1" 160-250 ms).
  virtual std::span<const LengthClass> LengthClasses() const = 0;
  virtual MarkLengths Marks() const = 0;
  // A soft value of the second's bit from the length of its one pulse: -1
  // surely 0, +1 surely 1, near 0 where the length tells little. Only for
  // lengths Marks() holds.
  virtual float SoftBit(MonoNs length) const = 0;

  // The reading of one second from its pulses, each [from_ms, to_ms) after
  // the second's on-time edge, in time order. By default each symbol of
  // Symbols() is matched against the pulses (the milliseconds where the
  // level differs from the symbol's shape within the second), and a value
  // is sure where the best symbol of the other value differs by 50 ms more;
  // the bits count only as far as the second is surely no marker. A second
  // without pulses in a code whose every symbol has one says nothing, and
  // one far from every symbol (from 50 ms off the nearest, nothing from
  // 200 ms: a burst of noise) that much less.
  virtual SecondReading ReadSecond(std::span<const SecondWindow> pulses) const;

  // --- The minute ---
  virtual MinuteMarkKind MinuteMark() const = 0;
  // The seconds of a minute without a leap second (60), and the seconds
  // that carry a bit's symbol in every minute (DCF77: 0 to 58, 59 of them).
  virtual int SecondsPerMinute() const = 0;
  virtual int DataSeconds() const = 0;
  // Which minute a telegram names against the one it is sent in: +1 the
  // coming minute (DCF77, MSF), 0 the minute it is sent in (WWVB, JJY).
  virtual int NamedMinute() const = 0;

  // --- The fields ---
  virtual std::span<const TimeField> Fields() const = 0;
  virtual std::span<const ParityGroup> ParityGroups() const = 0;
  // The bit that carries a flag, or -1 where the code has none.
  virtual int FlagBit(TimeFlag flag) const = 0;

  // --- Zones and summer time ---
  // The zones the named time can be given in, as hours east of UTC (DCF77:
  // 1 CET, 2 CEST).
  virtual std::span<const int> Zones() const = 0;
  // The zone the transmitter's rule gives the minute that begins at
  // utc_minute (minutes since 1970-01-01T00:00Z).
  virtual int ZoneAt(int64_t utc_minute) const = 0;
  // Whether the rule changes the zone within the minutes (from, to].
  bool ZoneChangeWithin(int64_t from_utc_minute, int64_t to_utc_minute) const {
    return ZoneAt(from_utc_minute) != ZoneAt(to_utc_minute);
  }

  // --- Leap seconds ---
  // Whether the minute m names has 61 seconds: a leap second is announced
  // in it and it is the last minute of a UTC hour (DCF77: 59 of its zone's
  // hour).
  virtual bool LeapMinute(const DecodedMinute& m) const = 0;
  // Whether a minute that begins at utc_minute follows a minute of 61
  // seconds when a leap second comes (DCF77: a whole UTC hour; MSF, which
  // announces none: the first minute of a month).
  virtual bool AfterLeapSecond(int64_t utc_minute) const = 0;
  // Where the leap second goes into its minute (DCF77: a 0 as second 59,
  // the gap moving to second 60).
  virtual LeapInsertion LeapSecondGoesIn() const = 0;

  // --- What a time transmits (for the vote) ---
  // The bits whose value the time alone fixes (DCF77: 0, the zone bits 17
  // and 18, 20 and 21 to 58); the warnings and announcements are not.
  virtual TimeBits ForetoldBits() const = 0;
  // The bits of the foretold ones that one field (with its own parity bit
  // where it has one) fixes, the others left out; Zone: the zone's bits.
  virtual TimeBits FieldBits(FieldKind field) const = 0;
  virtual TimeBits ZoneBits() const = 0;
  // The values of the foretold bits in the telegram that names m (only
  // ForetoldBits() are filled).
  virtual TimeBits ExpectedBits(const LegalMinute& m) const = 0;
  // The symbols sent in the minute whose telegram names m (a minute of
  // SecondsPerMinute(); no leap second).
  virtual ExpectedMinute ExpectedSymbols(const LegalMinute& m) const = 0;

  // --- Decoding ---
  // The bits of a minute's symbols (symbols.at[s] for every second given).
  virtual TimeBits BitsOf(const MinuteSymbols& symbols) const = 0;
  // Decodes one minute's bits into the time it names, with its verdict: the
  // parity groups, then the code's rules of what a transmitter can send
  // (constant bits, zone bits, BCD digits, field ranges, the day of its
  // month, the weekday of its date). Fills all but `began` and the
  // reception counts, which the decoder knows, utc_ns included (by
  // SecondZeroUtcNs, whatever the verdict). A pure function.
  virtual DecodedMinute Decode(const TimeBits& bits) const = 0;
  DecodedMinute Decode(const MinuteSymbols& symbols) const { return Decode(BitsOf(symbols)); }

  // The UTC instant, in ns since 1970-01-01T00:00Z, of second 0 of the
  // minute m names; absent when its fields name no valid time. By default
  // MinuteStartUtcNs: the fields read in the zone utc_offset_hours gives,
  // the two-digit year by the program's century rule.
  virtual std::optional<int64_t> SecondZeroUtcNs(const DecodedMinute& m) const {
    return MinuteStartUtcNs(m);
  }
};

// The table of codes (decoder/TimeCodes.cpp).
// The codes of the table, in its order.
std::span<const TimeCodeFormat* const> AllTimeCodes();
// The code of that name, or null.
const TimeCodeFormat* FindTimeCode(std::string_view name);
// Their names, comma-separated, for messages.
std::string TimeCodeNames();
// DCF77, the code the classic decoder reads and the default.
const TimeCodeFormat& Dcf77Code();
const TimeCodeFormat& MsfCode();   // decoder/Msf.cpp
const TimeCodeFormat& WwvbCode();  // decoder/Wwvb.cpp
const TimeCodeFormat& JjyCode();   // decoder/Jjy.cpp

}  // namespace tempul
