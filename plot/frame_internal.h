// For tests: the frame module's state.
#pragma once

#include <cstdint>

#include "plot/real48.h"

namespace viereck::plot {

int16_t& PenColorState();
Real48 TickMargin();
Real48 OneThird();

}  // namespace viereck::plot
