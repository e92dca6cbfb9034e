// Plane vector geometry: pure operations on points, vectors and lines.
#pragma once

#include "platform/core/real.h"

namespace viereck::geometry {

/// A point or a vector in world units.
struct Point {
  Real X;
  Real Y;
};

/// The line through Origin along Direction (unit length when made by LineThrough).
struct Line2D {
  Point Origin;
  Point Direction;
};

/// Added under every root: the length of the zero vector is 1e-6, never 0.
inline constexpr Real ZeroTolerance = 1e-12L;
/// pi and pi/2 as the 80-bit values nearest to them.
inline constexpr Real Pi = 3.14159265358979323846264338327950288L;
inline constexpr Real HalfPi = Pi / 2;

/// Q - P, component by component.
Point VectorBetween(Point p, Point q);
/// sqrt(x^2 + y^2 + 1e-12): a zero vector has length 1e-6.
Real VectorLength(Point v);
/// V rescaled to length `len`; a zero vector stays (0, 0).
Point ScaleToLength(Point v, Real len);
/// Angle of (x, y) in (-pi, pi]; pi/2 whenever |x| < 1e-12 and y >= 0, -pi/2 when y < 0.
Real PolarAngle(Real x, Real y);
/// Signed angle turning U into V, counterclockwise positive; pi/2 when either is zero.
Real AngleBetween(Point u, Point v);
/// The line with origin P and unit direction towards Q; P = Q gives direction (0, 0).
Line2D LineThrough(Point p, Point q);
/// Signed distance of P from L, positive beyond the line as seen from (0, 0); 0 for a
/// zero direction.
Real DistanceToLine(Line2D l, Point p);
/// |x| < tol, strictly.
bool AbsBelow(Real x, Real tol);

}  // namespace viereck::geometry
