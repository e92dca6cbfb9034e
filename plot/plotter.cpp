// Placeholder until the plot channel lands: the plotter stays off and writes nothing.
#include "plot/plotter.h"

namespace viereck::plot {
namespace {
constinit PlotterState state = {};
}
PlotterState& Plotter() { return state; }
void PlotAppend(std::string_view) {}
void PlotAppend(char) {}
void PlotAppend(int) {}
void PlotEndGroup() {}
void PlotOutputInit() { state.PlotterOn = false; state.Orientation = 0; }
void SelectPlotChannel(int16_t) {}
void StartPlotter() {}
void PlotterReset() {}
void PlotterSetup() {}
void PlotterMoveTo(DevicePoint) {}
void PlotterDrawTo(DevicePoint, int16_t) {}
void PlotterRectangle(DeviceRect, int16_t) {}
void StopPlotter() {}
}  // namespace viereck::plot
