/*
 * Computes sides, angles, heights and areas of quadrilaterals and compares them with known
 * figures. All stages work on the one shared QuadrilateralState: corners go in first, then sides,
 * angles, Brahmagupta's area and heights are computed in that order, and Quadrilateral() gives the
 * results. The area is found in two ways, by formula and by two triangles, and the cases include
 * clockwise, reflex and degenerate corners.
 */
#include "study/measures.h"

#include <gtest/gtest.h>

#include "support/death.h"

#include <cmath>
#include <limits>

#include "platform/core/runtime_error.h"
#include "study/measures_internal.h"

namespace viereck::study {
namespace {

constexpr Real kSix = 5e-7L;  // "rounded to six decimals"
constexpr Real kDeg = 57.2957795130823208767981548141051703L;

// Clears the whole state first, so that no result of an earlier figure can pass for one of this
// figure.
void Measure(Point a, Point b, Point c, Point d) {
  Measures& q = QuadrilateralState();
  q = {};
  q.A = a;
  q.B = b;
  q.C = c;
  q.D = d;
  ComputeSides();
  ComputeAngles();
  ComputeBrahmaguptaArea();
  ComputeHeights();
}

void MeasureFixed() {
  QuadrilateralState() = {};
  SetCorners();
  ComputeSides();
  ComputeAngles();
  ComputeBrahmaguptaArea();
  ComputeHeights();
}

TEST(Measures, FixedCorners) {
  MeasureFixed();
  const Measures& q = Quadrilateral();
  EXPECT_EQ(q.A.Y, -7.5L);
  EXPECT_EQ(q.B.X, 10.1L);
  // From A (-10.8, -7.5) to B (10.1, -5.1) is 20.9 across and 2.4 up: the root of 442.57.
  EXPECT_NEAR(q.SideA, 21.037348L, kSix);
  EXPECT_NEAR(q.SideB, 8.856636L, kSix);
  EXPECT_NEAR(q.SideC, 18.062392L, kSix);
  EXPECT_NEAR(q.SideD, 11.933985L, kSix);
  EXPECT_NEAR(q.SemiPerimeter, 29.945180L, kSix);
  EXPECT_NEAR(q.Alpha, 1.531951L, kSix);
  EXPECT_NEAR(q.Beta, 1.241680L, kSix);
  EXPECT_NEAR(q.Gamma, 2.097386L, kSix);
  EXPECT_NEAR(q.Delta, 1.412169L, kSix);
  EXPECT_NEAR(q.Alpha * kDeg, 87.774L, 5e-4L);
  EXPECT_NEAR(q.Gamma * kDeg, 120.171L, 5e-4L);
  EXPECT_NEAR(q.Alpha + q.Beta + q.Gamma + q.Delta, 2 * geometry::Pi, 1e-15L);
  EXPECT_NEAR(q.HeightOnA, 11.924982L, kSix);
  EXPECT_NEAR(q.HeightOnDB, 5.815803L, kSix);
}

TEST(Measures, FixedAreasAndTheirRoundingOffsets) {
  MeasureFixed();
  const Measures& q = Quadrilateral();
  // The 1e-12 under each root makes every height smaller by about 5e-13 relatively.
  EXPECT_NEAR(q.AreaABD, 125.435L - 6.3e-11L, 2e-12L);
  EXPECT_NEAR(q.AreaDBC, 69.15L - 3.5e-11L, 2e-12L);
  // The strict comparison matters for the printed text: just under 69.15, one decimal gives 69.1
  // and not 69.2.
  EXPECT_LT(q.AreaDBC, 69.15L);
  EXPECT_NEAR(q.AreaByTriangles, 194.585L - 9.7e-11L, 3e-12L);
  EXPECT_NEAR(q.AreaBrahmagupta, 194.585L, 2e-12L);
}

TEST(Measures, ClockwiseCornersNegateTheTriangles) {
  MeasureFixed();
  // A copy, because Measure overwrites the shared state. With B and D exchanged below, Beta is
  // compared with the old Delta and Delta with the old Beta.
  Measures ccw = Quadrilateral();
  Measure(ccw.A, ccw.D, ccw.C, ccw.B);
  const Measures& q = Quadrilateral();
  Real two_pi = 2 * geometry::Pi;
  EXPECT_NEAR(q.Alpha, two_pi - ccw.Alpha, 1e-15L);
  EXPECT_NEAR(q.Beta, two_pi - ccw.Delta, 1e-15L);
  EXPECT_NEAR(q.Gamma, two_pi - ccw.Gamma, 1e-15L);
  EXPECT_NEAR(q.Delta, two_pi - ccw.Beta, 1e-15L);
  EXPECT_NEAR(q.AreaByTriangles, -194.585L, 1e-9L);
  EXPECT_NEAR(q.AreaBrahmagupta, 194.585L, 1e-9L);
}

TEST(Measures, ReflexCornerAtA) {
  Measure({2, 0}, {10.1L, -5.1L}, {6.3L, 2.9L}, {-11.7L, 4.4L});
  const Measures& q = Quadrilateral();
  EXPECT_NEAR(q.Alpha * kDeg, 194.39L, 5e-3L);
  // A now lies beyond the diagonal DB, so its triangle counts negative: 69.15 - 17.115 = 52.035.
  EXPECT_NEAR(q.AreaABD, -17.115L, 1e-9L);
  EXPECT_NEAR(q.AreaDBC, 69.15L, 1e-9L);
  EXPECT_NEAR(q.AreaByTriangles, 52.035L, 1e-9L);
  EXPECT_NEAR(q.AreaBrahmagupta, 52.035L, 1e-9L);
}

TEST(Measures, ReflexCornerAtC) {
  Measure({-10.8L, -7.5L}, {10.1L, -5.1L}, {-2, -1}, {-11.7L, 4.4L});
  const Measures& q = Quadrilateral();
  EXPECT_NEAR(q.Gamma * kDeg, 190.39L, 5e-3L);
  EXPECT_NEAR(q.AreaDBC, -12.785L, 1e-9L);
  EXPECT_NEAR(q.AreaABD, 125.435L, 1e-9L);
  // Here the triangle at C is the negative one: 125.435 - 12.785 = 112.65.
  EXPECT_NEAR(q.AreaByTriangles, 112.65L, 1e-9L);
  EXPECT_NEAR(q.AreaBrahmagupta, 112.65L, 1e-9L);
}

TEST(Measures, EqualAdjacentCornersAndStraightCorners) {
  Measure({0, 0}, {0, 0}, {4, 3}, {0, 3});
  const Measures& q = Quadrilateral();
  // The tolerance added under the root keeps a side between equal corners from being 0.
  EXPECT_EQ(q.SideA, std::sqrt(geometry::ZeroTolerance));  // 1e-6, to the real type's last units
  EXPECT_NEAR(q.SideA, 1e-6L, 2e-6L * std::numeric_limits<Real>::epsilon());
  EXPECT_EQ(q.Alpha, geometry::HalfPi);
  EXPECT_EQ(q.Beta, geometry::HalfPi);
  EXPECT_EQ(q.HeightOnA, 0);
  EXPECT_EQ(q.AreaABD, 0);

  Measure({0, 0}, {2, 0}, {4, 0}, {2, 3});
  EXPECT_NEAR(Quadrilateral().Beta, geometry::Pi, 1e-15L);
}

// No closed figure has a negative radicand but by rounding, so the state is set by hand:
// four unit sides with s = 1.5 and both angles 0 give R = 0.0625 - 1.
TEST(MeasuresDeathTest, NegativeRadicandIsAnInvalidOperation) {
  // The traps are installed in the child only, so the other tests keep their floating-point
  // settings.
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        platform::InstallFaultTraps();
        Measures& q = QuadrilateralState();
        q = {};
        q.SideA = q.SideB = q.SideC = q.SideD = 1;
        q.SemiPerimeter = 1.5L;
        ComputeBrahmaguptaArea();
      },
      testing::ExitedWithCode(207), "^Runtime error 207 at .*\\.\r\n$");
}

}  // namespace
}  // namespace viereck::study
