#include "plot/clip.h"

#include <gtest/gtest.h>

namespace viereck::plot {
namespace {

constexpr WorldRect kWindow{0, 0, 10, 10};

TEST(OutCode, RegionBits) {
  EXPECT_EQ(OutCode(11, 12, kWindow), 10);
  EXPECT_EQ(OutCode(-1, -1, kWindow), 5);
  EXPECT_EQ(OutCode(10, 0, kWindow), 0);
  EXPECT_EQ(OutCode(5, 10.000001L, kWindow), 8);
  EXPECT_EQ(OutCode(-0.1L, 5, kWindow), 1);
}

TEST(ClipLine, ListedCases) {
  struct Case {
    Point p1, p2;
    bool visible;
    Point q1, q2;
  } cases[] = {
      {{2, 3}, {7, 8}, true, {2, 3}, {7, 8}},
      {{0, 0}, {10, 10}, true, {0, 0}, {10, 10}},
      {{-5, 5}, {5, 5}, true, {0, 5}, {5, 5}},
      {{5, 15}, {5, -5}, true, {5, 10}, {5, 0}},
      {{-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
      {{12, 1}, {15, 9}, false, {12, 1}, {15, 9}},
      {{-5, 5}, {5, 20}, false, {0, 12.5L}, {5, 20}},
      {{5, 5}, {5, 5}, true, {5, 5}, {5, 5}},
      {{11, 5}, {11, 5}, false, {11, 5}, {11, 5}},
      // The end-point order is kept when P2 is the one outside.
      {{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},
  };
  for (const Case& c : cases) {
    Point p1 = c.p1, p2 = c.p2;
    bool visible = !c.visible;
    ClipLine(p1, p2, kWindow, visible);
    EXPECT_EQ(visible, c.visible) << c.p1.X << "," << c.p1.Y << " - " << c.p2.X << "," << c.p2.Y;
    EXPECT_EQ(p1.X, c.q1.X);
    EXPECT_EQ(p1.Y, c.q1.Y);
    EXPECT_EQ(p2.X, c.q2.X);
    EXPECT_EQ(p2.Y, c.q2.Y);
  }
}

// Lines through the top-left window corner, within rounding, whose intersections land a
// hair outside the other edge each time, for ever without a bound: the loop ends, and
// the end point is settled on the corner.
TEST(ClipLine, EndsOnALineThroughACornerWithinRounding) {
  const WorldRect window{0.1L, 0.1L, 0.7L, 0.3L};
  const Point cases[][2] = {
      {{-2.26043947994052286726L, 1.99088283886832452768L}, {2.95770014676328206601L, -1.74709172925513056204L}},
      {{-0.214983273506429291879L, 1.72781816388014910894L}, {0.746101010756674507484L, -2.62877379992329504609L}},
      {{-0.110138133085125495038L, 0.88314908772286958668L}, {0.806963748085645037587L, -1.66187745030683557408L}},
  };
  for (const auto& c : cases) {
    Point p1 = c[0], p2 = c[1];
    bool visible = false;
    ClipLine(p1, p2, window, visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(OutCode(p1.X, p1.Y, window), 0);
    EXPECT_EQ(OutCode(p2.X, p2.Y, window), 0);
    EXPECT_NEAR(p1.X, 0.1L, 1e-15L);
    EXPECT_NEAR(p1.Y, 0.3L, 1e-15L);
    EXPECT_LT(p2.Y, p1.Y);  // the end points keep their order
  }
}

}  // namespace
}  // namespace viereck::plot
