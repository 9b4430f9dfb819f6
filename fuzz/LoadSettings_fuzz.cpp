// Feeds arbitrary bytes to the TEMPUL.INI reader as the file's contents.
// Checks: reading ends; the pieces together give the text back (CR LF as LF,
// a final Ctrl-Z dropped) and none is longer than 129 characters; the font
// text stays within 78 characters; every box is one the reader shows; and
// what the reader stored is written and read back unchanged and silently.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/LineWriter.h"
#include "window/WindowSystem.h"
#include "settings/ConfigFileLines.h"
#include "settings/LoadSettings.h"
#include "settings/SaveSettings.h"
#include "settings/Settings.h"

namespace {

class CountingBoxes : public tempul::MessageBoxService {
 public:
  int Show(const std::string& title, const std::string& text, uint32_t style) override {
    ++count;
    if (style != tempul::kErrorBoxStyle) std::abort();
    if (title == "Configuration parameter too long") {
      if (text.size() <= tempul::kFntNameSizeMax) std::abort();
    } else if (title == "Configuration load error") {
      // A line it cannot use, or after 20 of them the count of the rest, once.
      const bool line = text.rfind("Configuration parameter invalid:\n\n", 0) == 0;
      const bool rest =
          !line && text.find(" could not be used.") != std::string::npos && count_boxes++ == 0;
      if (!line && !rest) std::abort();
    } else {
      std::abort();
    }
    return tempul::MBID_OK;
  }
  std::size_t count = 0;
  std::size_t count_boxes = 0;
};

void CheckPieces(std::string_view bytes, std::size_t boxes) {
  tempul::ConfigMemoryBytes memory(bytes);
  tempul::ConfigPieceReader reader(memory);
  std::string piece, joined;
  std::size_t pieces = 0;
  while (reader.Next(piece)) {
    if (piece.size() > tempul::kConfigPieceMax) std::abort();
    // Only the last piece of a line carries the line end, and only at its end.
    std::size_t lf = piece.find('\n');
    if (lf != std::string::npos && lf + 1 != piece.size()) std::abort();
    joined += piece;
    ++pieces;
  }
  if (boxes > pieces) std::abort();
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\x1A' && i + 1 == bytes.size()) continue;
    text += bytes[i];
  }
  if (joined != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static CountingBoxes boxes;
  tempul::SetMessageBoxService(&boxes);
  // The reader's lines for standard error go nowhere: only the boxes count.
  static tempul::LineWriter nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC), true, "/dev/null",
                                    {tempul::LineWriter::WhenFull::kDrop, false, 1 << 16, nullptr});
  tempul::SetStandardErrorWriter(&nowhere);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  boxes.count = 0;
  boxes.count_boxes = 0;
  tempul::SetDefaultSettings();
  tempul::LoadSettingsFromBytes(bytes);
  if (tempul::Settings.FntNameSize.size() > tempul::kFntNameSizeMax) std::abort();
  CheckPieces(bytes, boxes.count);

  // Write what was read, read it into other values, write again: the same file.
  std::string written = tempul::ConfigFileText();
  std::string font = tempul::Settings.FntNameSize;
  boxes.count = 0;
  tempul::SetDefaultSettings();
  tempul::Settings.FntNameSize = "x";
  tempul::LoadSettingsFromBytes(written);
  if (boxes.count != 0) std::abort();
  if (tempul::Settings.FntNameSize != font) std::abort();
  if (tempul::ConfigFileText() != written) std::abort();
  return 0;
}
