// For tests: the graphics layer back at its start, a driver of the test's own, and the
// surface as it stands.
#pragma once

#include <cstdint>

#include "graph_driver.h"
#include "surface.h"

namespace viereck::platform {

// Text mode, no driver, a black surface, nothing chosen.
void ResetGraph();
// The next InitGraph opens `driver` (null: the usual choice) without asking the
// environment.
void UseGraphDriver(const GraphDriver* driver);
const Surface& Screen();

}  // namespace viereck::platform
