#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "system/WindowSystem.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigFileLines.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

// One entry of TEMPUL.INI: a comment written as it stands, or a setting whose
// key is the group prefix joined with the item name. A setting with neither
// number pointer is the font text.
struct ConfigLine {
  const char* comment;
  const char* group;
  const char* item;
  Shared<int32_t>* number;
  Shared<uint16_t>* word;
};

// The file, line by line; "\n" is written as CR LF.
const ConfigLine kConfigLines[] = {
    {"# TEMPUL Konfigurationsdatei\n", nullptr, nullptr, nullptr, nullptr},
    {"\n# Hauptfenster\n", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Win", "PosX", &Settings.WinPosX, nullptr},
    {nullptr, "Win", "PosY", &Settings.WinPosY, nullptr},
    {nullptr, "Win", "SizX", &Settings.WinSizX, nullptr},
    {nullptr, "Win", "SizY", &Settings.WinSizY, nullptr},
    {"\n# I/O-Port\n", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "IO", "Port", nullptr, &Settings.IOPort},
    {nullptr, "IO", "Mask", nullptr, &Settings.IOMask},
    {nullptr, "IO", "Invert", &Settings.IOInvert, nullptr},
    {"\n# Init-Port\n", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Init", "Decoder", &Settings.InitDecoder, nullptr},
    {nullptr, "Init", "Port", nullptr, &Settings.InitPort},
    {nullptr, "Init", "Mask", nullptr, &Settings.InitMask},
    {nullptr, "Deinit", "Decoder", &Settings.DeinitDecoder, nullptr},
    {nullptr, "Deinit", "Port", nullptr, &Settings.DeinitPort},
    {nullptr, "Deinit", "Mask", nullptr, &Settings.DeinitMask},
    {"\n# Divers\n", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "AutoExit", "", &Settings.AutoExit, nullptr},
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

void AppendLines(std::string& out, const char* text) {
  for (; *text; ++text) {
    if (*text == '\n') out += '\r';
    out += *text;
  }
}

void SaveError() { ErrorBox("FEHLER", "Fehler beim Speichern von TEMPUL.INI"); }

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A new file beside target, created exclusively; -1 when none can be made.
int CreateBeside(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ConfigFileText() {
  std::string out;
  for (const ConfigLine& line : kConfigLines) {
    if (line.comment) {
      AppendLines(out, line.comment);
      continue;
    }
    out += line.group;
    out += line.item;
    out += '=';
    if (line.number)
      out += std::to_string(static_cast<int32_t>(*line.number));
    else if (line.word)
      out += std::to_string(static_cast<unsigned>(static_cast<uint16_t>(*line.word)));
    else
      out += Settings.FntNameSize;
    out += "\r\n";
  }
  return out;
}

// The old file is never cut short: the new contents go to a file beside it,
// which replaces it by a rename only once it is completely on disk. A failure
// at any step shows the same box and leaves the old file as it was.
void SaveSettingsTo(const std::string& path, FrameGeometry* frame) {
  // A TEMPUL.INI that is a link to a file elsewhere stays a link: the file it
  // names is replaced.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }

  // First make sure the file may be written at all; nothing changes otherwise.
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return SaveError();
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SaveError();
    ::close(fd);
  }
  std::string temp;
  int fd = CreateBeside(target, temp);
  if (fd < 0) return SaveError();

  if (frame) {
    frame->Restore();
    int x = Settings.WinPosX, y = Settings.WinPosY, cx = Settings.WinSizX, cy = Settings.WinSizY;
    frame->Query(x, y, cx, cy);
    Settings.WinPosX = x;
    Settings.WinPosY = y;
    Settings.WinSizX = cx;
    Settings.WinSizY = cy;
  }

  if (exists) {
    // The user's file keeps its owner (where we may) and its permissions.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not our file and not ours to give away: the new file stays ours.
    }
    ::fchmod(fd, st.st_mode & 07777);
  }
  bool ok = WriteAll(fd, ConfigFileText());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return SaveError();
  }
  // Make the rename itself durable; the file is complete either way.
  int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void SaveSettings(FrameGeometry* frame) { SaveSettingsTo(kConfigFileName, frame); }

}  // namespace tempul
