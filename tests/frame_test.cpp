/*
 * Checks the frame, the axes and their ticks by counting and comparing what reaches the screen
 * trace and the plotter stream. The recorders exist before the run window is set up, and the tests
 * draw against the shared world window that the set-up fills. Tick tests rest on counts, since
 * each tick is one MoveTo and one LineTo.
 */
#include "plot/frame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck::plot {
namespace {

using testing_support::GraphRecorder;
using testing_support::PlotRecorder;

int CountLines(const std::string& trace, const std::string& prefix) {
  std::istringstream in(trace);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The minor ticks fall 1 unit apart and the major ones 10.
void RunTicks() { DrawTicks(ToReal48(0.1L), ToReal48(1.0L), ToReal48(10.0L)); }

TEST(Frame, FrameAndAxesInPen8BetweenThinPenAndDefault) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  DrawFrame();
  EXPECT_EQ(PenColor(), 8);
  // The plotter stream was not cleared after the set-up, so the exact match also shows that the
  // set-up wrote nothing to it.
  EXPECT_EQ(plot.Stream(), "PW0.1PU;PA0,0;SP8;PD;PA10859,0;SP8;PD;PA10859,7909;SP8;PD;PA0,7909;SP8;PD;PA0,0;PUPW");
  plot.Clear();
  DrawAxes();
  EXPECT_EQ(plot.Stream(), "PW0.1PU;PA0,3212;SP8;PD;PA10859,3212;PU;PA5621,0;SP8;PD;PA5621,7909;PW");
  EXPECT_EQ(CountLines(graph.Trace(), "SetColor 8"), 4 + 2);
}

TEST(Frame, FiftyFiveTicksInPen7ThenPen15) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  plot.Clear();
  RunTicks();
  // Each half axis starts again at 0 and draws major and minor ticks separately: 2 + 14 to the
  // right, 2 + 14 to the left, 2 + 12 upwards and 1 + 8 downwards make 55.
  EXPECT_EQ(CountLines(graph.Trace(), "MoveTo"), 55);
  EXPECT_EQ(CountLines(graph.Trace(), "LineTo"), 55);
  EXPECT_EQ(CountLines(graph.Trace(), "SetColor 7"), 55);
  std::string s = plot.Stream();
  EXPECT_EQ(s.substr(0, 5), "PW0.1");
  EXPECT_EQ(s.substr(s.size() - 2), "PW");
  EXPECT_EQ(CountOf(s, "SP7;"), 55);
  EXPECT_EQ(CountOf(s, "PU;"), 55);
  EXPECT_EQ(PenColor(), 15);
  // The first tick: the major one at X = 0, lower end first.
  EXPECT_EQ(graph.Trace().substr(0, 40), "MoveTo 330 286\nSetColor 7\nLineTo 330 282");
}

// The lowest loop keeps the minor half-length from the edge, the other loops 0.001.
TEST(Frame, TickCountsAtTheWindowEdges) {
  struct Case {
    Real xmin, ymin;
    // At -14 and -8 the tick on the edge itself is left out. With 0.02 to spare the one at X = -14
    // appears, giving 56, but the one at Y = -8 is still too close to the edge.
    int ticks;
  } cases[] = {{-14, -8, 55}, {-14, -8.02L, 55}, {-14.02L, -8, 56}};
  for (const Case& c : cases) {
    GraphRecorder graph;
    testing_support::SetUpRunWindow(false, c.xmin, c.ymin);
    graph.ClearTrace();
    RunTicks();
    EXPECT_EQ(CountLines(graph.Trace(), "MoveTo"), c.ticks) << c.xmin << ", " << c.ymin;
  }
}

TEST(Frame, TicksBeyondTheWindowAreClampedOntoItsEdge) {
  GraphRecorder graph;
  testing_support::SetUpRunWindow(false);
  World().WorldWindow.XMin = -20;
  World().WorldWindow.Width = 15;
  // The window was changed after the set-up, so the screen mapping is fitted again before ticks
  // are drawn or WorldToDevice is asked for the edge.
  FitScreenMappingFor(1);
  graph.ClearTrace();
  RunTicks();
  // X axis: 2 major and 20 minor ticks leftwards; Y axis: 3 major and 20 minor.
  EXPECT_EQ(CountLines(graph.Trace(), "MoveTo"), 45);
  // The ticks at 0 to -5 (six minor, one major) and all 23 of the Y axis lie on the
  // right edge X = -5.
  DevicePoint edge{}, unused{};
  WorldToDevice({-5, 0}, edge, unused);
  // The blank after the number keeps a longer column number with the same first digits from
  // matching.
  EXPECT_EQ(CountLines(graph.Trace(), "MoveTo " + std::to_string(edge.X) + " "), 7 + 23);
}

TEST(Frame, PlotterOffWritesNothing) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(false);
  DrawFrame();
  DrawAxes();
  RunTicks();
  EXPECT_EQ(plot.Stream(), "");
}

}  // namespace
}  // namespace viereck::plot
