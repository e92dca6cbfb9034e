#include "viereck-plot/vector_page.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace viereck::plot {
namespace {

// The numbers of the PDF and SVG text: the same bytes on every platform, never an
// exponent, a "-0" or a locale's comma.
TEST(VectorPage, WritesNumbersInFixedPoint) {
  struct Case {
    double Value;
    int Decimals;
    const char* Text;
  };
  const Case cases[] = {
      {0, 3, "0"},
      {10859, 3, "10859"},
      {0.1, 3, "0.1"},
      {-1.5, 3, "-1.5"},
      {2.0005, 3, "2.001"},
      {-0.0004, 3, "0"},  // rounds to zero: no sign
      {-0.0006, 3, "-0.001"},
      {0.070866141732, 8, "0.07086614"},
      {1e-9, 8, "0"},
      {841.8897637795, 3, "841.89"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
      {1e300, 3, "1000000000"},  // beyond any page: held at the limit, not undefined
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.Value, c.Decimals);
    EXPECT_EQ(out, c.Text) << c.Value;
  }
}

}  // namespace
}  // namespace viereck::plot
