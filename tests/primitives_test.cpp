/*
 * Checks that a drawing call in world coordinates reaches both devices: the screen, recorded as a
 * trace of graphics calls, and the plotter, recorded as its stream. The fixture sets up the run's
 * window with the plotter on and then empties both recorders, so a test sees only its own calls.
 * The expected numbers show the two mappings side by side, including what happens at the window's
 * edges.
 */
#include "plot/primitives.h"

#include <gtest/gtest.h>

#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck::plot {
namespace {

using testing_support::GraphRecorder;
using testing_support::PlotRecorder;

class PrimitivesTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::SetUpRunWindow(true);
    // Both recorders are emptied after the window is set up, since the setup may itself draw or
    // write.
    graph_.ClearTrace();
    plot_.Clear();
  }
  GraphRecorder graph_;
  PlotRecorder plot_;
};

const Point A{-10.8L, -7.5L}, B{10.1L, -5.1L}, D{-11.7L, 4.4L};

// The y axes run opposite ways: B lies above A, so the screen row falls from 461 to 404 while the
// plotter's y rises from 200 to 1164.
TEST_F(PrimitivesTest, SideAB) {
  WorldMoveTo(A);
  WorldLineTo(B, 15);
  EXPECT_EQ(graph_.Trace(), "MoveTo 75 461\nSetColor 15\nLineTo 569 404\n");
  EXPECT_EQ(plot_.Stream(), "PU;PA1284,200;SP15;PD;PA9676,1164;");
}

// Each coordinate is clamped by itself, so the point becomes the upper left corner and the line's
// direction is not kept, unlike the cut WorldLine makes.
TEST_F(PrimitivesTest, LineToAPointOutsideIsClampedToTheCorner) {
  WorldLineTo({-100, 100}, 15);
  EXPECT_EQ(graph_.Trace(), "SetColor 15\nLineTo 0 8\n");
  EXPECT_EQ(plot_.Stream(), "SP15;PD;PA0,7909;");
}

// The screen gets one Line call with both ends and no MoveTo. The plotter has no such command, so
// its pen does travel.
TEST_F(PrimitivesTest, TheDiagonalLeavesTheCurrentPositionAlone) {
  WorldLine(B, D, 2);
  EXPECT_TRUE(LineVisible());
  EXPECT_EQ(graph_.Trace(), "SetColor 2\nLine 569 404 54 180\n");
  EXPECT_EQ(plot_.Stream(), "PU;PA9676,1164;SP2;PD;PA923,4978;");
}

// The line ends at x = -15, left of the window. LineVisible tells the outcome of the last
// WorldLine.
TEST_F(PrimitivesTest, InvisibleLineDrawsNothingAndSetsNoColour) {
  WorldLine({-20, 0}, {-15, 5}, 2);
  EXPECT_FALSE(LineVisible());
  EXPECT_EQ(graph_.Trace(), "");
  EXPECT_EQ(plot_.Stream(), "");
}

// Only the far end changes: x = 20 is cut to the last column, 638 on the screen and 10859 on the
// plotter.
TEST_F(PrimitivesTest, LineIsCutAtTheRightEdge) {
  WorldLine({0, 0}, {20, 0}, 2);
  EXPECT_EQ(graph_.Trace(), "SetColor 2\nLine 330 284 638 284\n");
  EXPECT_EQ(plot_.Stream(), "PU;PA5621,3212;SP2;PD;PA10859,3212;");
}

TEST_F(PrimitivesTest, RectangleOfTheWorldWindow) {
  const WorldWindowRect& w = World().WorldWindow;
  WorldRectangle({w.XMin, w.YMin, w.XMax, w.YMax}, 8);
  EXPECT_EQ(graph_.Trace(),
            "MoveTo 0 473\nSetColor 8\nLineTo 638 473\nSetColor 8\nLineTo 638 8\n"
            "SetColor 8\nLineTo 0 8\nSetColor 8\nLineTo 0 473\n");
  EXPECT_EQ(plot_.Stream(), "PU;PA0,0;SP8;PD;PA10859,0;SP8;PD;PA10859,7909;SP8;PD;PA0,7909;SP8;PD;PA0,0;PU");
}

TEST_F(PrimitivesTest, LabelOnBothDevices) {
  WorldLabel(A, " A");
  EXPECT_EQ(graph_.Trace(), "MoveTo 75 461\nOutTextXY 75 461 \" A\"\n");
  EXPECT_EQ(plot_.Stream(), "PU;PA1284,200;LB A\x03;");
  std::vector<std::string> groups = plot_.Groups();
  ASSERT_EQ(groups.size(), 2u);
  // The text and its terminator are one group with the LB command.
  EXPECT_EQ(groups[1], "LB A\x03;");
}

TEST_F(PrimitivesTest, PlotterOffWritesNothing) {
  testing_support::SetUpRunWindow(false);
  plot_.Clear();
  WorldMoveTo(A);
  WorldLineTo(B, 15);
  WorldLine(B, D, 2);
  WorldRectangle({-14, -8, 0, 0}, 8);
  WorldLabel(A, " A");
  EXPECT_EQ(plot_.Stream(), "");
  EXPECT_NE(graph_.Trace(), "");
}

}  // namespace
}  // namespace viereck::plot
