#include <cstdio>
#include <string>

#include "system/WindowSystem.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigFileLines.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

// The 24 keys and the fields they set. A field with neither number pointer is
// the font text.
struct ConfigKey {
  std::string_view key;
  Shared<int32_t>* number;
  Shared<uint16_t>* word;
};

const ConfigKey kConfigKeys[] = {
    {"WinPosX", &Settings.WinPosX, nullptr},
    {"WinPosY", &Settings.WinPosY, nullptr},
    {"WinSizX", &Settings.WinSizX, nullptr},
    {"WinSizY", &Settings.WinSizY, nullptr},
    {"IOPort", nullptr, &Settings.IOPort},
    {"IOMask", nullptr, &Settings.IOMask},
    {"IOInvert", &Settings.IOInvert, nullptr},
    {"InitDecoder", &Settings.InitDecoder, nullptr},
    {"InitPort", nullptr, &Settings.InitPort},
    {"InitMask", nullptr, &Settings.InitMask},
    {"DeinitDecoder", &Settings.DeinitDecoder, nullptr},
    {"DeinitPort", nullptr, &Settings.DeinitPort},
    {"DeinitMask", nullptr, &Settings.DeinitMask},
    {"AutoExit", &Settings.AutoExit, nullptr},
    {"BeepSecond", &Settings.BeepSecond, nullptr},
    {"BeepSync", &Settings.BeepSync, nullptr},
    {"DrawCircle", &Settings.DrawCircle, nullptr},
    {"DoubleCheck", &Settings.DoubleCheck, nullptr},
    {"SetSysTime", &Settings.SetSysTime, nullptr},
    {"DeltaTime", &Settings.DeltaTime, nullptr},
    {"HideWin", &Settings.HideWin, nullptr},
    {"SyncLen", nullptr, &Settings.SyncLen},
    {"BitLen", nullptr, &Settings.BitLen},
    {"FntNameSize", nullptr, nullptr},
};

}  // namespace

void ApplyConfigPiece(std::string_view piece) {
  // The first character alone decides: "#" a comment, the line end an empty
  // line; anything else, blanks included, is a setting line.
  if (piece.empty() || piece[0] == '#' || piece[0] == '\n') return;

  // Key before the first "=", value after it up to the line end; nothing is
  // trimmed. Without "=" the whole piece, line end included, is the key.
  std::string_view key = piece;
  std::string_view value;
  if (std::size_t eq = piece.find('='); eq != std::string_view::npos) {
    key = piece.substr(0, eq);
    value = piece.substr(eq + 1);
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  }
  // A value longer than 121 characters (possible only after a key of at most
  // six characters) is cut to its first 121 characters and used. A key longer
  // than 19 characters needs no limit: it matches none of the keys.
  if (value.size() > kConfigValueMax) value = value.substr(0, kConfigValueMax);

  for (const ConfigKey& k : kConfigKeys) {
    if (k.key != key) continue;
    if (k.number) {
      *k.number = ConfigDecimal(value);
    } else if (k.word) {
      *k.word = static_cast<uint16_t>(static_cast<uint32_t>(ConfigDecimal(value)) & 0xFFFFu);
    } else if (value.size() > kFntNameSizeMax) {
      ErrorBox("Configuration parameter too long", std::string(value));
    } else {
      Settings.FntNameSize.assign(value);
    }
    return;
  }
  // "%s:\n\n%s\n\n" with the line as read, its line end included.
  ErrorBox("Configuration load error",
           std::string("Configuration parameter invalid") + ":\n\n" + std::string(piece) + "\n\n");
}

void LoadSettingsFrom(ConfigBytes& bytes) {
  ConfigPieceReader reader(bytes);
  std::string piece;
  while (reader.Next(piece)) ApplyConfigPiece(piece);
}

void LoadSettingsFromBytes(std::string_view bytes) {
  ConfigMemoryBytes memory(bytes);
  LoadSettingsFrom(memory);
}

bool LoadSettings() {
  std::FILE* file = std::fopen(kConfigFileName, "rbe");
  if (!file) return false;
  ConfigFileBytes bytes(file);
  LoadSettingsFrom(bytes);
  std::fclose(file);
  return true;
}

}  // namespace tempul
