// ClipLine on random segments and windows. Checked for every call that does not
// overflow (the system would stop there with runtime error 205):
// - no NaN, no division by zero, no invalid operation;
// - a degenerate segment, or one with both ends inside, is left as it is; one end inside
//   means visible;
// - visible: both ends lie in the window, exactly (the loop accepts only region code 0);
//   up to rounding, they lie on the segment as given, run in its direction, and keep
//   all of it that lies in the window shrunk by the rounding bound;
// - not visible: the segment as given misses that shrunk window.
// Entry and exit points are not compared as such: a line nearly along an edge crosses
// it, within rounding, anywhere along that edge.
//
// Rounding bound. Each intersection is x1 + (x2 - x1) * (e - y1) / (y2 - y1) with the
// edge e between y1 and y2: six roundings of at most 2^-64 relative each, on terms no
// larger than twice the segment's largest coordinate M, about 25 * 2^-64 * M in all.
// The corner settling moves a point that is already that close to the corner by as
// much again. A product that underflows (coordinates near 2^-16382, where a product of
// two differences falls below the smallest subnormal) can lose the whole offset, as the
// order "product, then quotient" implies; such calls are checked only for what holds
// exactly. The checks allow 2^-56 * M (256 units), plus a few of the smallest
// subnormals when M itself is tiny.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz/fuzz_input.h"
#include "plot/clip.h"

namespace {

using viereck::Real;
using viereck::fuzz::Input;
using viereck::plot::ClipLine;
using viereck::plot::OutCode;
using viereck::plot::Point;
using viereck::plot::WorldRect;

struct Case {
  WorldRect Window;
  Point P1, P2;  // as given
  Point Q1, Q2;  // after ClipLine
  bool Visible;
};
Case current;

void FailureDetails() {
  const Case& c = current;
  viereck::fuzz::PrintReal("XMin", c.Window.XMin);
  viereck::fuzz::PrintReal("YMin", c.Window.YMin);
  viereck::fuzz::PrintReal("XMax", c.Window.XMax);
  viereck::fuzz::PrintReal("YMax", c.Window.YMax);
  viereck::fuzz::PrintReal("P1.X", c.P1.X);
  viereck::fuzz::PrintReal("P1.Y", c.P1.Y);
  viereck::fuzz::PrintReal("P2.X", c.P2.X);
  viereck::fuzz::PrintReal("P2.Y", c.P2.Y);
  std::fprintf(stderr, "  visible = %d\n", c.Visible);
  viereck::fuzz::PrintReal("Q1.X", c.Q1.X);
  viereck::fuzz::PrintReal("Q1.Y", c.Q1.Y);
  viereck::fuzz::PrintReal("Q2.X", c.Q2.X);
  viereck::fuzz::PrintReal("Q2.Y", c.Q2.Y);
}

bool Finite(Real v) { return std::isfinite(v); }
bool Same(Point a, Point b) { return a.X == b.X && a.Y == b.Y; }
bool Inside(Point p, WorldRect w) { return OutCode(p.X, p.Y, w) == 0; }
bool InsideExactly(Point p, WorldRect w) { return w.XMin <= p.X && p.X <= w.XMax && w.YMin <= p.Y && p.Y <= w.YMax; }

// One coordinate; the tag byte picks how it is made, so that the fuzzer meets small
// integers (the window's borders, exact corners), fine fractions, any 80-bit value,
// values a few units in the last place from one made before, and wide magnitudes.
Real ReadValue(Input& in, const Real* earlier, int count) {
  switch (in.Byte() % 5) {
    case 0: return in.Signed8();
    case 1: return static_cast<Real>(in.Signed16()) / 64;
    case 2: return in.Raw80();
    case 3: {
      Real v = count > 0 ? earlier[in.Byte() % count] : 0;
      int steps = in.Signed8();
      const Real toward = steps < 0 ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
      for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) v = std::nextafter(v, toward);
      return v;
    }
    default: return std::ldexp(static_cast<Real>(in.Signed32()), in.Signed8() * 4);
  }
}

