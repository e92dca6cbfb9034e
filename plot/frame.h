// The fixed background of the picture: the frame of the world window, both axes
// through the origin and their tick marks, each bracketed on the plotter by PW0.1 / PW.
#pragma once

#include <cstdint>

#include "plot/real48.h"

namespace viereck::plot {

// The colour and pen of frame, axes (8) and ticks (7); 15 after DrawTicks, 0 before.
int16_t PenColor();

void DrawFrame();
void DrawAxes();
// Long ticks of half-length `tick_half_length` every `major_spacing`, short ones of a
// third of it every `minor_spacing`, along both axes out from the origin.
void DrawTicks(Real48 tick_half_length, Real48 minor_spacing, Real48 major_spacing);

}  // namespace viereck::plot
