// For tests: the screen fit for a given pixel shape.
#pragma once

#include "platform/core/real.h"

namespace viereck::plot {

void FitScreenMappingFor(Real aspect_ratio);

}  // namespace viereck::plot
