// TEMPUL.INI, the configuration file in the current directory: its name, and
// its reader and writer.
#pragma once

#include "settings/LoadSettings.h"
#include "settings/SaveSettings.h"

namespace tempul {

inline constexpr const char* kConfigFileName = "TEMPUL.INI";

}  // namespace tempul
