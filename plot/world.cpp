#include "plot/world.h"

#include "platform/core/runtime_error.h"
#include "plot/graphics_start.h"
#include "plot/plotter.h"
#include "plot/world_internal.h"

namespace viereck::plot {
namespace {

constinit WorldState world = {};
constinit TruncWatcher trunc_watcher = nullptr;

// The A4 drawing area of the plotter, y over x.
constexpr Real PaperRatio = 7910.0L / 10860.0L;
// Half the height of the window on paper, in centimetres.
constexpr Real HalfHeightCm = 9.85L;

// Device coordinates keep the low 16 bits of a 32-bit result.
int16_t Low16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

WorldState& World() { return world; }

void WatchTrunc(TruncWatcher watcher) { trunc_watcher = watcher; }

int32_t Trunc(Real x) {
  if (trunc_watcher != nullptr) trunc_watcher(x);
  if (!(x > -2147483649.0L && x < 2147483648.0L)) platform::RunError(207, "Trunc");
  return static_cast<int32_t>(x);
}

Real WorldWidthFor(Real unit_cm) {
  Real half_width = platform::Divide(HalfHeightCm, unit_cm * PaperRatio);
  return platform::Checked(half_width * 2.0L);
}

Real WorldHeightFor(Real unit_cm) {
  Real half_height = platform::Divide(HalfHeightCm, unit_cm);
  return platform::Checked(half_height * 2.0L);
}

void SetWorldWindow(Real unit_cm) {
  WorldWindowRect& w = world.WorldWindow;
  w.Width = WorldWidthFor(unit_cm);
  w.Height = WorldHeightFor(unit_cm);
  w.XMax = platform::Checked(w.Width + w.XMin);
  w.YMax = platform::Checked(w.Height + w.YMin);
  world.ClipWindow = {w.XMin, w.YMin, w.XMax, w.YMax};
}

void SetScreenViewport() { world.ScreenView = {0, 479, 639, 0}; }

void SetPlotterViewport() { world.PlotterView = {0, 0, Plotter().PaperMaxX, Plotter().PaperMaxY}; }

namespace {

// Fits the world window into a device view, centred along the axis with room to spare.
// `aspect` is a pixel's width over its height; `up` is +1 where device y grows upward
// (the plotter) and -1 where it grows downward (the screen).
void FitMapping(const DeviceRect& view, Real aspect, int32_t up, DeviceMapping& map, DeviceRect& used) {
  WorldWindowRect& win = world.WorldWindow;
  using platform::Checked;
  using platform::Divide;
  win.XMax = Checked(win.XMin + win.Width);
  win.YMax = Checked(win.YMin + win.Height);
  Real w = static_cast<int32_t>(view.Right) - view.Left;
  Real h = (static_cast<int32_t>(view.Top) - view.Bottom) * up;
  if (Checked(Divide(w, h) * aspect) >= Divide(win.Width, win.Height)) {
    map.ScaleY = Divide(h, win.Height);
    map.ScaleX = Divide(map.ScaleY, aspect);
    int32_t m = Trunc(Checked(w - map.ScaleX * win.Width) / 2.0L);
    used = {Low16(view.Left + m), view.Bottom, Low16(view.Right - m), view.Top};
  } else {
    map.ScaleX = Divide(w, win.Width);
    map.ScaleY = Checked(map.ScaleX * aspect);
    int32_t m = Trunc(Checked(h - map.ScaleY * win.Height) / 2.0L);
    used = {view.Left, Low16(view.Bottom + up * m), view.Right, Low16(view.Top - up * m)};
  }
  map.OffsetX = used.Left + Trunc(Checked(-win.XMin * map.ScaleX));
  map.OffsetY = used.Bottom + up * Trunc(Checked(-win.YMin * map.ScaleY));
}

}  // namespace

void FitScreenMapping() { FitScreenMappingFor(Graphics().AspectRatio); }

void FitScreenMappingFor(Real aspect) { FitMapping(world.ScreenView, aspect, -1, world.ScreenMap, world.ScreenUsed); }

// Plotter units are square.
void FitPlotterMapping() { FitMapping(world.PlotterView, 1.0L, +1, world.PlotterMap, world.PlotterUsed); }

void FitMappings() {
  FitScreenMapping();
  if (PlotterIsOn()) FitPlotterMapping();
}

void WorldToDevice(Point p, DevicePoint& screen_point, DevicePoint& plotter_point) {
  const WorldWindowRect& win = world.WorldWindow;
  Real x = p.X;
  Real y = p.Y;
  if (win.XMin > x) x = win.XMin;
  if (win.XMax < x) x = win.XMax;
  if (win.YMin > y) y = win.YMin;
  if (win.YMax < y) y = win.YMax;
  const DeviceMapping& s = world.ScreenMap;
  // The added half rounds to the nearest pixel; the plotter truncates.
  using platform::Checked;
  screen_point.X = Low16(Trunc(Checked(s.ScaleX * x) + s.OffsetX + 0.5L));
  screen_point.Y = Low16(Trunc(s.OffsetY - Checked(s.ScaleY * y) + 0.5L));
  if (PlotterIsOn()) {
    const DeviceMapping& q = world.PlotterMap;
    plotter_point.X = Low16(Trunc(Checked(q.ScaleX * x) + q.OffsetX));
    plotter_point.Y = Low16(Trunc(Checked(q.ScaleY * y) + q.OffsetY));
  }
}

}  // namespace viereck::plot
