/*
 * Draws points, lines, rectangles and text given in world coordinates on the screen and, when
 * PlotterIsOn, on the plotter too. Map turns each world point into both device points at once, so
 * the two pictures come from the same input. WorldLineTo starts where the preceding move or line
 * ended, so a WorldMoveTo has to come first.
 */
#include "plot/primitives.h"

#include "platform/graphics/graph.h"
#include "plot/clip.h"
#include "plot/plotter.h"

namespace viereck::plot {
namespace {

constinit bool line_visible = false;

struct Mapped {
  DevicePoint Screen;
  DevicePoint Plotter;
};

Mapped Map(Point p) {
  Mapped m{};
  WorldToDevice(p, m.Screen, m.Plotter);
  return m;
}

}  // namespace

bool LineVisible() { return line_visible; }

void ScreenMoveTo(DevicePoint p) { platform::MoveTo(p.X, p.Y); }

void ScreenLineTo(DevicePoint p, int16_t color) {
  platform::SetColor(color);
  platform::LineTo(p.X, p.Y);
}

void ScreenRectangle(DeviceRect r, int16_t color) {
  ScreenMoveTo({r.Left, r.Bottom});
  ScreenLineTo({r.Right, r.Bottom}, color);
  ScreenLineTo({r.Right, r.Top}, color);
  ScreenLineTo({r.Left, r.Top}, color);
  ScreenLineTo({r.Left, r.Bottom}, color);
}

void WorldMoveTo(Point p) {
  Mapped m = Map(p);
  ScreenMoveTo(m.Screen);
  if (PlotterIsOn()) PlotterMoveTo(m.Plotter);
}

void WorldLineTo(Point p, int16_t color) {
  Mapped m = Map(p);
  ScreenLineTo(m.Screen, color);
  if (PlotterIsOn()) PlotterDrawTo(m.Plotter, color);
}

// P1 and P2 are copies, so clipping leaves the caller's points alone. A line wholly outside draws
// nothing but still updates line_visible.
void WorldLine(Point p1, Point p2, int16_t color) {
  ClipLine(p1, p2, World().ClipWindow, line_visible);
  Mapped a = Map(p1);
  Mapped b = Map(p2);
  if (!line_visible) return;
  platform::SetColor(color);
  platform::Line(a.Screen.X, a.Screen.Y, b.Screen.X, b.Screen.Y);
  if (PlotterIsOn()) {
    PlotterMoveTo(a.Plotter);
    PlotterDrawTo(b.Plotter, color);
  }
}

void WorldRectangle(WorldRect r, int16_t color) {
  Mapped low = Map({r.XMin, r.YMin});
  Mapped high = Map({r.XMax, r.YMax});
  ScreenRectangle({low.Screen.X, low.Screen.Y, high.Screen.X, high.Screen.Y}, color);
  if (PlotterIsOn()) PlotterRectangle({low.Plotter.X, low.Plotter.Y, high.Plotter.X, high.Plotter.Y}, color);
}

// The screen text takes its position as arguments, while the plotter label starts at the pen,
// hence the move before it.
void WorldLabel(Point p, std::string_view text) {
  Mapped m = Map(p);
  ScreenMoveTo(m.Screen);
  platform::OutTextXY(m.Screen.X, m.Screen.Y, text);
  if (PlotterIsOn()) {
    PlotterMoveTo(m.Plotter);
    PlotterLabel(text);
  }
}

}  // namespace viereck::plot
