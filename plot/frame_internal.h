// For tests: the constants of the tick loops.
#pragma once

#include "plot/real48.h"

namespace viereck::plot {

Real48 TickMargin();
Real48 OneThird();

}  // namespace viereck::plot
