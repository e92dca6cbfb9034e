// What the page writer draws with: strokes and labels in the units of a transform onto
// the page. Three kinds of page take the same calls: the PDF and the SVG written here
// as text (vector_page.cpp), and the PNG's pixels through cairo where cairo is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "viereck-plot/stream_reader.h"

namespace viereck::plot {

// Where the page's bytes go as they are made. False when a write failed: the page is
// then not complete.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual bool Write(std::string_view bytes) = 0;
};

// x' = XX x + XY y + X0, y' = YX x + YY y + Y0: user units to page units, y downward.
struct Affine {
  double XX, YX, XY, YY, X0, Y0;
};

struct PenColor {
  uint8_t R, G, B;
};

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  // Called once, first: white paper.
  virtual void Begin() = 0;
  // Nothing drawn from here on shows outside the rectangle (page units, y downward).
  virtual void Clip(double x, double y, double width, double height) = 0;
  // The user units of the calls that follow; a stroke's width and dashes are in them.
  virtual void SetTransform(const Affine& m) = 0;
  // Dashes: pen down, pen up, ... (even count, at most 24); a round cap draws dots.
  virtual void SetPen(PenColor color, double width, const double* dashes, uint32_t dash_count, bool round_caps) = 0;
  // One connected line, mitred at its corners, its pattern begun `dash_phase` units in.
  virtual void Stroke(const StreamPoint* points, uint32_t count, double dash_phase) = 0;
  // Latin-1 text, its baseline along +x of the user units from (x, y), glyphs upright
  // along +y: capital height and character advance in user units.
  virtual void Label(double x, double y, double advance, double cap_height, PenColor color,
                     std::string_view latin1) = 0;
  // The page complete, written to its output. False, with the reason, when it failed.
  virtual bool Finish(std::string& error) = 0;
};

// Numbers in the page's text: fixed point, at most `decimals` places, trailing zeros
// dropped, the same bytes on every platform whatever the locale.
void AppendNumber(std::string& out, double v, int decimals);

}  // namespace viereck::plot
