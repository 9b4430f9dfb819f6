// Dialog 303, "Zeiteinstellung": whether decoded telegrams set the clock,
// the hours added to the transmitter's time, and the plausibility check.
// Settings change only on "~Eingabe", which stores all three.
#pragma once

#include <cstdint>

#include "dialogs/DialogControls.h"

namespace tempul {

inline constexpr int32_t kDeltaTimeLowest = -12;
inline constexpr int32_t kDeltaTimeHighest = 12;

void TimeSettingsDlgProc(DialogControls& dialog, DialogMessage message, int param);

}  // namespace tempul
