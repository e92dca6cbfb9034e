/*
 * Checks the plane vector functions, above all where a vector is zero or nearly so. Lengths carry
 * a small tolerance under the root, which keeps scaling defined for the zero vector, while the
 * angle functions answer HalfPi for it.
 */
#include "geometry/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace viereck::geometry {
namespace {

// Wide enough for what the tolerance adds to a length: for (3, 4) the root of 25 + 1e-12 is about
// 5 + 1e-13.
constexpr Real kTol = 1e-12L;

// The zero vector's length is the root of the tolerance and nothing else, which is 1e-6
// to the last units of the real type: in 80 bits it is the real nearest to 1e-6, in
// binary128 not quite.
TEST(VectorLength, ZeroVectorIsOneMillionth) {
  EXPECT_EQ(VectorLength({0, 0}), std::sqrt(ZeroTolerance));
  EXPECT_NEAR(VectorLength({0, 0}), 1e-6L, 2e-6L * std::numeric_limits<Real>::epsilon());
  EXPECT_NEAR(VectorLength({3, 4}), 5.0L, kTol);
  EXPECT_GT(VectorLength({3, 4}), 5.0L);
}

TEST(ScaleToLength, ZeroStaysZeroAndOrdinaryVectorsScale) {
  Point zero = ScaleToLength({0, 0}, 5);
  EXPECT_EQ(zero.X, 0);
  EXPECT_EQ(zero.Y, 0);
  Point v{3, 4};
  v = ScaleToLength(v, 1);
  EXPECT_NEAR(v.X, 0.6L, kTol);
  EXPECT_NEAR(v.Y, 0.8L, kTol);
  // Here the tolerance is as large as the square of the vector: 1e-6 / sqrt(1e-12 + 1e-12) is
  // 0.707, not 1. Very short vectors come out shorter than asked.
  Point tiny = ScaleToLength({1e-6L, 0}, 1);
  EXPECT_NEAR(tiny.X, 1 / std::sqrt(2.0L), kTol);
}

// The negative x axis gives Pi, not -Pi. Two equal coordinates of 1e-12 still count as a direction
// and give Pi / 4.
TEST(PolarAngle, Quadrants) {
  struct Case {
    Real x, y, phi;
  } cases[] = {
      {0, 0, HalfPi},         {0, -2, -HalfPi}, {1e-13L, 5, HalfPi},      {-1e-13L, 5, HalfPi},
      {-1e-13L, -5, -HalfPi}, {-1, 0, Pi},      {-1, -1, -3 * Pi / 4},    {1, -1, -Pi / 4},
      {-1, 1, 3 * Pi / 4},    {1, 0, 0},        {1e-12L, 1e-12L, Pi / 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(PolarAngle(c.x, c.y), c.phi, kTol) << c.x << ", " << c.y;
}

// The angle runs from the first vector to the second, counterclockwise positive, so swapping them
// turns the sign.
TEST(AngleBetween, SignedAndZeroVectors) {
  EXPECT_NEAR(AngleBetween({1, 0}, {0, 1}), HalfPi, kTol);
  EXPECT_NEAR(AngleBetween({0, 1}, {1, 0}), -HalfPi, kTol);
  EXPECT_NEAR(AngleBetween({1, 0}, {-1, 0}), Pi, kTol);
  EXPECT_EQ(AngleBetween({0, 0}, {1, 1}), HalfPi);
  EXPECT_EQ(AngleBetween({-3, 2}, {0, 0}), HalfPi);
}

// Positive means across the line from the origin: for y = 1 the point (5, 3) gives 2 and the
// origin -1. A line through the origin has no such side, and here the points above it are
// positive.
TEST(DistanceToLine, SignFollowsTheSideOfTheOrigin) {
  struct Case {
    Line2D line;
    Point p;
    Real d;
  } cases[] = {
      {{{0, 1}, {1, 0}}, {5, 3}, 2},   {{{0, 1}, {1, 0}}, {0, 0}, -1}, {{{0, -1}, {1, 0}}, {0, -3}, 2},
      {{{0, -1}, {1, 0}}, {0, 0}, -1}, {{{0, 0}, {1, 0}}, {0, 2}, 2},  {{{0, 0}, {1, 0}}, {0, -2}, -2},
  };
  for (const Case& c : cases) EXPECT_NEAR(DistanceToLine(c.line, c.p), c.d, 2 * kTol);
}

TEST(LineThrough, EqualPointsGiveAZeroDirection) {
  Line2D l = LineThrough({2, 3}, {2, 3});
  EXPECT_EQ(l.Direction.X, 0);
  EXPECT_EQ(l.Direction.Y, 0);
  // With a zero direction the distance is 0 even for a point far away, so 0 alone does not prove
  // that a point lies on a line.
  EXPECT_EQ(DistanceToLine(l, {7, -1}), 0);
  Line2D m = LineThrough({1, 1}, {4, 5});
  EXPECT_NEAR(m.Direction.X, 0.6L, kTol);
  EXPECT_NEAR(m.Direction.Y, 0.8L, kTol);
  EXPECT_EQ(m.Origin.X, 1);
}

// A value equal to the bound is not below it, whatever its sign.
TEST(AbsBelow, Strict) {
  EXPECT_FALSE(AbsBelow(1e-12L, 1e-12L));
  EXPECT_TRUE(AbsBelow(-1e-13L, 1e-12L));
  EXPECT_FALSE(AbsBelow(-1e-12L, 1e-12L));
}

}  // namespace
}  // namespace viereck::geometry
