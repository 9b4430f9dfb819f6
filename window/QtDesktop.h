// Window positions as TEMPUL.INI keeps them, the frame's lower-left corner in
// desktop pixels with y growing upwards from the desktop's bottom edge, onto
// Qt's frame rectangles (top-left corner, y down) and back.
#pragma once

#include <QRect>

namespace tempul {

struct LowerLeftGeometry {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const LowerLeftGeometry&) const = default;
};

// desktop: the desktop's rectangle (the primary screen's virtual desktop).
QRect FrameRectFromLowerLeft(const LowerLeftGeometry& g, const QRect& desktop);
LowerLeftGeometry LowerLeftFromFrameRect(const QRect& frame, const QRect& desktop);

}  // namespace tempul
