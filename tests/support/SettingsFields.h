// The Settings record seen field by field, for tests of TEMPUL.INI: every
// field by its key, numbers in decimal, the font as its text.
#pragma once

#include <map>
#include <string>

namespace tempul::test {

using SettingsValues = std::map<std::string, std::string>;

// The 24 fields as they stand.
SettingsValues SettingsSnapshot();

// The fields after SetDefaultSettings with the given ones replaced.
SettingsValues DefaultsWith(const SettingsValues& changes);

// Stores values (decimal, or the text for FntNameSize) into their fields; a
// 16-bit field takes the low 16 bits.
void SetSettings(const SettingsValues& values);

}  // namespace tempul::test
