#include "settings/SaveSettings.h"

#include <string>

#include "files/FileIdentity.h"
#include "files/ReplaceFile.h"
#include "window/WindowSystem.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

void AppendLines(std::string& out, const char* text) {
  for (; *text; ++text) {
    if (*text == '\n') out += '\r';
    out += *text;
  }
}

void SaveError() { ErrorBox("FEHLER", "Fehler beim Speichern von TEMPUL.INI"); }

}  // namespace

std::string ConfigFileText() {
  std::string out;
  for (const ConfigKey& key : kConfigKeys) {
    if (key.comment) AppendLines(out, key.comment);
    out += key.group;
    out += key.item;
    out += '=';
    if (key.number)
      out += std::to_string(static_cast<int32_t>(*key.number));
    else if (key.word)
      out += std::to_string(static_cast<unsigned>(static_cast<uint16_t>(*key.word)));
    else
      out += Settings.FntNameSize;
    out += "\r\n";
  }
  return out;
}

// A failure at any step shows the same box and leaves the old file as it was.
void SaveSettingsTo(const std::string& path, FrameGeometry* frame) {
  // A TEMPUL.INI that is a link to a file elsewhere stays a link: the file it
  // names is written, also when it is not there yet.
  const std::string target = FollowLinks(path);

  // First make sure the file may be written at all; nothing changes otherwise.
  ReplaceTarget file;
  if (!PrepareReplace(target, file)) return SaveError();

  if (frame) {
    frame->Restore();
    int x = Settings.WinPosX, y = Settings.WinPosY, cx = Settings.WinSizX, cy = Settings.WinSizY;
    frame->Query(x, y, cx, cy);
    Settings.WinPosX = x;
    Settings.WinPosY = y;
    Settings.WinSizX = cx;
    Settings.WinSizY = cy;
  }

  if (!ReplaceFile(file, ConfigFileText())) SaveError();
}

void SaveSettings(FrameGeometry* frame) { SaveSettingsTo(kConfigFileName, frame); }

}  // namespace tempul
