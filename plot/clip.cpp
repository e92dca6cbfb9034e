#include "plot/clip.h"

namespace viereck::plot {
namespace {

constexpr uint8_t Top = 8, Bottom = 4, Right = 2, Left = 1;

// In exact arithmetic an end point moves at most twice, once per axis. A line that
// passes a window corner within rounding can carry an end point back and forth between
// the two edges of that corner; after this many moves the point is settled on the
// corner instead.
constexpr int kMaxMovesPerEnd = 4;

Real Clamp(Real v, Real low, Real high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

uint8_t OutCode(Real x, Real y, WorldRect window) {
  uint8_t code = 0;
  if (y > window.YMax)
    code = Top;
  else if (y < window.YMin)
    code = Bottom;
  if (x > window.XMax)
    code |= Right;
  else if (x < window.XMin)
    code |= Left;
  return code;
}

void ClipLine(Point& p1, Point& p2, WorldRect window, bool& visible) {
  const Real x1 = p1.X, y1 = p1.Y, x2 = p2.X, y2 = p2.Y;
  visible = true;
  uint8_t c1 = OutCode(p1.X, p1.Y, window);
  uint8_t c2 = OutCode(p2.X, p2.Y, window);
  int moves1 = 0, moves2 = 0;
  for (;;) {
    if (c1 == 0 && c2 == 0) return;
    if ((c1 & c2) != 0) {
      visible = false;
      return;
    }
    uint8_t c = c1 != 0 ? c1 : c2;
    Real x, y;
    if (c & Top) {
      x = x1 + (x2 - x1) * (window.YMax - y1) / (y2 - y1);
      y = window.YMax;
    } else if (c & Bottom) {
      x = x1 + (x2 - x1) * (window.YMin - y1) / (y2 - y1);
      y = window.YMin;
    } else if (c & Right) {
      y = y1 + (y2 - y1) * (window.XMax - x1) / (x2 - x1);
      x = window.XMax;
    } else {
      y = y1 + (y2 - y1) * (window.XMin - x1) / (x2 - x1);
      x = window.XMin;
    }
    Point& end = c == c1 ? p1 : p2;
    uint8_t& code = c == c1 ? c1 : c2;
    int& moves = c == c1 ? moves1 : moves2;
    if (++moves > kMaxMovesPerEnd) {
      x = Clamp(x, window.XMin, window.XMax);
      y = Clamp(y, window.YMin, window.YMax);
    }
    end = {x, y};
    code = OutCode(x, y, window);
  }
}

}  // namespace viereck::plot
