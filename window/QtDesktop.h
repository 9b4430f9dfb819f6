// Window positions as TEMPUL.INI keeps them, the frame's lower-left corner in
// desktop pixels with y growing upwards from the desktop's bottom edge, onto
// Qt's frame rectangles (top-left corner, y down) and back.
#pragma once

#include <QList>
#include <QRect>

namespace tempul {

struct LowerLeftGeometry {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const LowerLeftGeometry&) const = default;
};

// desktop: the desktop's rectangle (the primary screen's virtual desktop).
QRect FrameRectFromLowerLeft(const LowerLeftGeometry& g, const QRect& desktop);
LowerLeftGeometry LowerLeftFromFrameRect(const QRect& frame, const QRect& desktop);

// A frame that lies on no screen (a position from a monitor unplugged since,
// or a hand-edited one) moved onto the nearest screen, by as little as
// brings it wholly onto it (its top-left corner first where it is larger);
// its size stays. A frame on a screen, even in part, stays where it is, and
// so does any frame when no screen is known.
QRect OntoNearestScreen(const QRect& frame, const QList<QRect>& screens);

}  // namespace tempul
