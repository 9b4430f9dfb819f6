#include "settings/LoadSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/ReplaceFile.h"
#include "window/WindowSystem.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigFileLines.h"
#include "settings/ConfigKeys.h"
#include "settings/SaveSettings.h"
#include "settings/Settings.h"

namespace tempul {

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
    if (!k.Is(key)) continue;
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

namespace {

// What a file that is not a regular one is, for the box.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

bool LoadSettingsFromFile(const std::string& path) {
  RemoveLeftoverNewFiles(path);
  // Opened without waiting, so that a named pipe cannot hold the start, and
  // read only when it is a regular file: a pipe or a device may never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode;
    ::close(fd);
    ErrorBox("Configuration load error", path + " is not a regular file (" + KindOf(mode) +
                                             ").\n\nThe default settings are used.");
    return false;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return false;
  }
  ConfigFileBytes bytes(file);
  LoadSettingsFrom(bytes);
  std::fclose(file);
  return true;
}

bool LoadSettings() { return LoadSettingsFromFile(kConfigFileName); }

}  // namespace tempul
