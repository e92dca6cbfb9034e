// The usage's lines for POSIX systems: the window through SDL2, the manual pages.
#include "study/usage_text.h"

namespace viereck::study {

const char kUsageWindow[] = "  window        a window on the desktop (SDL2)\n";

const char kUsageExitCodes[] = "Exit codes (viereck(1) explains them):\n";

const char kUsagePlottingBuild[] =
    "\nviereck-plotfile plots into a file and viereck-plot(1) puts the file on an A4\n"
    "page; a build of viereck that plots is explained under BUILD OPTIONS in\n"
    "viereck(1). The manual pages: viereck(1), viereck-plotfile(1), viereck-plot(1).\n\n";

}  // namespace viereck::study
