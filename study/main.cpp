// viereck: the study of one fixed general quadrilateral ABCD, as one straight run.
#include "platform/console/console.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "plot/frame.h"
#include "plot/graphics_start.h"
#include "plot/plotter.h"
#include "plot/world.h"
#include "study/figure.h"
#include "study/measures.h"
#include "study/report.h"
#include "study/usage.h"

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
// VIERECK_ORIENTATION.
struct RunSettings {
  int16_t PlotChannel;  // 0 COM1, 1 Lpt1, 2 a file name asked for
  bool PlotterOn;
  uint8_t Orientation;  // 0: A4 across (RO90)
  Real UnitCm;          // one world unit on paper
  Real XMin, YMin;      // lower-left corner of the world window
};
constexpr RunSettings kSettings = {
    VIERECK_PLOT_CHANNEL, VIERECK_PLOTTER_ON != 0, VIERECK_ORIENTATION, 1.0L, -14.0L, -8.0L};

// Tick half-length, fine step and coarse step, in world units.
constexpr Real kTickHalfLength = 0.1L, kMinorSpacing = 1.0L, kMajorSpacing = 10.0L;

void ModuleStartUp() {
  platform::GuardStandardDescriptors();
  platform::ReadRunEnvironment();
  platform::InstallFaultTraps();
  platform::StartConsole();
  plot::PlotOutputInit();
}

void SetUpPicture() {
  plot::StartPlotter();
  plot::StartGraphicsAuto("");
  plot::SetWorldWindow(plot::World().UnitCm);
  plot::SetScreenViewport();
  plot::SetPlotterViewport();
  plot::FitMappings();
  plot::DrawFrame();
  plot::DrawAxes();
  plot::DrawTicks(plot::ToReal48(kTickHalfLength), plot::ToReal48(kMinorSpacing), plot::ToReal48(kMajorSpacing));
}

}  // namespace

int main(int argc, char** argv) {
  int answered = study::AnswerOptions(argc, argv, VIERECK_PROGRAM_NAME, {kSettings.PlotterOn, kSettings.PlotChannel});
  if (answered >= 0) return answered;
  ModuleStartUp();
  plot::SelectPlotChannel(kSettings.PlotChannel);
  plot::Plotter().PlotterOn = kSettings.PlotterOn;
  plot::Plotter().Orientation = kSettings.Orientation;
  plot::World().UnitCm = kSettings.UnitCm;
  plot::World().WorldWindow.XMin = kSettings.XMin;
  plot::World().WorldWindow.YMin = kSettings.YMin;
  SetUpPicture();
  study::SetCorners();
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
