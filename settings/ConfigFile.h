// Reading and writing TEMPUL.INI, the configuration file in the current
// directory.
#pragma once

namespace tempul {

inline constexpr const char* kConfigFileName = "TEMPUL.INI";

// Reads TEMPUL.INI into Settings; unusable lines are reported in a message box
// each. Returns true when the file was read, whatever its lines held. Only a
// regular file is read: anything else under the name gives a box, and the
// Settings keep their defaults. New files that an earlier run was killed
// before it could rename them are removed first.
bool LoadSettings();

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
// geometry fields are written as they are.
void SaveSettings(FrameGeometry* frame);

}  // namespace tempul
