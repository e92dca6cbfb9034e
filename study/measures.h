// The quadrilateral ABCD and its measures, computed once per run in this order:
// SetCorners, ComputeSides, ComputeAngles, ComputeBrahmaguptaArea, ComputeHeights.
#pragma once

#include "geometry/vector.h"

namespace viereck::study {

using geometry::Point;

struct Measures {
  Point A, B, C, D;  // counterclockwise around the figure
  Real SideA;        // |AB|
  Real SideB;        // |BC|
  Real SideC;        // |CD|
  Real SideD;        // |DA|
  Real SemiPerimeter;
  Real Alpha, Beta, Gamma, Delta;  // interior angles in radians, in (0, 2 pi]
  Real AreaBrahmagupta;
  Real HeightOnA;   // distance of D from the line AB
  Real HeightOnDB;  // distance of C from the line DB
  Real AreaABD;     // negative when the corner A is reflex
  Real AreaDBC;     // negative when the corner C is reflex
  Real AreaByTriangles;
};

struct Corners {
  Point A, B, C, D;
};
// The program's own figure, the one every run studies unless told otherwise.
inline constexpr Corners kFixedCorners = {{-10.8L, -7.5L}, {10.1L, -5.1L}, {6.3L, 2.9L}, {-11.7L, 4.4L}};

// The measures as the operations below have left them.
const Measures& Quadrilateral();

void SetCorners(const Corners& corners = kFixedCorners);
void ComputeSides();
void ComputeAngles();
// A negative radicand stops the system with runtime error 207.
void ComputeBrahmaguptaArea();
void ComputeHeights();

}  // namespace viereck::study
