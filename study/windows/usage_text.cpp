// The usage's lines for Windows: the window through the system itself, README.txt in
// the program's folder in place of manual pages.
#include "study/usage_text.h"

namespace viereck::study {

const char kUsageWindow[] = "  window        a window on the desktop\n";

const char kUsageExitCodes[] = "Exit codes (README.txt beside the program explains them):\n";

const char kUsagePlottingBuild[] =
    "\nviereck-plotfile.exe plots into a file (HP-GL/2) whose name it asks for;\n"
    "README.txt beside the program says how to start, save and print.\n\n";

}  // namespace viereck::study