// The rounding bound for the segment as given (see the top of this file).
Real Tolerance(const Case& c) {
  Real m = std::fmax(std::fmax(std::fabs(c.P1.X), std::fabs(c.P1.Y)), std::fmax(std::fabs(c.P2.X), std::fabs(c.P2.Y)));
  return std::ldexp(m, -56) + 16 * std::numeric_limits<Real>::denorm_min();
}

// The part t0..t1 of the segment inside the window grown by `margin` on every side
// (shrunk when negative), by the parametric method; false when there is none. Each
// parameter is one difference over another, as in the clipper, so it stays exact up to
// rounding also where coordinates are subnormal.
bool ParametricClip(const Case& c, Real margin, Real& t0, Real& t1) {
  const WorldRect w = c.Window;
  const Real x1 = c.P1.X, y1 = c.P1.Y, dx = c.P2.X - x1, dy = c.P2.Y - y1;
  if (w.XMin - margin > w.XMax + margin || w.YMin - margin > w.YMax + margin) return false;
  const Real p[4] = {-dx, dx, -dy, dy};
  const Real q[4] = {x1 - (w.XMin - margin), (w.XMax + margin) - x1, y1 - (w.YMin - margin), (w.YMax + margin) - y1};
  t0 = 0;
  t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    Real t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  return true;
}

// Largest coordinate difference between q and the point at t on the segment.
Real DistanceToPointAt(const Case& c, Point q, Real t) {
  Real x = c.P1.X + (c.P2.X - c.P1.X) * t, y = c.P1.Y + (c.P2.Y - c.P1.Y) * t;
  return std::fmax(std::fabs(q.X - x), std::fabs(q.Y - y));
}

// The parameter of the point on the segment level with q on the axis the segment spans
// most, held to 0..1.
Real ParameterAt(const Case& c, Point q) {
  const Real dx = c.P2.X - c.P1.X, dy = c.P2.Y - c.P1.Y;
  Real t = std::fabs(dx) >= std::fabs(dy) ? (q.X - c.P1.X) / dx : (q.Y - c.P1.Y) / dy;
  return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// How far q lies along the segment from P1, measured on the axis the segment spans most.
Real PositionAlong(const Case& c, Point q) {
  const Real dx = c.P2.X - c.P1.X, dy = c.P2.Y - c.P1.Y;
  return std::fabs(dx) >= std::fabs(dy) ? (dx > 0 ? q.X - c.P1.X : c.P1.X - q.X)
                                        : (dy > 0 ? q.Y - c.P1.Y : c.P1.Y - q.Y);
}

void CheckCase(const Case& c, bool rounding_bound_holds) {
  const bool degenerate = Same(c.P1, c.P2);
  const bool in1 = Inside(c.P1, c.Window), in2 = Inside(c.P2, c.Window);

  FUZZ_CHECK(Finite(c.Q1.X) && Finite(c.Q1.Y) && Finite(c.Q2.X) && Finite(c.Q2.Y), "an end point is not finite");
  if (degenerate || (in1 && in2)) {
    FUZZ_CHECK(Same(c.Q1, c.P1) && Same(c.Q2, c.P2), "a segment that needs no clipping was changed");
    FUZZ_CHECK(c.Visible == in1, "visibility of a segment that needs no clipping");
    return;
  }
  if (in1 || in2) FUZZ_CHECK(c.Visible, "a segment with one end inside is not visible");
  if (in1) FUZZ_CHECK(Same(c.Q1, c.P1), "the end inside was moved");
  if (in2) FUZZ_CHECK(Same(c.Q2, c.P2), "the end inside was moved");

  if (c.Visible)
    FUZZ_CHECK(InsideExactly(c.Q1, c.Window) && InsideExactly(c.Q2, c.Window), "visible, but an end lies outside");
  if (!rounding_bound_holds) return;

  // The reference computes in the same reals: where it overflows, it has nothing to say.
  const Real tolerance = Tolerance(c);
  const Real extent = std::fmax(std::fabs(c.P2.X - c.P1.X), std::fabs(c.P2.Y - c.P1.Y));
  std::feclearexcept(FE_ALL_EXCEPT);
  Real s0 = 0, s1 = 0, g0 = 0, g1 = 0;
  const bool shrunk_met = ParametricClip(c, -tolerance, s0, s1);
  const bool grown_met = ParametricClip(c, tolerance, g0, g1);
  const Real off1 = DistanceToPointAt(c, c.Q1, ParameterAt(c, c.Q1));
  const Real off2 = DistanceToPointAt(c, c.Q2, ParameterAt(c, c.Q2));
  const Real at1 = PositionAlong(c, c.Q1), at2 = PositionAlong(c, c.Q2);
  if (std::fetestexcept(FE_OVERFLOW | FE_INVALID)) return;

  // What lies inside the window shrunk by the bound is kept, whatever the rounding.
  if (!c.Visible) {
    FUZZ_CHECK(!shrunk_met, "not visible, but the segment crosses the window");
    return;
  }
  FUZZ_CHECK(grown_met, "visible, but the segment misses the window");
  FUZZ_CHECK(off1 <= 2 * tolerance, "P1 clipped %.6Lg bounds off the segment", off1 / tolerance);
  FUZZ_CHECK(off2 <= 2 * tolerance, "P2 clipped %.6Lg bounds off the segment", off2 / tolerance);
  FUZZ_CHECK(at2 - at1 >= -4 * tolerance, "the clipped segment runs against the given one");
  if (shrunk_met) {
    FUZZ_CHECK(at1 <= s0 * extent + 2 * tolerance, "the clipped segment starts %.6Lg bounds late",
               (at1 - s0 * extent) / tolerance);
    FUZZ_CHECK(at2 >= s1 * extent - 2 * tolerance, "the clipped segment ends %.6Lg bounds early",
               (s1 * extent - at2) / tolerance);
  }
}

}  // namespace

