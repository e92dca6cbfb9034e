// viereck: the study of one fixed general quadrilateral ABCD, as one straight run.
#include "platform/console.h"
#include "platform/runtime_error.h"
#include "plot/graphics_start.h"
#include "plot/plotter.h"
#include "study/measures.h"
#include "study/report.h"

namespace {

using namespace viereck;

void ModuleStartUp() {
  platform::InstallFaultTraps();
  plot::PlotOutputInit();
}

void SetUpPicture() {
  plot::StartPlotter();
  plot::StartGraphicsAuto("");
}

}  // namespace

int main() {
  ModuleStartUp();
  plot::SelectPlotChannel(1);
  plot::Plotter().PlotterOn = false;
  SetUpPicture();
  study::SetCorners();
  study::ComputeSides();
  study::ComputeAngles();
  study::ComputeBrahmaguptaArea();
  study::ComputeHeights();
  plot::EndPicture();
  study::WriteReport();
  platform::ConsoleFlush();
  platform::RunExitHooks();
  return 0;
}
