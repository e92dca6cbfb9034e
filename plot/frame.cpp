#include "plot/frame.h"

#include "plot/frame_internal.h"
#include "plot/plotter.h"
#include "plot/primitives.h"

namespace viereck::plot {
namespace {

constinit int16_t pen_color = 0;

// Ticks stop this far inside the window edge.
const Real48 kTickMargin = ToReal48(0.001L);
// Minor ticks are a third of the major ones.
const Real48 kOneThird = ToReal48(1.0L / 3.0L);

void ThinPen() {
  if (PlotterIsOn()) PlotterThinPen();
}

void DefaultPen() {
  if (PlotterIsOn()) PlotterDefaultPen();
}

// Through WorldToDevice, so both ends are clamped into the window; nothing is clipped.
void Segment(Point from, Point to) {
  WorldMoveTo(from);
  WorldLineTo(to, pen_color);
}

void TickOnX(Real t, Real h) { Segment({t, -h}, {t, h}); }
void TickOnY(Real t, Real h) { Segment({-h, t}, {h, t}); }

}  // namespace

int16_t PenColor() { return pen_color; }
Real48 TickMargin() { return kTickMargin; }
Real48 OneThird() { return kOneThird; }

void DrawFrame() {
  pen_color = 8;
  ThinPen();
  const WorldWindowRect& w = World().WorldWindow;
  WorldRectangle({w.XMin, w.YMin, w.XMax, w.YMax}, pen_color);
  DefaultPen();
}

void DrawAxes() {
  ThinPen();
  pen_color = 8;
  const WorldWindowRect& w = World().WorldWindow;
  Segment({w.XMin, 0}, {w.XMax, 0});
  Segment({0, w.YMin}, {0, w.YMax});
  DefaultPen();
}

void DrawTicks(Real48 tick_half_length, Real48 minor_spacing, Real48 major_spacing) {
  ThinPen();
  const Real major_half = FromReal48(tick_half_length);
  const Real minor_half = FromReal48(ToReal48(major_half * FromReal48(kOneThird)));
  const Real minor = FromReal48(minor_spacing);
  const Real major = FromReal48(major_spacing);
  const Real margin = FromReal48(kTickMargin);
  const WorldWindowRect& w = World().WorldWindow;
  pen_color = 7;
  for (Real t = 0; t < w.XMax - margin; t = t + major) TickOnX(t, major_half);
  for (Real t = 0; t < w.XMax - margin; t = t + minor) TickOnX(t, minor_half);
  for (Real t = 0; t > w.XMin + margin; t = t - major) TickOnX(t, major_half);
  for (Real t = 0; t > w.XMin + margin; t = t - minor) TickOnX(t, minor_half);
  for (Real t = 0; t < w.YMax - margin; t = t + major) TickOnY(t, major_half);
  for (Real t = 0; t < w.YMax - margin; t = t + minor) TickOnY(t, minor_half);
  for (Real t = 0; t > w.YMin + margin; t = t - major) TickOnY(t, major_half);
  // The lowest minor loop keeps the minor half-length as its distance from the edge.
  for (Real t = 0; t > w.YMin + minor_half; t = t - minor) TickOnY(t, minor_half);
  DefaultPen();
  pen_color = 15;
}

}  // namespace viereck::plot
