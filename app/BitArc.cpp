#include "app/BitArc.h"

namespace tempul {

namespace {
int P(int width) { return width / 20 - 3; }
int Q(int height) { return height / 20 - 2; }
}  // namespace

bool BitCircleFits(int width, int height) { return P(width) > 0 && Q(height) > 0; }

BitArcGeometry BitArc(int width, int height, int second) {
  BitArcGeometry g;
  const int p = P(width), q = Q(height);
  g.cx = width / 2;
  g.cy = height - 1 - height / 2;
  g.outer_rx = 10 * p;
  g.outer_ry = 10 * q;
  g.inner_rx = 9 * p;
  g.inner_ry = 9 * q;
  g.start_degrees = 447 - 6 * second;
  return g;
}

}  // namespace tempul
