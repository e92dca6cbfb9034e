// Placeholder until the picture's start and end land.
#include "plot/graphics_start.h"

#include "platform/console.h"
#include "platform/graph.h"
#include "plot/plotter.h"

namespace viereck::plot {
namespace {
constinit GraphicsState state = {};
}
const GraphicsState& Graphics() { return state; }
void StartGraphics(int16_t driver, int16_t mode, std::string_view) {
  state.GraphDriver = driver;
  state.GraphMode = mode;
  state.MaxX = 639;
  state.MaxY = 479;
  state.AspectRatio = 1;
}
void StartGraphicsAuto(std::string_view path) { StartGraphics(0, 0, path); }
void WaitForKey() {
  while (platform::KeyAvailable()) platform::ReadKeyChar();
  platform::ReadKeyChar();
}
void EndPicture() {
  StopPlotter();
  WaitForKey();
}
}  // namespace viereck::plot
