/*
 * Defaults come from walking kConfigKeys: an entry with neither number nor word pointer stands for
 * the font string FntNameSize.
 */
#include "settings/Settings.h"

#include "settings/ConfigKeys.h"

namespace tempul {

SettingsRecord Settings;

void SetDefaultSettings() {
  for (const ConfigKey& key : kConfigKeys) {
    if (key.number)
      *key.number = key.default_number;
    else if (key.word)
      *key.word = static_cast<uint16_t>(key.default_number);
    else
      Settings.FntNameSize = key.default_text;
  }
}

}  // namespace tempul
