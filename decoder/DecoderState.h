// The fields through which the I/O thread tells the user interface what it
// receives, and the decoding of one minute of second marks into a telegram.
#pragma once

#include <cstdint>

#include "settings/Shared.h"
#include "system/ControlProgram.h"

namespace tempul {

struct Telegram {
  uint8_t Minute = 0;
  uint8_t Hour = 0;
  uint8_t Day = 0;
  uint8_t Month = 0;
  uint16_t Year = 0;  // two-digit year
  bool operator==(const Telegram&) const = default;
};

// A Telegram shared between the threads: each field is written and read whole.
struct SharedTelegram {
  Shared<uint8_t> Minute;
  Shared<uint8_t> Hour;
  Shared<uint8_t> Day;
  Shared<uint8_t> Month;
  Shared<uint16_t> Year;

  SharedTelegram& operator=(const Telegram& t);
  Telegram Get() const;
};

inline constexpr int kBitCount = 61;

struct DecoderStateRecord {
  // 0 the I/O thread has not run, 1 waiting for the minute mark, 2 collecting.
  Shared<uint16_t> SyncState;
  // Bits stored since the minute mark; moved past a stored bit with Publish.
  Shared<uint16_t> BitIndex;
  Shared<int32_t> Bits[kBitCount];
  // Values of the last complete minute, accepted or not. Year has two digits.
  Shared<uint16_t> Minute;
  Shared<uint16_t> Hour;
  Shared<uint16_t> Day;
  Shared<uint16_t> Month;
  Shared<uint16_t> Year;
  SharedTelegram CurrentTelegram;
  SharedTelegram PreviousTelegram;
  // 1 while the most recently accepted telegram has been applied.
  Shared<int32_t> TimeSet;
  // The I/O thread keeps running while this is not 0.
  Shared<int32_t> IOThreadRun;
};

extern DecoderStateRecord DecoderState;

// Sets every field back to zero, as at program start.
void ResetDecoderState();

// Weighted sum (1, 2, 4, 8, 10, 20, 40, 80) of count bits from entry first on.
uint16_t DecodeBcd(uint16_t first, uint16_t count);

// Decodes entries 0 to 58 of Bits into Minute..Year; true when the minute is
// accepted. A rejected minute also clears TimeSet.
bool DecodeTelegram();

// Where in the reception a decoded minute lay, and the zone its time is in.
struct ReceivedMinute {
  MonoNs began = 0;             // the start of its minute mark, on the monotonic clock
  bool leap_announced = false;  // bit 19: a leap second may make it 61 s long
  int utc_offset_hours = 1;     // bits 17/18: 2 in summer time (CEST), else 1 (CET)
};

// Moves the telegram history on with the telegram decoded from `from`;
// returns whether it is plausible. With DoubleCheck on it is plausible when
// the telegram before it in the history was received in the minute just
// before and it is that one's minute + 1 (compared without wrapping at 60)
// with hour, day, month, year and zone the same. The zone counts because the
// clock is set to the instant the time names in that zone; it changes only at
// a minute 0, which never passes anyway.
bool AcceptTelegram(const ReceivedMinute& from);

}  // namespace tempul
