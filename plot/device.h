// Device coordinates: screen pixels (y down) or plotter units (0.025 mm, y up).
#pragma once

#include <cstdint>

namespace viereck::plot {

struct DevicePoint {
  int16_t X;
  int16_t Y;
};

// On the screen Bottom is the larger y, on the plotter Top is.
struct DeviceRect {
  int16_t Left;
  int16_t Bottom;
  int16_t Right;
  int16_t Top;
};

}  // namespace viereck::plot
