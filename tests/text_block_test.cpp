/*
 * Compares what ShowTextBlock sends to the screen and to the plotter with the exact recorded text,
 * and checks the length limit of a TextLine. The recorders exist before the run window is set up
 * and are cleared after it, so that only the block's own output is compared.
 */
#include "plot/text_block.h"

#include <gtest/gtest.h>

#include <string>

#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck {
namespace {

using testing_support::GraphRecorder;
using testing_support::PlotRecorder;

// Fills the block from its first line on; the list must not be longer than Lines.
plot::TextBlock Block(std::initializer_list<const char*> lines) {
  plot::TextBlock block{};
  int i = 0;
  for (const char* line : lines) block.Lines[i++].Assign(line);
  return block;
}

TEST(TextBlock, LinesOnScreenAndPlotter) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  plot.Clear();
  // An empty line keeps its place: the screen steps by 10 and the plotter by 140 (7770, 7630,
  // 7490) past it.
  plot::ShowTextBlock(Block({"eins", "", "drei"}), 3);
  EXPECT_EQ(graph.Trace(), "SetColor 15\nOutTextXY 1 0 \"eins\"\nOutTextXY 1 10 \"\"\nOutTextXY 1 20 \"drei\"\n");
  EXPECT_EQ(plot.Stream(), "SI,0.09,0.2PU;PA20,7770;LBeins\x03;PU;PA20,7630;LB\x03;PU;PA20,7490;LBdrei\x03;");
}

TEST(TextBlock, CountZeroStillSetsSizeAndColour) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  plot.Clear();
  // The count decides, not the contents: "eins" is there but not drawn.
  plot::ShowTextBlock(Block({"eins"}), 0);
  EXPECT_EQ(graph.Trace(), "SetColor 15\n");
  EXPECT_EQ(plot.Stream(), "SI,0.09,0.2");
}

TEST(TextLine, KeepsTheFirstEightyCharacters) {
  plot::TextLine line{};
  line.Assign(std::string(100, 'x'));
  EXPECT_EQ(line.View(), std::string(80, 'x'));
  line.Assign("ab");
  // The limit holds for the whole line: 2 + 90 characters are cut to 80, "ab" and 78 times c.
  line.Append(std::string(90, 'c'));
  EXPECT_EQ(line.View().size(), 80u);
  EXPECT_EQ(line.View().substr(0, 3), "abc");
}

}  // namespace
}  // namespace viereck
