#include "plot/line_styles.h"

#include "platform/graph.h"
#include "plot/plotter.h"

namespace viereck::plot {

void SolidLines() {
  if (Plotter().PlotterOn) {
    PlotGroup("WU0");
    PlotGroup("PW0.15");
    PlotGroup("UL");
    PlotGroup("LT");
  }
  platform::SetLineStyle(platform::SolidLn, 0, 1);
}

// Three short dashes of 2/27 of the 2 mm pattern, each followed by a gap of 7/27.
void DashedLines() {
  if (Plotter().PlotterOn) {
    PlotGroup("WU0");
    PlotGroup("PW0");
    PlotGroup("UL8,2,7,2,7,2,7");
    PlotGroup("LT8,2.0,1");
  }
  platform::SetLineStyle(platform::DottedLn, 0, 1);
}

}  // namespace viereck::plot