// Layout: a mode byte; the window's four values (each pair put in order); then either
// the four end-point coordinates (mode even) or a line through a window corner: which
// corner, a direction and two distances along it (mode odd), which is where rounding
// can carry an end point between the two edges of that corner.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t mode = in.Byte();
  Real v[8];
  int count = 0;
  for (; count < 4; ++count) v[count] = ReadValue(in, v, count);
  if (mode % 2 == 0) {
    for (; count < 8; ++count) v[count] = ReadValue(in, v, count);
  } else {
    const uint8_t corner = in.Byte();
    const Real cx = (corner & 1) ? std::fmax(v[0], v[1]) : std::fmin(v[0], v[1]);
    const Real cy = (corner & 2) ? std::fmax(v[2], v[3]) : std::fmin(v[2], v[3]);
    const Real dx = ReadValue(in, v, count), dy = ReadValue(in, v, count);
    const Real a = ReadValue(in, v, count), b = ReadValue(in, v, count);
    v[4] = cx + a * dx;
    v[5] = cy + a * dy;
    v[6] = cx - b * dx;
    v[7] = cy - b * dy;
  }
  for (Real x : v)
    if (!Finite(x)) return -1;

  Case& c = current;
  c.Window = {std::fmin(v[0], v[1]), std::fmin(v[2], v[3]), std::fmax(v[0], v[1]), std::fmax(v[2], v[3])};
  c.P1 = {v[4], v[5]};
  c.P2 = {v[6], v[7]};
  c.Q1 = c.P1;
  c.Q2 = c.P2;
  c.Visible = false;
  std::feclearexcept(FE_ALL_EXCEPT);
  ClipLine(c.Q1, c.Q2, c.Window, c.Visible);
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  if (raised & FE_OVERFLOW) return -1;  // the system stops here: runtime error 205
  FUZZ_CHECK(!(raised & FE_DIVBYZERO), "division by zero");
  FUZZ_CHECK(!(raised & FE_INVALID), "invalid operation");
  CheckCase(c, (raised & FE_UNDERFLOW) == 0);
  return 0;
}
