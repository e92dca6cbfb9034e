#include "plot/graphics_start.h"

#include <cstring>

#include "platform/console/console.h"
#include "platform/core/runtime_error.h"
#include "platform/graphics/graph.h"
#include "plot/plotter.h"

namespace viereck::plot {
namespace {

constinit GraphicsState state = {};

}  // namespace

const GraphicsState& Graphics() { return state; }

void StartGraphics(int16_t driver, int16_t mode, std::string_view path) {
  state.GraphDriver = driver;
  state.GraphMode = mode;
  std::size_t n = path.size() < sizeof state.DriverPath - 1 ? path.size() : sizeof state.DriverPath - 1;
  std::memcpy(state.DriverPath, path.data(), n);
  state.DriverPath[n] = '\0';
  platform::DetectGraph(state.GraphDriver, state.GraphMode);
  platform::InitGraph(state.GraphDriver, state.GraphMode, std::string_view(state.DriverPath, n));
  state.MaxX = platform::GetMaxX();
  state.MaxY = platform::GetMaxY();
  uint16_t x = 0, y = 0;
  platform::GetAspectRatio(x, y);
  state.AspectRatio = platform::Divide(static_cast<Real>(x), static_cast<Real>(y));
  platform::ClearDevice();
}

void StartGraphicsAuto(std::string_view path) { StartGraphics(0, 0, path); }

void WaitForKey() {
  // Only what was typed before the picture was complete: input that never ends must not
  // keep the picture from ending.
  platform::DiscardTypedAhead();
  // ReadKeyChar waits for the key itself, and returns at once when no key can come.
  platform::ReadKeyChar();
}

void EndPicture() {
  StopPlotter();
  platform::SetColor(platform::DarkGray);
  const int16_t r = static_cast<int16_t>(state.MaxX - 10), l = static_cast<int16_t>(state.MaxX - 30);
  const int16_t b = static_cast<int16_t>(state.MaxY - 10), t = static_cast<int16_t>(state.MaxY - 30);
  platform::Line(r, b, r, t);
  platform::Line(r, t, l, t);
  platform::Line(l, t, l, b);
  platform::Line(l, b, r, b);
  platform::Line(r, b, l, t);
  platform::Line(l, b, r, t);
  WaitForKey();
  platform::CloseGraph();
}

}  // namespace viereck::plot
