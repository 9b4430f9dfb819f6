// What WWVB and JJY share: fields whose bits do not lie in one run of the
// telegram (each digit's bits at seconds of their own, with their weights),
// a minute of one bit a second with markers, and a date named by its day of
// the year.
#pragma once

#include <array>
#include <span>

#include "decoder/TimeCodeFormat.h"

namespace tempul {

struct Digits {
  FieldKind kind;
  std::array<int, 10> seconds;  // the bit of each weight
  std::array<int, 10> weights;
  int count;
};

// The value the digits' bits give.
int ReadDigits(const TimeBits& bits, const Digits& d);

// Sets the bits that give value (weights largest first, as they are listed).
void PutDigits(TimeBits& bits, const Digits& d, int value);

// The bits the digits lie in.
TimeBits BitsOfDigits(const Digits& d);

// Each decimal digit (weights 1-8, 10-80, 100-800) is at most 9.
bool DigitsSound(const TimeBits& bits, const Digits& d);

// The bits of a minute of a code with one bit a second and markers: bit s
// is set where second s is the symbol `one`, bit kSecondBit + s where it is
// the symbol `marker`.
TimeBits MarkedBitsOf(const MinuteSymbols& symbols, int one, int marker);

// Whether second s is one of the markers' seconds.
bool IsMarkerSecond(std::span<const int> markers, int s);

// Whether the markers, and only they, stand at their seconds (bit
// kSecondBit + s), none with a bit of its own.
bool MarkersSound(const TimeBits& bits, std::span<const int> markers);

// The symbols of a minute whose bits are `expected`: the markers at their
// seconds, elsewhere `one` or `zero`; foretold are the markers and the
// seconds whose bit `foretold` holds.
ExpectedMinute MarkedMinute(const TimeBits& expected, const TimeBits& foretold,
                            std::span<const int> markers, int zero, int one, int marker);

// Fills month, day and weekday (1 Monday .. 7 Sunday) of m from the day of
// the year `doy` of its year; DayOfMonth where the year has no such day.
MinuteVerdict FillDateOfDay(DecodedMinute& m, int doy);

}  // namespace tempul
