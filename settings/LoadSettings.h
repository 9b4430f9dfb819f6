// Reading TEMPUL.INI into Settings.
#pragma once

#include <string>
#include <string_view>

#include "settings/ConfigFileLines.h"

namespace tempul {

// Reads TEMPUL.INI into Settings; unusable lines are reported in a message box
// each. Returns true when the file was read, whatever its lines held. Only a
// regular file is read: anything else under the name gives a box, and the
// Settings keep their defaults. New files that an earlier run was killed
// before it could rename them are removed first.
bool LoadSettings();

// LoadSettings on a file of any name. Only a regular file is read; anything
// else (a named pipe, a device, a directory) gives a box and is not read.
bool LoadSettingsFromFile(const std::string& path);

// Reads every piece of bytes into Settings, as LoadSettings does with the
// file's contents.
void LoadSettingsFrom(ConfigBytes& bytes);
void LoadSettingsFromBytes(std::string_view bytes);

}  // namespace tempul
