// The run's world window and both mappings, for tests of the drawing code: corner
// (-14, -8), one unit 1 cm, square pixels, the A4 plotter area across.
#pragma once

#include "plot/plotter.h"
#include "plot/world.h"
#include "plot/world_internal.h"

namespace viereck::testing_support {

inline void SetUpRunWindow(bool plotter_on, viereck::Real xmin = -14, viereck::Real ymin = -8) {
  using namespace viereck::plot;
  World() = {};
  Plotter().PlotterOn = plotter_on;
  Plotter().PaperMaxX = plotter_on ? 10860 : 0;
  Plotter().PaperMaxY = plotter_on ? 7910 : 0;
  World().UnitCm = 1;
  World().WorldWindow.XMin = xmin;
  World().WorldWindow.YMin = ymin;
  SetWorldWindow(1);
  SetScreenViewport();
  SetPlotterViewport();
  FitScreenMappingFor(1);
  if (plotter_on) FitPlotterMapping();
}

}  // namespace viereck::testing_support
