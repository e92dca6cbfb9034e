/*
 * Checks the way from a world window to whole device coordinates: a scale and a corner give the
 * window, fitting it to a device gives scales, offsets and the centred band used, and points are
 * mapped through these. The state lies in World() and Plotter(), which the fixture sets anew
 * before each of its tests; a test has to fit before it maps points.
 */
#include "plot/world.h"

#include <gtest/gtest.h>

#include "plot/plotter.h"
#include "plot/world_internal.h"

namespace viereck::plot {
namespace {

// The run's window: corner (-14, -8), one unit 1 cm, square pixels, the A4 plotter area.
class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    World() = {};
    Plotter() = {};
    Plotter().PlotterOn = true;
    Plotter().PaperMaxX = 10860;
    Plotter().PaperMaxY = 7910;
    World().WorldWindow.XMin = -14;
    World().WorldWindow.YMin = -8;
    // The corner has to be set by now, as the far edges are counted from it: XMax = -14 + 27.047 =
    // 13.047.
    SetWorldWindow(1);
  }
  void TearDown() override { Plotter() = {}; }

  void Fit(Real aspect) {
    SetScreenViewport();
    SetPlotterViewport();
    FitScreenMappingFor(aspect);
    if (Plotter().PlotterOn) FitPlotterMapping();
  }
};

void ExpectRect(DeviceRect r, int left, int bottom, int right, int top) {
  EXPECT_EQ(r.Left, left);
  EXPECT_EQ(r.Bottom, bottom);
  EXPECT_EQ(r.Right, right);
  EXPECT_EQ(r.Top, top);
}

TEST_F(WorldTest, WindowFromScaleAndCorner) {
  const WorldWindowRect& w = World().WorldWindow;
  EXPECT_NEAR(w.Width, 27.0470290771L, 1e-10L);
  EXPECT_NEAR(w.Height, 19.7L, 1e-15L);
  EXPECT_NEAR(w.XMax, 13.0470290771L, 1e-10L);
  EXPECT_NEAR(w.YMax, 11.7L, 1e-15L);
  EXPECT_EQ(World().ClipWindow.XMax, w.XMax);
  EXPECT_EQ(World().ClipWindow.YMin, -8);
}

TEST_F(WorldTest, ScreenTakesTheWidthBranch) {
  Fit(1);
  const DeviceMapping& m = World().ScreenMap;
  EXPECT_NEAR(m.ScaleX, 23.6255153266L, 1e-9L);
  EXPECT_EQ(m.ScaleY, m.ScaleX);
  // At 23.6255 pixels a unit, 19.7 units are 465.4 high; half of what 479 leaves, 6.79, is cut to
  // 6 at both ends.
  ExpectRect(World().ScreenUsed, 0, 473, 639, 6);
  EXPECT_EQ(m.OffsetX, 330);
  EXPECT_EQ(m.OffsetY, 284);
}

TEST_F(WorldTest, PlotterTakesTheHeightBranch) {
  Fit(1);
  const DeviceMapping& m = World().PlotterMap;
  EXPECT_NEAR(m.ScaleX, 401.522842640L, 1e-8L);
  EXPECT_EQ(m.ScaleY, m.ScaleX);
  ExpectRect(World().PlotterUsed, 0, 0, 10860, 7910);
  EXPECT_EQ(m.OffsetX, 5621);
  EXPECT_EQ(m.OffsetY, 3212);
}

