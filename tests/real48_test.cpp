/*
 * Checks the conversion between Real and the 6-byte Real48 from both sides: the stored bytes, the
 * rounding, the range and the overflow error. Most cases convert a value there and back with
 * ToReal48 and FromReal48, so that the loss in between is what gets compared.
 */
#include "plot/real48.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/frame_internal.h"
#include "support/death.h"

namespace viereck::plot {
namespace {

TEST(Real48, ByteLayout) {
  struct Case {
    Real value;
    uint8_t bytes[6];
  } cases[] = {
      {0.0L, {0, 0, 0, 0, 0, 0}},
      {1.0L, {0x81, 0, 0, 0, 0, 0}},
      {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
      {10.0L, {0x84, 0, 0, 0, 0, 0x20}},
      {0.1L, {0x7d, 0xcd, 0xcc, 0xcc, 0xcc, 0x4c}},
  };
  for (const Case& c : cases) {
    Real48 r = ToReal48(c.value);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.Bytes[i], c.bytes[i]) << c.value << " byte " << i;
    // A value that has been rounded once must come through a second conversion unchanged.
    EXPECT_EQ(FromReal48(r), FromReal48(ToReal48(FromReal48(r))));
  }
}

TEST(Real48, TickConstantsAndTheMinorHalfLength) {
  EXPECT_NEAR(FromReal48(ToReal48(0.1L)), 0.1L, 1e-13L);
  EXPECT_EQ(FromReal48(ToReal48(1.0L)), 1.0L);
  EXPECT_EQ(FromReal48(ToReal48(10.0L)), 10.0L);
  EXPECT_NEAR(FromReal48(TickMargin()), 0.00099999999999944578L, 1e-20L);
  EXPECT_NEAR(FromReal48(OneThird()), 0.33333333333348492L, 1e-17L);
  // The product of two rounded values is rounded once more, so the result differs from 1/30 from
  // about the 13th decimal on.
  Real product = FromReal48(ToReal48(0.1L)) * FromReal48(OneThird());
  EXPECT_NEAR(FromReal48(ToReal48(product)), 0.03333333333335986L, 1e-17L);
}

TEST(Real48, RoundsHalvesAwayFromZero) {
  // 1 + 2^-40 lies exactly halfway between two 6-byte values.
  Real half = 1.0L + std::ldexp(1.0L, -40);
  // Neighbouring values just above 1 are 2^-39 apart. The half step goes up to the next one, where
  // rounding to even would give 1; the negative value mirrors it.
  EXPECT_EQ(FromReal48(ToReal48(half)), 1.0L + std::ldexp(1.0L, -39));
  EXPECT_EQ(FromReal48(ToReal48(-half)), -(1.0L + std::ldexp(1.0L, -39)));
  // 2^-41 is a quarter of that step, so it is dropped.
  Real below = 1.0L + std::ldexp(1.0L, -41);
  EXPECT_EQ(FromReal48(ToReal48(below)), 1.0L);
  // A carry out of the top bit moves to the next power of two.
  Real almost_two = 2.0L - std::ldexp(1.0L, -41);
  EXPECT_EQ(FromReal48(ToReal48(almost_two)), 2.0L);
}

// 2^126 and 2^-128 survive exactly; 2^-129 is already too small and gives zero without an error.
TEST(Real48, TheExponentRange) {
  EXPECT_EQ(FromReal48(ToReal48(std::ldexp(1.0L, 126))), std::ldexp(1.0L, 126));
  EXPECT_EQ(FromReal48(ToReal48(std::ldexp(1.0L, -128))), std::ldexp(1.0L, -128));
  EXPECT_EQ(FromReal48(ToReal48(std::ldexp(1.0L, -129))), 0.0L) << "too small becomes zero";
  EXPECT_EQ(FromReal48(ToReal48(-1e-300L)), 0.0L);
}

// 2^127 is the first power of two that does not fit. The size counts, not the sign, and infinity
// ends in the same error.
TEST(Real48DeathTest, TooLargeOverflows) {
  for (Real x : {std::ldexp(1.0L, 127), -1e300L, static_cast<Real>(INFINITY)}) {
    EXPECT_EXIT((testing_support::StdoutToStderr(), ToReal48(x)), testing::ExitedWithCode(205),
                "^Runtime error 205 at ToReal48\\.\r\n$")
        << x;
  }
}

}  // namespace
}  // namespace viereck::plot
