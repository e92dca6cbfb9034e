// For tests: the screen fit for a given pixel shape.
#pragma once

#include "platform/core/real.h"

namespace viereck::plot {

void FitScreenMappingFor(Real aspect_ratio);

// Shown every value Trunc cuts, before it is cut; nullptr for none.
using TruncWatcher = void (*)(Real value);
void WatchTrunc(TruncWatcher watcher);

}  // namespace viereck::plot
