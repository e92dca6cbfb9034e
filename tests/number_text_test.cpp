/*
 * Pins the exact text of numbers set with a field width and a count of decimals, and of plain
 * integers. Each expectation passes a value, a width and the decimals through a small helper and
 * compares whole strings, so blanks, sign and trailing zeros count as much as the digits. The
 * groups of cases follow the result from rounding through sign and padding to the change to
 * exponent form. They share no state and can run in any order.
 */
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace viereck::platform {
namespace {

// The copy is made while FormatFixed's temporary result still exists, so the returned string
// cannot refer to a text that is gone.
std::string Text(Real value, int width, int decimals) {
  return std::string(FormatFixed(value, width, decimals).View());
}

TEST(FormatFixed, ReportValues) {
  EXPECT_EQ(Text(-10.8L, 5, 1), "-10.8");
  EXPECT_EQ(Text(-7.5L, 5, 1), " -7.5");
  EXPECT_EQ(Text(6.3L, 5, 1), "  6.3");
  EXPECT_EQ(Text(21.037348L, 5, 1), " 21.0");
  EXPECT_EQ(Text(8.856636L, 5, 1), "  8.9");
  EXPECT_EQ(Text(120.171L, 6, 1), " 120.2");
  EXPECT_EQ(Text(125.435L - 6.3e-11L, 7, 1), "  125.4");
  // 69.149999999965 has 14 significant digits, so even a step to 15 digits leaves it below the
  // half; 69.15 itself would become 69.2.
  EXPECT_EQ(Text(69.15L - 3.5e-11L, 7, 1), "   69.1");
  EXPECT_EQ(Text(194.585L, 6, 1), " 194.6");
  EXPECT_EQ(Text(-17.115L, 7, 1), "  -17.1");
}

TEST(FormatFixed, HalfwayCasesRoundTheMagnitudeUp) {
  EXPECT_EQ(Text(0.35L, 0, 1), "0.4");
  EXPECT_EQ(Text(0.25L, 0, 1), "0.3");
  // 2.675 has no exact binary form; the tie is decided on its decimal digits, not on the stored
  // value's distance from the half.
  EXPECT_EQ(Text(2.675L, 0, 2), "2.68");
  EXPECT_EQ(Text(2.5L, 0, 0), "3");
  EXPECT_EQ(Text(-2.5L, 0, 0), "-3");
  EXPECT_EQ(Text(-0.25L, 0, 1), "-0.3");
  EXPECT_EQ(Text(0.05L, 0, 1), "0.1");
  // The carry runs through the nines and adds a digit before the point.
  EXPECT_EQ(Text(9.95L, 0, 1), "10.0");
  EXPECT_EQ(Text(999.96L, 0, 1), "1000.0");
  EXPECT_EQ(Text(0.96L, 0, 1), "1.0");
}

// A value is first taken to the digits its Real holds for every decimal: 18 where it is
// the x87's real or binary128, 15 where it is a 64-bit double (32-bit ARM).
TEST(FormatFixed, TheSignificantDigitsComeFirst) {
  ASSERT_TRUE(kSignificantDigits == 18 || kSignificantDigits == 15) << kSignificantDigits;
  const bool eighteen = kSignificantDigits == 18;
  // 0.1499999999999999999 has 19 nines' worth of precision; at 18 digits (and at 15) it
  // is 0.15.
  EXPECT_EQ(Text(0.1499999999999999999L, 0, 1), "0.2");
  // 16 significant digits: kept at 18, 0.15 at 15.
  EXPECT_EQ(Text(0.1499999999999999L, 0, 1), eighteen ? "0.1" : "0.2");
  EXPECT_EQ(Text(0.14999999999999L, 0, 1), "0.1");
  EXPECT_EQ(Text(1.0L / 3.0L, 0, 20), eighteen ? "0.33333333333333333300" : "0.33333333333333300000");
}

TEST(FormatFixed, NegativeValuesKeepTheirSignWhenRoundingToZero) {
  EXPECT_EQ(Text(-0.04L, 0, 1), "-0.0");
  EXPECT_EQ(Text(-0.4L, 0, 0), "-0");
  EXPECT_EQ(Text(-1e-30L, 5, 1), " -0.0");
  EXPECT_EQ(Text(0.0L, 5, 1), "  0.0");
  // The minus comes from a value below zero, not from the sign bit: negative zero prints like
  // zero.
  EXPECT_EQ(Text(-0.0L, 5, 1), "  0.0");
}

TEST(FormatFixed, WidthPadsButNeverCuts) {
  EXPECT_EQ(Text(123.46L, 5, 1), "123.5");
  EXPECT_EQ(Text(1234.5L, 5, 1), "1234.5");
  EXPECT_EQ(Text(-10.8L, 5, 3), "-10.800");
  EXPECT_EQ(Text(6.3L, 5, 3), "6.300");
  EXPECT_EQ(Text(13.0470290771L, 5, 1), " 13.0");
  EXPECT_EQ(Text(1.0L, 5, 3), "1.000");
  EXPECT_EQ(Text(7.0L, 3, 0), "  7");
  EXPECT_EQ(Text(0.5L, 10, 2), "      0.50");
}

TEST(FormatFixed, WideAndLongTextsAreWrittenInFull) {
  std::string wide = Text(2.5L, 289, 2);  // padded to what a text holds
  // Width 289 is cut to 255 characters, and the number still ends the text.
  EXPECT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide.substr(wide.size() - 5), " 2.50");
  EXPECT_EQ(Text(0.125L, 0, 46), "0.1250000000000000000000000000000000000000000000");
  EXPECT_EQ(Text(1.0L, 200, 0), std::string(199, ' ') + "1");
}

TEST(FormatFixed, ScientificFromTenToTheThirtySix) {
  EXPECT_EQ(Text(9.99e35L, 0, 1), "999000000000000000000000000000000000.0");
  EXPECT_EQ(Text(1e36L, 0, 1), "1.0E+36");
  EXPECT_EQ(Text(-2.5e40L, 12, 3), "  -2.500E+40");
  // The exponent form keeps one decimal even when none is asked for.
  EXPECT_EQ(Text(1e36L, 0, 0), "1.0E+36");
}

TEST(FormatInteger, PlainDecimal) {
  EXPECT_EQ(FormatInteger(0).View(), "0");
  EXPECT_EQ(FormatInteger(-3).View(), "-3");
  EXPECT_EQ(FormatInteger(10860).View(), "10860");
  EXPECT_EQ(FormatInteger(-32768).View(), "-32768");
}

}  // namespace
}  // namespace viereck::platform
