/*
 * Plane vector operations that keep no state and rest on one guarded length. VectorLength adds
 * 1e-12 under the root, so ScaleToLength divides by about 1e-6 at the least and needs no test for
 * zero; LineThrough and DistanceToLine rely on that.
 */
#include "geometry/vector.h"

#include <cmath>

#include "platform/core/runtime_error.h"

namespace viereck::geometry {

using platform::Checked;
using platform::Divide;

Point VectorBetween(Point p, Point q) { return {Checked(q.X - p.X), Checked(q.Y - p.Y)}; }

// Squares that overflow reach the root as infinity, which it reports.
Real VectorLength(Point v) { return platform::SquareRoot(v.X * v.X + v.Y * v.Y + ZeroTolerance); }

Point ScaleToLength(Point v, Real len) {
  Real l = VectorLength(v);
  return {Checked(Divide(v.X, l) * len), Checked(Divide(v.Y, l) * len)};
}

bool AbsBelow(Real x, Real tol) { return std::fabs(x) < tol; }

Real PolarAngle(Real x, Real y) {
  if (AbsBelow(x, ZeroTolerance)) return y < 0 ? -HalfPi : HalfPi;
  Real phi = std::atan(Divide(y, x));
  // The arctangent covers only the right half plane, so points on the left move by half a turn:
  // (-1, 1) gives -pi/4 + pi = 3pi/4.
  if (x < 0) phi = y < 0 ? phi - Pi : phi + Pi;
  return phi;
}

Real AngleBetween(Point u, Point v) {
  Real dot = Checked(u.X * v.X + u.Y * v.Y);
  Real cross = Checked(u.X * v.Y - u.Y * v.X);
  return PolarAngle(dot, cross);
}

Line2D LineThrough(Point p, Point q) {
  Point d = VectorBetween(p, q);
  d = ScaleToLength(d, 1.0L);
  return {p, d};
}

Real DistanceToLine(Line2D l, Point p) {
  Point n{-l.Direction.Y, l.Direction.X};
  // Turns the normal away from (0, 0), which fixes the sign whichever way Direction runs.
  if (Checked(l.Origin.X * n.X + l.Origin.Y * n.Y) < 0) n = {-n.X, -n.Y};
  Point u = ScaleToLength(n, 1.0L);
  return Checked((u.X * p.X + u.Y * p.Y) - (u.X * l.Origin.X + u.Y * l.Origin.Y));
}

}  // namespace viereck::geometry
