// The world window and its two mappings: world units to screen pixels and to plotter
// units. The window is sized from UnitCm and placed by its lower-left corner.
#pragma once

#include "geometry/vector.h"
#include "plot/device.h"

namespace viereck::plot {

using geometry::Point;

struct WorldRect {
  Real XMin, YMin, XMax, YMax;
};

struct WorldWindowRect {
  Real XMin;    // set by the caller before SetWorldWindow
  Real YMin;    // set by the caller before SetWorldWindow
  Real XMax;    // XMin + Width once computed
  Real YMax;    // YMin + Height once computed
  Real Width;   // world units
  Real Height;  // world units
};

// Device units per world unit, and the device position of the world origin (whole).
struct DeviceMapping {
  Real OffsetX, OffsetY, ScaleX, ScaleY;
};

struct WorldState {
  Real UnitCm;  // centimetres of paper one world unit measures
  WorldWindowRect WorldWindow;
  WorldRect ClipWindow;
  DeviceRect ScreenView, ScreenUsed;
  DeviceMapping ScreenMap;
  DeviceRect PlotterView, PlotterUsed;
  DeviceMapping PlotterMap;
};
WorldState& World();

// Truncation toward zero to 32 bits; a value beyond that range is an invalid operation.
int32_t Trunc(Real x);

// The window's extent in world units for a scale: the plotter's A4 area, 27.05 by 19.7
// cm, at unit_cm centimetres per unit.
Real WorldWidthFor(Real unit_cm);
Real WorldHeightFor(Real unit_cm);

void SetWorldWindow(Real unit_cm);
void SetScreenViewport();   // (0, 479, 639, 0), whatever the screen's size
void SetPlotterViewport();  // (0, 0, PaperMaxX, PaperMaxY)
void FitScreenMapping();
void FitPlotterMapping();
void FitMappings();  // the plotter's only when PlotterOn

// Clamps a copy of P into the world window and maps it; the plotter point is written
// only when PlotterOn.
void WorldToDevice(Point p, DevicePoint& screen_point, DevicePoint& plotter_point);

}  // namespace viereck::plot
