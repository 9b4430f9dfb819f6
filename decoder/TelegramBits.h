// Where each item of the time code lies in one minute's bits: entry i of
// DecoderState.Bits is the bit of second mark i. Named once here for the
// decoders and the status dialog.
#pragma once

namespace tempul::telegram {

// A run of bits: a field (BCD, weights 1, 2, 4, 8, 10, 20, 40, 80 in the order
// of increasing index) or a parity group.
struct BitRange {
  int first;
  int count;
  constexpr int last() const { return first + count - 1; }
};

inline constexpr int kMinuteMarkBit = 0;  // always 0
inline constexpr int kBackupAntenna = 15;
inline constexpr int kZoneChange = 16;  // a change between summer and winter time follows
inline constexpr int kSummerTime = 17;  // CEST, UTC+2
inline constexpr int kWinterTime = 18;  // CET, UTC+1
inline constexpr int kLeapSecond = 19;  // a leap second follows
inline constexpr int kTimeStart = 20;   // always 1

inline constexpr BitRange kMinute{21, 7};
inline constexpr int kMinuteParity = 28;
inline constexpr BitRange kHour{29, 6};
inline constexpr int kHourParity = 35;
inline constexpr BitRange kDay{36, 6};
inline constexpr BitRange kWeekday{42, 3};  // plain binary, 1 Monday .. 7 Sunday
inline constexpr BitRange kMonth{45, 5};
inline constexpr BitRange kYear{50, 8};  // two digits
inline constexpr int kDateParity = 58;

// Each group, its parity bit included, holds an even number of 1 bits.
inline constexpr BitRange kMinuteGroup{21, 8};
inline constexpr BitRange kHourGroup{29, 7};
inline constexpr BitRange kDateGroup{36, 23};

// Second marks 0 to 58 carry bits; second 59 has no mark.
inline constexpr int kMarksPerMinute = 59;

}  // namespace tempul::telegram
