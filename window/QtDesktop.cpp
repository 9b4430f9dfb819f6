#include "window/QtDesktop.h"

#include <algorithm>
#include <cstdint>

namespace tempul {

// The desktop's bottom edge lies at desktop.y() + desktop.height() in Qt's
// coordinates; a frame's bottom edge at top + height.
// A position far beyond any desktop (a hand-edited TEMPUL.INI) is taken as
// the farthest one Qt's rectangles can hold without overflowing.
QRect FrameRectFromLowerLeft(const LowerLeftGeometry& g, const QRect& desktop) {
  const auto pixel = [](int64_t v) {
    constexpr int64_t kFarthest = int64_t{1} << 29;
    return static_cast<int>(std::clamp(v, -kFarthest, kFarthest));
  };
  const int64_t bottom_edge = int64_t{desktop.y()} + desktop.height();
  return QRect(pixel(int64_t{desktop.x()} + g.x), pixel(bottom_edge - g.y - g.cy), pixel(g.cx),
               pixel(g.cy));
}

LowerLeftGeometry LowerLeftFromFrameRect(const QRect& frame, const QRect& desktop) {
  const int bottom_edge = desktop.y() + desktop.height();
  return {frame.x() - desktop.x(), bottom_edge - (frame.y() + frame.height()), frame.width(),
          frame.height()};
}

namespace {

// How far apart two rectangles are along one axis: 0 where they overlap.
int64_t Gap(int64_t a_first, int64_t a_last, int64_t b_first, int64_t b_last) {
  return std::max<int64_t>({0, b_first - a_last, a_first - b_last});
}

// The start of a stretch of length n moved into [first, first + room).
int Into(int start, int n, int first, int room) {
  if (n >= room) return first;
  return std::clamp(start, first, first + room - n);
}

}  // namespace

QRect OntoNearestScreen(const QRect& frame, const QList<QRect>& screens) {
  const QRect* nearest = nullptr;
  double best = 0;
  for (const QRect& screen : screens) {
    if (screen.intersects(frame)) return frame;
    const int64_t dx = Gap(frame.left(), frame.right(), screen.left(), screen.right());
    const int64_t dy = Gap(frame.top(), frame.bottom(), screen.top(), screen.bottom());
    const double d = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    if (!nearest || d < best) {
      nearest = &screen;
      best = d;
    }
  }
  if (!nearest) return frame;
  return QRect(Into(frame.x(), frame.width(), nearest->x(), nearest->width()),
               Into(frame.y(), frame.height(), nearest->y(), nearest->height()), frame.width(),
               frame.height());
}

}  // namespace tempul
