/*
 * Checks that each line style call sends its plotter commands and sets the screen's style, even
 * when the style is unchanged.
 */
#include "plot/line_styles.h"

#include <gtest/gtest.h>

#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck {
namespace {

using testing_support::GraphRecorder;
using testing_support::PlotRecorder;

TEST(LineStyles, EveryCallWritesItsFourGroupsThenChangesTheScreen) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  plot.Clear();
  plot::SolidLines();
  plot::SolidLines();
  plot::DashedLines();
  EXPECT_EQ(plot.Stream(), "WU0PW0.15ULLTWU0PW0.15ULLTWU0PW0UL8,2,7,2,7,2,7LT8,2.0,1");
  // Three calls of four groups each; the repeated SolidLines is written again in full.
  EXPECT_EQ(plot.Groups().size(), 12u);
  EXPECT_EQ(graph.Trace(), "SetLineStyle 0 0 1\nSetLineStyle 0 0 1\nSetLineStyle 1 0 1\n");
  plot.Clear();
  // With the plotter off, the same call leaves the stream empty.
  testing_support::SetUpRunWindow(false);
  plot::DashedLines();
  EXPECT_EQ(plot.Stream(), "");
}

}  // namespace
}  // namespace viereck
