/*
 * Switches the line pattern on both outputs together: plotter words only when PlotterIsOn, the
 * screen style unconditionally.
 */
#include "plot/line_styles.h"

#include "platform/graphics/graph.h"
#include "plot/plotter.h"

namespace viereck::plot {

void SolidLines() {
  if (PlotterIsOn()) PlotterSolidLines();
  platform::SetLineStyle(platform::SolidLn, 0, 1);
}

void DashedLines() {
  if (PlotterIsOn()) PlotterDashedLines();
  platform::SetLineStyle(platform::DottedLn, 0, 1);
}

}  // namespace viereck::plot
