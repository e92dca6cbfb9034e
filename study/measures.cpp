/*
 * Measures one quadrilateral held in a single record that the steps read and update in place. The
 * sides and angles come from the corners, and both area methods build on them, so a step run too
 * early works with zeros or with the previous figure's values. The area is found twice, by a
 * formula and by two triangles.
 */
#include "study/measures.h"

#include <cmath>

#include "platform/core/runtime_error.h"
#include "study/measures_internal.h"

namespace viereck::study {
namespace {

using namespace geometry;
using platform::Checked;

constexpr Real TwoPi = 6.28318530717958647692528676655900577L;
constinit Measures quad = {};

// Moves the signed angle from the next to the previous corner into one full turn: -pi/2 becomes 3
// pi/2, a reflex corner when the corners run counterclockwise.
Real InteriorAngle(Point corner, Point next, Point previous) {
  Real angle = AngleBetween(VectorBetween(corner, next), VectorBetween(corner, previous));
  if (!(angle > 0)) angle += TwoPi;
  return angle;
}

}  // namespace

const Measures& Quadrilateral() { return quad; }
Measures& QuadrilateralState() { return quad; }

void SetCorners(const Corners& corners) {
  quad.A = corners.A;
  quad.B = corners.B;
  quad.C = corners.C;
  quad.D = corners.D;
}

void ComputeSides() {
  quad.SideA = VectorLength(VectorBetween(quad.A, quad.B));
  quad.SideB = VectorLength(VectorBetween(quad.B, quad.C));
  quad.SideC = VectorLength(VectorBetween(quad.C, quad.D));
  quad.SideD = VectorLength(VectorBetween(quad.D, quad.A));
  quad.SemiPerimeter = Checked((((quad.SideA + quad.SideB) + quad.SideC) + quad.SideD) / 2.0L);
}

void ComputeAngles() {
  quad.Alpha = InteriorAngle(quad.A, quad.B, quad.D);
  quad.Beta = InteriorAngle(quad.B, quad.C, quad.A);
  quad.Gamma = InteriorAngle(quad.C, quad.D, quad.B);
  quad.Delta = InteriorAngle(quad.D, quad.A, quad.C);
}

void ComputeBrahmaguptaArea() {
  Real s = quad.SemiPerimeter;
  Real p = (s - quad.SideA) * (s - quad.SideB) * (s - quad.SideC) * (s - quad.SideD);
  Real q = quad.SideA * quad.SideB * quad.SideC * quad.SideD;
  // A unit rhombus with Alpha = Gamma = 60 degrees has p = q = 1 and k = 0.25, so r = 0.75 and the
  // area is about 0.866.
  Real half = (quad.Alpha + quad.Gamma) / 2.0L;
  Real k = std::cos(half) * std::cos(half);
  Real r = p - q * k;
  // The radicand is not tested: a negative one is an invalid operation (207), and P or
  // Q*K overflowed reach the root as infinity or NaN, an overflow (205).
  quad.AreaBrahmagupta = platform::SquareRoot(r);
}

void ComputeHeights() {
  quad.HeightOnA = DistanceToLine(LineThrough(quad.A, quad.B), quad.D);
  if (quad.HeightOnA < 0) quad.HeightOnA = -quad.HeightOnA;
  quad.HeightOnDB = DistanceToLine(LineThrough(quad.D, quad.B), quad.C);
  if (quad.HeightOnDB < 0) quad.HeightOnDB = -quad.HeightOnDB;
  quad.AreaABD = Checked(quad.SideA * quad.HeightOnA / 2.0L);
  Real diagonal = VectorLength(VectorBetween(quad.D, quad.B));
  quad.AreaDBC = Checked(diagonal * quad.HeightOnDB / 2.0L);
  // The heights are unsigned, so reflex corners count here, before the sum: (0,0), (10,0), (3,3),
  // (0,10) gives 50 - 20 = 30.
  if (quad.Alpha > Pi) quad.AreaABD = -quad.AreaABD;
  if (quad.Gamma > Pi) quad.AreaDBC = -quad.AreaDBC;
  quad.AreaByTriangles = Checked(quad.AreaABD + quad.AreaDBC);
}

}  // namespace viereck::study
