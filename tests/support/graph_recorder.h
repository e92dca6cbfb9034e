// Graphics for tests: while a GraphRecorder lives, the graphics screen is started on an
// in-memory driver that records every drawing call as a trace line.
#pragma once

#include <cstdint>
#include <string>

namespace viereck::testing_support {

class GraphRecorder {
 public:
  GraphRecorder();
  ~GraphRecorder();
  GraphRecorder(const GraphRecorder&) = delete;
  GraphRecorder& operator=(const GraphRecorder&) = delete;

  // The drawing calls so far, one a line, each ended by '\n' ("MoveTo 0 473\n...").
  std::string Trace() const;
  void ClearTrace();
  // The colour number on the surface at (x, y).
  uint8_t Pixel(int x, int y) const;
};

}  // namespace viereck::testing_support
