/*
 * Pins down the drawn quadrilateral and its caption as exact text: the screen calls, the plotter
 * commands and the six caption lines. A test makes its recorders first, then sets up the run
 * window, and the drawing test clears what the set-up left behind before it draws and compares.
 * The corners live in shared state, which the fixture refills before each test.
 */
#include "study/figure.h"

#include <gtest/gtest.h>

#include <string>

#include "study/measures.h"
#include "study/measures_internal.h"
#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck {
namespace {

using testing_support::GraphRecorder;
using testing_support::PlotRecorder;

class FigureTest : public testing::Test {
 protected:
  void SetUp() override {
    // The state outlives a test, and one test here overwrites A, B and C, so it is emptied and the
    // corners set again for whichever test runs next.
    study::QuadrilateralState() = {};
    study::SetCorners();
  }
};

TEST_F(FigureTest, DrawQuadrilateral) {
  GraphRecorder graph;
  PlotRecorder plot;
  testing_support::SetUpRunWindow(true);
  graph.ClearTrace();
  plot.Clear();
  study::DrawQuadrilateral();
  // The outline runs from A round to A, then come the labels, then the diagonal from B to D in
  // line style 1; the last call puts style 0 back.
  EXPECT_EQ(graph.Trace(),
            "SetLineStyle 0 0 1\n"
            "MoveTo 75 461\n"
            "SetColor 15\nLineTo 569 404\n"
            "SetColor 15\nLineTo 479 215\n"
            "SetColor 15\nLineTo 54 180\n"
            "SetColor 15\nLineTo 75 461\n"
            "SetColor 7\n"
            "MoveTo 75 461\nOutTextXY 75 461 \" A\"\n"
            "MoveTo 569 404\nOutTextXY 569 404 \" B\"\n"
            "MoveTo 479 215\nOutTextXY 479 215 \" C\"\n"
            "MoveTo 54 180\nOutTextXY 54 180 \" D\"\n"
            "SetLineStyle 1 0 1\n"
            "SetColor 2\nLine 569 404 54 180\n"
            "SetLineStyle 0 0 1\n");
  // Plotter Y grows upwards, screen Y downwards. From the lower left corner (-14, -8) a unit is
  // about 401.5 plotter steps, so A at (-10.8, -7.5) lands on 3.2 * 401.5 = 1284 and 0.5 * 401.5 =
  // 200, fractions dropped. Byte 3 ends each label.
  EXPECT_EQ(plot.Stream(),
            "WU0PW0.15ULLT"
            "PU;PA1284,200;"
            "SP15;PD;PA9676,1164;SP15;PD;PA8150,4376;SP15;PD;PA923,4978;SP15;PD;PA1284,200;"
            "PU;PA1284,200;LB A\x03;PU;PA9676,1164;LB B\x03;PU;PA8150,4376;LB C\x03;PU;PA923,4978;LB D\x03;"
            "WU0PW0UL8,2,7,2,7,2,7LT8,2.0,1"
            "PU;PA9676,1164;SP2;PD;PA923,4978;"
            "WU0PW0.15ULLT");
}

TEST_F(FigureTest, CaptionLines) {
  GraphRecorder graph;
  testing_support::SetUpRunWindow(false);
  study::ShowCaption();
  const plot::TextBlock& c = study::CaptionLines();
  const char* expected[] = {
      "geg: allgemeines Viereck:",
      "     A(-10.800/-7.500)   B(10.100/-5.100)   C(6.300/2.900)",
      "ges: Flaeche des Vierecks nach Brahmagupta: ",
      "     A^2 = (s-a)(s-b)(s-c)(s-d) - abcd*cos^2((alpha + Gamma)/2)",
      "Weltgrenzen: X von -14.0 bis  13.0   Y von  -8.0 bis  11.7",
      "1 Einheit entspricht 1.000  cm",
  };
  const std::size_t lengths[] = {25, 58, 44, 63, 58, 30};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.Lines[i].View(), expected[i]);
    EXPECT_EQ(c.Lines[i].View().size(), lengths[i]);
  }
  EXPECT_NE(graph.Trace().find("OutTextXY 1 50 \"1 Einheit entspricht 1.000  cm\""), std::string::npos);
}

TEST_F(FigureTest, LongNumbersAreCutToTenCharactersAndLinesToEighty) {
  GraphRecorder graph;
  testing_support::SetUpRunWindow(false);
  study::QuadrilateralState().A = {-123456789.25L, 1e20L};
  study::QuadrilateralState().B = {-123456789.25L, 1e20L};
  study::QuadrilateralState().C = {-123456789.25L, 1e20L};
  study::ShowCaption();
  std::string_view line = study::CaptionLines().Lines[1].View();
  EXPECT_EQ(line.substr(0, 29), "     A(-123456789/1000000000)");
  // 83 characters built, the first 80 kept: C's closing parenthesis and two digits go.
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(line.size() - 9), "/10000000");
}

}  // namespace
}  // namespace viereck
