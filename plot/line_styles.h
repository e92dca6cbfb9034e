// Solid and broken lines, on the screen and on the plotter.
#pragma once

namespace viereck::plot {

void SolidLines();   // plotter: WU0 PW0.15 UL LT; screen: solid
void DashedLines();  // plotter: WU0 PW0 UL8,2,7,2,7,2,7 LT8,2.0,1; screen: dotted

}  // namespace viereck::plot
