// Records the plot channel in memory: each write group the system ends is one entry.
#pragma once

#include <string>
#include <vector>

namespace viereck::testing_support {

// While alive: PlotFile bound to a memory channel that records each write group;
// plotter state reset (PlotterOn true, Orientation 0, PaperMaxX/Y 0).
class PlotRecorder {
 public:
  PlotRecorder();
  ~PlotRecorder();
  PlotRecorder(const PlotRecorder&) = delete;
  PlotRecorder& operator=(const PlotRecorder&) = delete;

  std::string Stream() const;               // all bytes so far
  std::vector<std::string> Groups() const;  // one entry per write group
  void Clear();
};

}  // namespace viereck::testing_support
