// The one settings record of the process: every value TEMPUL.INI carries.
// Each field bears exactly the name of its configuration key.
#pragma once

#include <cstdint>
#include <string>

#include "settings/Shared.h"

namespace tempul {

// Longest font string FntNameSize may hold.
inline constexpr std::size_t kFntNameSizeMax = 78;

struct SettingsRecord {
  // Main window: lower-left corner on the desktop (y grows upwards) and size.
  Shared<int32_t> WinPosX;
  Shared<int32_t> WinPosY;
  Shared<int32_t> WinSizX;
  Shared<int32_t> WinSizY;
  // Where and how the receiver's signal is read.
  Shared<uint16_t> IOPort;
  Shared<uint16_t> IOMask;
  Shared<int32_t> IOInvert;
  // Switching the receiver on and off through a port.
  Shared<int32_t> InitDecoder;
  Shared<uint16_t> InitPort;
  Shared<uint16_t> InitMask;
  Shared<int32_t> DeinitDecoder;
  Shared<uint16_t> DeinitPort;
  Shared<uint16_t> DeinitMask;
  // The user's choices. Flags: 0 off, anything else on, kept as read.
  Shared<int32_t> AutoExit;
  Shared<int32_t> BeepSecond;
  Shared<int32_t> BeepSync;
  Shared<int32_t> DrawCircle;
  Shared<int32_t> DoubleCheck;
  Shared<int32_t> SetSysTime;
  Shared<int32_t> DeltaTime;
  Shared<int32_t> HideWin;
  // Pulse decoder thresholds, in hundredths of a second.
  Shared<uint16_t> SyncLen;
  Shared<uint16_t> BitLen;
  // Font of the main window ("8.Helv"): user-interface thread only.
  std::string FntNameSize;
};

extern SettingsRecord Settings;

// Sets every field to its default.
void SetDefaultSettings();

}  // namespace tempul
