#include "settings/ConfigKeys.h"

namespace tempul {

const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"# TEMPUL Konfigurationsdatei\n\n# Hauptfenster\n", "Win", "PosX", &Settings.WinPosX, nullptr,
     200, nullptr},
    {nullptr, "Win", "PosY", &Settings.WinPosY, nullptr, 10, nullptr},
    {nullptr, "Win", "SizX", &Settings.WinSizX, nullptr, 300, nullptr},
    {nullptr, "Win", "SizY", &Settings.WinSizY, nullptr, 150, nullptr},
    {"\n# I/O-Port\n", "IO", "Port", nullptr, &Settings.IOPort, 513, nullptr},  // the game port
    {nullptr, "IO", "Mask", nullptr, &Settings.IOMask, 128, nullptr},
    {nullptr, "IO", "Invert", &Settings.IOInvert, nullptr, 0, nullptr},
    {"\n# Init-Port\n", "Init", "Decoder", &Settings.InitDecoder, nullptr, 0, nullptr},
    {nullptr, "Init", "Port", nullptr, &Settings.InitPort, 0, nullptr},
    {nullptr, "Init", "Mask", nullptr, &Settings.InitMask, 0, nullptr},
    {nullptr, "Deinit", "Decoder", &Settings.DeinitDecoder, nullptr, 0, nullptr},
    {nullptr, "Deinit", "Port", nullptr, &Settings.DeinitPort, 0, nullptr},
    {nullptr, "Deinit", "Mask", nullptr, &Settings.DeinitMask, 0, nullptr},
    {"\n# Divers\n", "AutoExit", "", &Settings.AutoExit, nullptr, 0, nullptr},
    {nullptr, "BeepSecond", "", &Settings.BeepSecond, nullptr, 1, nullptr},
    {nullptr, "BeepSync", "", &Settings.BeepSync, nullptr, 1, nullptr},
    {nullptr, "DrawCircle", "", &Settings.DrawCircle, nullptr, 0, nullptr},
    {nullptr, "DoubleCheck", "", &Settings.DoubleCheck, nullptr, 0, nullptr},
    {nullptr, "SetSysTime", "", &Settings.SetSysTime, nullptr, 1, nullptr},
    {nullptr, "DeltaTime", "", &Settings.DeltaTime, nullptr, 0, nullptr},
    {nullptr, "HideWin", "", &Settings.HideWin, nullptr, 0, nullptr},
    {nullptr, "SyncLen", "", nullptr, &Settings.SyncLen, 170, nullptr},
    {nullptr, "BitLen", "", nullptr, &Settings.BitLen, 15, nullptr},
    {nullptr, "FntNameSize", "", nullptr, nullptr, 0, "8.Helv"},
};

}  // namespace tempul
