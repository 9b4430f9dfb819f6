// The 24 keys of TEMPUL.INI, the Settings fields they carry and their
// defaults, in the order the file lists them: the one table that the
// defaults, the reader and the writer share. A new key is one more row here
// (and its field in SettingsRecord).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/Settings.h"

namespace tempul {

struct ConfigKey {
  // Comment lines the file carries in front of this key ("\n" stands for the
  // line end), or null.
  const char* comment;
  // The key is the group prefix joined with the item name ("Win" and "PosX");
  // the keys of the last group have an empty item name.
  std::string_view group;
  std::string_view item;
  // The field: a signed 32-bit one, an unsigned 16-bit one, or, with
  // neither, the font text.
  Shared<int32_t>* number;
  Shared<uint16_t>* word;
  // Its default: the number, or for the font text the text.
  int32_t default_number;
  const char* default_text;

  bool Is(std::string_view key) const {
    return key.size() == group.size() + item.size() && key.substr(0, group.size()) == group &&
           key.substr(group.size()) == item;
  }
};

inline constexpr std::size_t kConfigKeyCount = 24;
extern const ConfigKey kConfigKeys[kConfigKeyCount];

}  // namespace tempul
