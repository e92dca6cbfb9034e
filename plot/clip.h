// Line clipping by region codes: a point on the border counts as inside.
#pragma once

#include <cstdint>

#include "plot/world.h"

namespace viereck::plot {

// 8 above YMax, 4 below YMin, 2 right of XMax, 1 left of XMin; 0 inside.
uint8_t OutCode(Real x, Real y, WorldRect window);

// Cuts P1-P2 to the window in place, P1 treated first, every intersection taken on the
// line through the end points as given; `visible` tells whether any part lies inside.
void ClipLine(Point& p1, Point& p2, WorldRect window, bool& visible);

}  // namespace viereck::plot
