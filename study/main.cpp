// viereck: the study of one fixed general quadrilateral ABCD, as one straight run.
#include "platform/console.h"
#include "platform/runtime_error.h"
#include "study/measures.h"
#include "study/report.h"

namespace {

using namespace viereck;

void ModuleStartUp() { platform::InstallFaultTraps(); }

}  // namespace

int main() {
  ModuleStartUp();
  study::SetCorners();
  study::ComputeSides();
  study::ComputeAngles();
  study::ComputeBrahmaguptaArea();
  study::ComputeHeights();
  study::WriteReport();
  platform::ConsoleFlush();
  platform::RunExitHooks();
  return 0;
}
