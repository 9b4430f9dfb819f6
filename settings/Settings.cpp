#include "settings/Settings.h"

namespace tempul {

SettingsRecord Settings;

void SetDefaultSettings() {
  Settings.WinPosX = 200;
  Settings.WinPosY = 10;
  Settings.WinSizX = 300;
  Settings.WinSizY = 150;
  Settings.IOPort = 513;
  Settings.IOMask = 128;
  Settings.IOInvert = 0;
  Settings.InitDecoder = 0;
  Settings.InitPort = 0;
  Settings.InitMask = 0;
  Settings.DeinitDecoder = 0;
  Settings.DeinitPort = 0;
  Settings.DeinitMask = 0;
  Settings.AutoExit = 0;
  Settings.BeepSecond = 1;
  Settings.BeepSync = 1;
  Settings.DrawCircle = 0;
  Settings.DoubleCheck = 0;
  Settings.SetSysTime = 1;
  Settings.DeltaTime = 0;
  Settings.HideWin = 0;
  Settings.SyncLen = 170;
  Settings.BitLen = 15;
  Settings.FntNameSize = "8.Helv";
}

}  // namespace tempul
