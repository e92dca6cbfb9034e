// Drawing in world coordinates: each operation maps its points, draws on the screen and
// then, when PlotterOn, on the plotter. Only WorldLine clips; the others rely on the
// clamping into the world window.
#pragma once

#include <string_view>

#include "plot/world.h"

namespace viereck::plot {

// Screen only, device coordinates.
void ScreenMoveTo(DevicePoint p);
void ScreenLineTo(DevicePoint p, int16_t color);
void ScreenRectangle(DeviceRect r, int16_t color);

void WorldMoveTo(Point p);
void WorldLineTo(Point p, int16_t color);
void WorldLine(Point p1, Point p2, int16_t color);
void WorldRectangle(WorldRect r, int16_t color);
// Text at P in the current colour; on the plotter as a label.
void WorldLabel(Point p, std::string_view text);

// Whether the last WorldLine had a visible part.
bool LineVisible();

}  // namespace viereck::plot
