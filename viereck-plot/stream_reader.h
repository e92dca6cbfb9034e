// Reading a plot stream back: the bytes of an HP-GL/2 stream, as the plot channel writes
// it inside its PCL 5 reset and entry sequence, become the list of lines and labels a
// page printer would put on paper, each with the pen, width, line type, character size
// and rotation in force when it was drawn. Plain C++, no device: the page writer
// (page_writer.h) draws the list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/real.h"

namespace viereck::plot {

// Plotter units: 0.025 mm, x to the right, y upward, before the rotation of RO.
struct StreamPoint {
  Real X;
  Real Y;
  bool operator==(const StreamPoint&) const = default;
};

enum class StreamOpKind { Line, Label };

struct StreamOp {
  StreamOpKind Kind;
  size_t Offset;                   // byte offset of the command that drew it
  int Rotation;                    // RO in force: 0, 90, 180 or 270
  int Pen;                         // SP in force
  StreamPoint From, To;            // a line from From to To; a label's pen position is From
  Real WidthMm;                    // pen width; 0 is the thinnest line the device draws
  std::vector<Real> DashMm;        // pen down, pen up, ... in mm along the line; empty: solid
  std::string Text;                // label: its bytes, up to the terminator or a line break
  Real CharWidthCm, CharHeightCm;  // label: SI
};

struct StreamMessage {
  size_t Offset;
  std::string Text;
};

struct StreamReading {
  std::vector<StreamOp> Ops;
  int PageRotation = 0;  // RO at the first drawing (at the end, when nothing is drawn)
  bool Failed = false;   // the stream cannot be drawn: Error says why
  StreamMessage Error;
  std::vector<StreamMessage> Warnings;  // the first kMaxWarnings of WarningCount
  size_t WarningCount = 0;
};
inline constexpr size_t kMaxWarnings = 50;

StreamReading ReadPlotStream(std::string_view bytes);

// One line of text per operation, for messages and tests:
//   line pen 8 width 0.1 solid ro90 0,0 10859,0
//   line pen 2 width 0 dash 0.148148,0.518519,... ro90 9676,1164 923,4978
//   label pen 15 size 0.09,0.2 ro90 1284,200 " A"
std::string DescribeOp(const StreamOp& op);
// "byte 12: unknown command ZZ ignored"
std::string DescribeMessage(const StreamMessage& m);

}  // namespace viereck::plot
