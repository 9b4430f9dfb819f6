#include "window/QtDesktop.h"

namespace tempul {

// The desktop's bottom edge lies at desktop.y() + desktop.height() in Qt's
// coordinates; a frame's bottom edge at top + height.
QRect FrameRectFromLowerLeft(const LowerLeftGeometry& g, const QRect& desktop) {
  const int bottom_edge = desktop.y() + desktop.height();
  return QRect(desktop.x() + g.x, bottom_edge - g.y - g.cy, g.cx, g.cy);
}

LowerLeftGeometry LowerLeftFromFrameRect(const QRect& frame, const QRect& desktop) {
  const int bottom_edge = desktop.y() + desktop.height();
  return {frame.x() - desktop.x(), bottom_edge - (frame.y() + frame.height()), frame.width(),
          frame.height()};
}

}  // namespace tempul
