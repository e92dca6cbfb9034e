// Reading a plot stream back: the bytes of an HP-GL/2 stream, as the plot channel writes
// it inside its PCL 5 reset and entry sequence, become the lines and labels a page
// printer would put on paper, each with the pen, width, line type, character size and
// rotation in force when it was drawn. Plain C++, no device: the page writer
// (page_writer.h) draws them.
//
// What is kept is what the page can show: lines are clipped to the drawing area, labels
// lose the characters that lie wholly outside it, and what lies wholly outside is left
// out, as a printer does. The records are small and shared: a line of connected
// segments in one style is one record and a run of points, a label a record and a
// slice of one text, so that memory follows the page, not the bytes of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viereck::plot {

// The printer's drawing area in plotter units (0.025 mm) under RO 0: its default P1 is
// (0, 0), P2 its far corner. The logical page is 2338 dots of 1/300 inch wide, the page
// length less the top and bottom margins 3207 dots; under RO 90 and 270 x and y swap.
inline constexpr double kAreaWidthUnits = 2338 * 1016.0 / 300;
inline constexpr double kAreaHeightUnits = 3207 * 1016.0 / 300;

// Plotter units, x to the right, y upward, under the rotation of the record's style.
// Every kept point lies in the drawing area, so a float holds it to a few nanometres.
struct StreamPoint {
  float X;
  float Y;
  bool operator==(const StreamPoint&) const = default;
};

// What a line or label is drawn with: the settings in force when it was drawn.
struct StreamStyle {
  int Pen;                          // SP in force; 0 draws nothing
  int Rotation;                     // RO in force: 0, 90, 180 or 270
  float WidthMm;                    // pen width; 0 is the thinnest line the device draws
  float CharWidthCm, CharHeightCm;  // SI, for labels
  uint32_t DashFirst;               // pen down, pen up, ... in mm: DashMm[DashFirst...]
  uint32_t DashCount;               // 0: solid; always even
};

enum class StreamOpKind : uint8_t { Line, Label };

struct StreamOp {
  StreamOpKind Kind;
  uint32_t Style;   // index into StreamReading::Styles
  uint32_t Offset;  // byte offset of the command that drew it (its first part)
  // Line: Points[First] to Points[First + Count - 1], Count >= 2, connected.
  // Label: Texts.substr(First, Count), its bytes up to the terminator or a line break.
  uint32_t First, Count;
  StreamPoint At;   // label: the pen position of its first kept character
  float DashPhase;  // line: plotter units of its pattern used up before its first point
};

struct StreamMessage {
  size_t Offset;
  std::string Text;
};

struct StreamReading {
  std::vector<StreamOp> Ops;
  std::vector<StreamStyle> Styles;
  std::vector<StreamPoint> Points;
  std::vector<float> DashMm;
  std::string Texts;
  int PageRotation = 0;  // RO at the first drawing (at the end, when nothing is drawn)
  bool Failed = false;   // the stream cannot be drawn: Error says why
  StreamMessage Error;
  std::vector<StreamMessage> Warnings;  // the first kMaxWarnings of WarningCount
  size_t WarningCount = 0;
};
inline constexpr size_t kMaxWarnings = 50;

// The stream may be at most 4 GiB; a longer one fails. `passed`, when given, learns now
// and then an offset before which the reader will not look again, so that the caller
// can give those bytes back.
StreamReading ReadPlotStream(std::string_view bytes, const std::function<void(size_t offset)>& passed = {});

// One line of text per record, for messages and tests:
//   line pen 8 width 0.1 solid ro90 0,0 10859,0 10859,3212
//   line pen 2 width 0 dash 0.148148,0.518519,... phase 0.5 ro90 9676,1164 923,4978
//   label pen 15 size 0.09,0.2 ro90 1284,200 " A"
std::string DescribeOp(const StreamReading& reading, const StreamOp& op);
// "byte 12: unknown command ZZ ignored"
std::string DescribeMessage(const StreamMessage& m);

}  // namespace viereck::plot
