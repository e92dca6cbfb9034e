#include "geometry/vector.h"

#include <cmath>

namespace viereck::geometry {

Point VectorBetween(Point p, Point q) { return {q.X - p.X, q.Y - p.Y}; }

Real VectorLength(Point v) { return std::sqrt(v.X * v.X + v.Y * v.Y + ZeroTolerance); }

Point ScaleToLength(Point v, Real len) {
  Real l = VectorLength(v);
  return {(v.X / l) * len, (v.Y / l) * len};
}

bool AbsBelow(Real x, Real tol) { return std::fabs(x) < tol; }

Real PolarAngle(Real x, Real y) {
  if (AbsBelow(x, ZeroTolerance)) return y < 0 ? -HalfPi : HalfPi;
  Real phi = std::atan(y / x);
  if (x < 0) phi = y < 0 ? phi - Pi : phi + Pi;
  return phi;
}

Real AngleBetween(Point u, Point v) {
  Real dot = u.X * v.X + u.Y * v.Y;
  Real cross = u.X * v.Y - u.Y * v.X;
  return PolarAngle(dot, cross);
}

Line2D LineThrough(Point p, Point q) {
  Point d = VectorBetween(p, q);
  d = ScaleToLength(d, 1.0L);
  return {p, d};
}

Real DistanceToLine(Line2D l, Point p) {
  Point n{-l.Direction.Y, l.Direction.X};
  if (l.Origin.X * n.X + l.Origin.Y * n.Y < 0) n = {-n.X, -n.Y};
  Point u = ScaleToLength(n, 1.0L);
  return (u.X * p.X + u.Y * p.Y) - (u.X * l.Origin.X + u.Y * l.Origin.Y);
}

}  // namespace viereck::geometry
