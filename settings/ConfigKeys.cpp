#include "settings/ConfigKeys.h"

namespace tempul {

const ConfigKey kConfigKeys[kConfigKeyCount] = {
    {"# TEMPUL Konfigurationsdatei\n\n# Hauptfenster\n", "Win", "PosX", &Settings.WinPosX, nullptr},
    {nullptr, "Win", "PosY", &Settings.WinPosY, nullptr},
    {nullptr, "Win", "SizX", &Settings.WinSizX, nullptr},
    {nullptr, "Win", "SizY", &Settings.WinSizY, nullptr},
    {"\n# I/O-Port\n", "IO", "Port", nullptr, &Settings.IOPort},
    {nullptr, "IO", "Mask", nullptr, &Settings.IOMask},
    {nullptr, "IO", "Invert", &Settings.IOInvert, nullptr},
    {"\n# Init-Port\n", "Init", "Decoder", &Settings.InitDecoder, nullptr},
    {nullptr, "Init", "Port", nullptr, &Settings.InitPort},
    {nullptr, "Init", "Mask", nullptr, &Settings.InitMask},
    {nullptr, "Deinit", "Decoder", &Settings.DeinitDecoder, nullptr},
    {nullptr, "Deinit", "Port", nullptr, &Settings.DeinitPort},
    {nullptr, "Deinit", "Mask", nullptr, &Settings.DeinitMask},
    {"\n# Divers\n", "AutoExit", "", &Settings.AutoExit, nullptr},
    {nullptr, "BeepSecond", "", &Settings.BeepSecond, nullptr},
    {nullptr, "BeepSync", "", &Settings.BeepSync, nullptr},
    {nullptr, "DrawCircle", "", &Settings.DrawCircle, nullptr},
    {nullptr, "DoubleCheck", "", &Settings.DoubleCheck, nullptr},
    {nullptr, "SetSysTime", "", &Settings.SetSysTime, nullptr},
    {nullptr, "DeltaTime", "", &Settings.DeltaTime, nullptr},
    {nullptr, "HideWin", "", &Settings.HideWin, nullptr},
    {nullptr, "SyncLen", "", nullptr, &Settings.SyncLen},
    {nullptr, "BitLen", "", nullptr, &Settings.BitLen},
    {nullptr, "FntNameSize", "", nullptr, nullptr},
};

}  // namespace tempul