// Screen values are rounded, plotter values cut: x = 6.3 is 478.84 on the screen, giving 479, and
// 8150.59 on the plotter, giving 8150. The last point lies outside the window and lands where its
// corner (-14, 11.7) does.
TEST_F(WorldTest, WorldToDeviceOfTheListedPoints) {
  Fit(1);
  struct Case {
    Point p;
    int sx, sy, px, py;
  } cases[] = {
      {{0, 0}, 330, 284, 5621, 3212},
      {{-14, -8}, 0, 473, 0, 0},
      {{World().WorldWindow.XMax, World().WorldWindow.YMax}, 638, 8, 10859, 7909},
      {{-10.8L, -7.5L}, 75, 461, 1284, 200},
      {{6.3L, 2.9L}, 479, 215, 8150, 4376},
      {{10.1L, -5.1L}, 569, 404, 9676, 1164},
      {{-11.7L, 4.4L}, 54, 180, 923, 4978},
      {{-100, 100}, 0, 8, 0, 7909},
  };
  for (const Case& c : cases) {
    DevicePoint s{}, q{};
    WorldToDevice(c.p, s, q);
    EXPECT_EQ(s.X, c.sx) << c.p.X << ", " << c.p.Y;
    EXPECT_EQ(s.Y, c.sy) << c.p.X << ", " << c.p.Y;
    EXPECT_EQ(q.X, c.px) << c.p.X << ", " << c.p.Y;
    EXPECT_EQ(q.Y, c.py) << c.p.X << ", " << c.p.Y;
  }
}

TEST_F(WorldTest, PlotterOffLeavesThePlotterSideUntouched) {
  Plotter().PlotterOn = false;
  World().PlotterMap = {1, 2, 3, 4};
  Fit(1);
  EXPECT_EQ(World().PlotterMap.OffsetX, 1);
  EXPECT_EQ(World().PlotterMap.ScaleY, 4);
  DevicePoint s{}, q{-7, -9};
  WorldToDevice({0, 0}, s, q);
  EXPECT_EQ(s.X, 330);
  EXPECT_EQ(q.X, -7);
  EXPECT_EQ(q.Y, -9);
}

TEST_F(WorldTest, PortraitPlotterAreaIsCentredVertically) {
  Plotter().PaperMaxX = 7910;
  Plotter().PaperMaxY = 10860;
  SetPlotterViewport();
  FitPlotterMapping();
  const DeviceMapping& m = World().PlotterMap;
  EXPECT_NEAR(m.ScaleX, 292.453562180L, 1e-8L);
  ExpectRect(World().PlotterUsed, 0, 2549, 7910, 8311);
  EXPECT_EQ(m.OffsetX, 4094);
  // The band's lower edge plus 8 units of 292.45, 2339.6 cut to 2339.
  EXPECT_EQ(m.OffsetY, 2549 + 2339);
}

TEST_F(WorldTest, NarrowPixelsNarrowTheUsedBand) {
  Fit(0.5L);
  ExpectRect(World().ScreenUsed, 0, 356, 639, 123);
  EXPECT_EQ(World().ScreenMap.OffsetY, 262);
}

// ScaleY is twice ScaleX here: fitted to the width, the window would be 19.7 * 47.25 = 931 pixels
// high, more than 479, so the height sets the scale.
TEST_F(WorldTest, WidePixelsTakeTheHeightBranch) {
  Fit(2.0L);
  const DeviceMapping& m = World().ScreenMap;
  EXPECT_NEAR(m.ScaleY, 24.3147208122L, 1e-9L);
  EXPECT_NEAR(m.ScaleX, 12.1573604061L, 1e-9L);
  ExpectRect(World().ScreenUsed, 155, 479, 484, 0);
  EXPECT_EQ(m.OffsetX, 325);
  EXPECT_EQ(m.OffsetY, 285);
}

TEST(Trunc, TowardZeroAndOutOfRangeIsInvalid) {
  EXPECT_EQ(Trunc(2.9L), 2);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(Trunc(-0.5L), 0);
  EXPECT_EQ(Trunc(2147483647.9L), 2147483647);
  // EXPECT_EXIT matches standard error only, so the child first sends its standard output there.
  EXPECT_EXIT((dup2(2, 1), Trunc(3e9L)), testing::ExitedWithCode(207), "Runtime error 207 at Trunc\\.");
}

}  // namespace
}  // namespace viereck::plot
