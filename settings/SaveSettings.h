// Writing Settings to TEMPUL.INI.
#pragma once

#include <string>

namespace tempul {

// The main frame window as SaveSettings sees it: brought back from a minimised
// or maximised state, then asked for its normal position (lower-left corner,
// desktop pixels, y up) and size.
class FrameGeometry {
 public:
  virtual ~FrameGeometry() = default;
  virtual void Restore() = 0;
  virtual void Query(int& x, int& y, int& cx, int& cy) = 0;
};

// Writes Settings to TEMPUL.INI in its 33 lines. With a frame, the window's
// geometry is refreshed into Settings first; without one (headless) the four
// geometry fields are written as they are. False when the file could not be
// written: the "FEHLER" box, and the path and the reason on standard error.
// A file that LoadSettings could not read is not written (and said so on
// standard error); one changed since LoadSettings read it is kept beside
// the new one as "TEMPUL.INI.edited".
bool SaveSettings(FrameGeometry* frame);

// SaveSettings on a file of any name (TEMPUL.INI in the current directory for
// SaveSettings itself). The file is replaced by a complete new one made
// beside it; where no file can be made beside it, it is written in place.
bool SaveSettingsTo(const std::string& path, FrameGeometry* frame);

// The 33 lines of TEMPUL.INI for the current Settings, each ending in CR LF.
std::string ConfigFileText();

}  // namespace tempul
