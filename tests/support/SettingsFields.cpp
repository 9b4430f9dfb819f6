#include "SettingsFields.h"

#include <stdexcept>

#include "settings/Settings.h"

namespace tempul::test {

namespace {

struct Field {
  const char* key;
  Shared<int32_t>* number;
  Shared<uint16_t>* word;
};

const Field kFields[] = {
    {"WinPosX", &Settings.WinPosX, nullptr},       {"WinPosY", &Settings.WinPosY, nullptr},
    {"WinSizX", &Settings.WinSizX, nullptr},       {"WinSizY", &Settings.WinSizY, nullptr},
    {"IOPort", nullptr, &Settings.IOPort},         {"IOMask", nullptr, &Settings.IOMask},
    {"IOInvert", &Settings.IOInvert, nullptr},     {"InitDecoder", &Settings.InitDecoder, nullptr},
    {"InitPort", nullptr, &Settings.InitPort},     {"InitMask", nullptr, &Settings.InitMask},
    {"DeinitDecoder", &Settings.DeinitDecoder, nullptr},
    {"DeinitPort", nullptr, &Settings.DeinitPort}, {"DeinitMask", nullptr, &Settings.DeinitMask},
    {"AutoExit", &Settings.AutoExit, nullptr},     {"BeepSecond", &Settings.BeepSecond, nullptr},
    {"BeepSync", &Settings.BeepSync, nullptr},     {"DrawCircle", &Settings.DrawCircle, nullptr},
    {"DoubleCheck", &Settings.DoubleCheck, nullptr},
    {"SetSysTime", &Settings.SetSysTime, nullptr}, {"DeltaTime", &Settings.DeltaTime, nullptr},
    {"HideWin", &Settings.HideWin, nullptr},       {"SyncLen", nullptr, &Settings.SyncLen},
    {"BitLen", nullptr, &Settings.BitLen},         {"FntNameSize", nullptr, nullptr},
};

}  // namespace

SettingsValues SettingsSnapshot() {
  SettingsValues values;
  for (const Field& f : kFields) {
    if (f.number)
      values[f.key] = std::to_string(static_cast<int32_t>(*f.number));
    else if (f.word)
      values[f.key] = std::to_string(static_cast<uint16_t>(*f.word));
    else
      values[f.key] = Settings.FntNameSize;
  }
  return values;
}

SettingsValues DefaultsWith(const SettingsValues& changes) {
  SetDefaultSettings();
  SettingsValues values = SettingsSnapshot();
  for (const auto& [key, value] : changes) {
    if (!values.count(key)) throw std::invalid_argument("no field " + key);
    values[key] = value;
  }
  return values;
}

void SetSettings(const SettingsValues& values) {
  for (const auto& [key, value] : values) {
    const Field* field = nullptr;
    for (const Field& f : kFields)
      if (key == f.key) field = &f;
    if (!field) throw std::invalid_argument("no field " + key);
    if (field->number)
      *field->number = static_cast<int32_t>(std::stoll(value));
    else if (field->word)
      *field->word = static_cast<uint16_t>(std::stoll(value));
    else
      Settings.FntNameSize = value;
  }
}

}  // namespace tempul::test
