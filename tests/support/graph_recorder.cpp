/*
 * Installs a graphics driver whose Note hook appends each line to one static trace, which the
 * recorder's methods then read or clear. Since trace and screen are shared, a second recorder
 * would wipe the first one's lines.
 */
#include "support/graph_recorder.h"

#include "platform/graphics/graph.h"
#include "platform/graphics/graph_driver.h"
#include "platform/graphics/graph_testing.h"

namespace viereck::testing_support {
namespace {

std::string& Recorded() {
  static std::string trace;
  return trace;
}

bool Open(std::string_view, platform::DriverFailure&) { return true; }
void Note(std::string_view line) { Recorded().append(line).append("\n"); }
void Close(const platform::Surface&) {}

constexpr platform::GraphDriver kRecorder = {.Name = "recorder", .Open = Open, .Note = Note, .Close = Close};

}  // namespace

GraphRecorder::GraphRecorder() {
  platform::ResetGraph();
  // Cleared before InitGraph, so lines noted during start-up stay in the trace.
  Recorded().clear();
  platform::UseGraphDriver(&kRecorder);
  int16_t driver = 0, mode = 0;
  platform::DetectGraph(driver, mode);
  platform::InitGraph(driver, mode, "");
}

GraphRecorder::~GraphRecorder() { platform::ResetGraph(); }

std::string GraphRecorder::Trace() const { return Recorded(); }
void GraphRecorder::ClearTrace() { Recorded().clear(); }

uint8_t GraphRecorder::Pixel(int x, int y) const {
  // Outside the screen the answer is 0, the same as for a pixel of colour 0.
  if (x < 0 || x >= platform::kScreenWidth || y < 0 || y >= platform::kScreenHeight) return 0;
  return platform::Screen().Pixels[y][x];
}

}  // namespace viereck::testing_support
