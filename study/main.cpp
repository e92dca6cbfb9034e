// viereck: the study of one general quadrilateral ABCD, the program's own or the one
// given with --corners, as one straight run.
#include "platform/console/console.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "plot/frame.h"
#include "plot/graphics_start.h"
#include "plot/plotter.h"
#include "plot/world.h"
#include "study/corners.h"
#include "study/figure.h"
#include "study/measures.h"
#include "study/report.h"
#include "study/usage.h"
#include "study/window_fit.h"

#ifndef VIERECK_PLOTTER_ON
#define VIERECK_PLOTTER_ON 0
#endif
#ifndef VIERECK_PLOT_CHANNEL
#define VIERECK_PLOT_CHANNEL 1
#endif
#ifndef VIERECK_ORIENTATION
#define VIERECK_ORIENTATION 0
#endif
#ifndef VIERECK_PROGRAM_NAME
#define VIERECK_PROGRAM_NAME "viereck"
#endif

namespace {

using namespace viereck;

// The settings of a run. The classroom program plots nothing; a plotting build sets
// them through the CMake options VIERECK_PLOTTER_ON, VIERECK_PLOT_CHANNEL and
// VIERECK_ORIENTATION. The scale and the window's corner follow the corners
// (study/window_fit.h): for the program's own figure one unit is 1 cm from (-14, -8).
struct RunSettings {
  int16_t PlotChannel;  // 0 COM1, 1 Lpt1, 2 a file name asked for
  bool PlotterOn;
  uint8_t Orientation;  // 0: A4 across (RO90)
};
constexpr RunSettings kSettings = {VIERECK_PLOT_CHANNEL, VIERECK_PLOTTER_ON != 0, VIERECK_ORIENTATION};

// Tick half-length, fine step and coarse step, in fine steps (one fine step is 1 cm).
constexpr Real kTickHalfLength = 0.1L, kMinorSpacing = 1.0L, kMajorSpacing = 10.0L;

void ModuleStartUp() {
  platform::GuardStandardDescriptors();
  platform::ReadRunEnvironment();
  platform::InstallFaultTraps();
  platform::StartConsole();
  plot::PlotOutputInit();
}

void SetUpPicture(Real tick_step) {
  plot::StartPlotter();
  plot::StartGraphicsAuto("");
  plot::SetWorldWindow(plot::World().UnitCm);
  plot::SetScreenViewport();
  plot::SetPlotterViewport();
  plot::FitMappings();
  plot::DrawFrame();
  plot::DrawAxes();
  plot::DrawTicks(plot::ToReal48(kTickHalfLength * tick_step), plot::ToReal48(kMinorSpacing * tick_step),
                  plot::ToReal48(kMajorSpacing * tick_step));
}

}  // namespace

int main(int argc, char** argv) {
  int answered = study::AnswerOptions(argc, argv, VIERECK_PROGRAM_NAME, {kSettings.PlotterOn, kSettings.PlotChannel});
  if (answered >= 0) return answered;
  // Refused corners end the run here, before the plot channel or the picture is opened.
  study::Corners corners = study::kFixedCorners;
  int refused = study::TakeCornersOption(argc, argv, VIERECK_PROGRAM_NAME, corners);
  if (refused >= 0) return refused;
  const study::WindowChoice window = study::FitWindow(corners);
  ModuleStartUp();
  plot::SelectPlotChannel(kSettings.PlotChannel);
  plot::Plotter().PlotterOn = kSettings.PlotterOn;
  plot::Plotter().Orientation = kSettings.Orientation;
  plot::World().UnitCm = window.UnitCm;
  plot::World().WorldWindow.XMin = window.XMin;
  plot::World().WorldWindow.YMin = window.YMin;
  SetUpPicture(window.TickStep);
  study::SetCorners(corners);
  study::ComputeSides();
  study::ComputeAngles();
  study::ComputeBrahmaguptaArea();
  study::ComputeHeights();
  study::DrawQuadrilateral();
  study::ShowCaption();
  plot::EndPicture();
  study::WriteReport();
  platform::ConsoleFlush();
  platform::RunExitHooks();
  return 0;
}
