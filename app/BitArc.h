// Where the mark of one second lies on the bit circle, in the client's
// pixel coordinates (origin top left, y down).
//
// The circle's geometry is given y up from the client's bottom edge: for a
// client of W by H pixels the centre is (W / 2, H / 2) and P = W / 20 - 3,
// Q = H / 20 - 2 (integer divisions); the outer ellipse has the half-axes
// 10·P and 10·Q, the inner 9·P and 9·Q; the mark of second i starts at
// 447 - 6·i degrees (counter-clockwise from the positive x axis) and sweeps
// 5 degrees counter-clockwise. Pixel row y up is row H - 1 - y down, and an
// angle keeps its sense on the screen, so only the centre moves.
#pragma once

namespace tempul {

inline constexpr int kBitArcSweepDegrees = 5;

struct BitArcGeometry {
  int cx = 0, cy = 0;                // centre, y down
  int outer_rx = 0, outer_ry = 0;    // 10·P, 10·Q
  int inner_rx = 0, inner_ry = 0;    // 9·P, 9·Q
  int start_degrees = 0;             // 447 - 6·i
  int sweep_degrees = kBitArcSweepDegrees;
};

// P and Q are positive only for a client at least 80 pixels wide and 60
// high; on a smaller one the ellipses would have no size or turn inside
// out, and no circle is drawn.
bool BitCircleFits(int width, int height);

BitArcGeometry BitArc(int width, int height, int second);

}  // namespace tempul
