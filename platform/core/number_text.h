// Numbers as the console, the caption and the report write them.
#pragma once

#include <limits>
#include <string_view>

#include "real.h"

namespace viereck::platform {

// A formatted number, held in place (no heap): as much as a text of the old platform
// holds, 255 characters.
struct NumberText {
  static constexpr int kCapacity = 255;
  char Chars[kCapacity];
  int Length;
  std::string_view View() const { return {Chars, static_cast<std::string_view::size_type>(Length)}; }
};

// The significant decimal digits a value is first taken to: the x87's 18 (every decimal
// of 18 digits survives the trip into an 80-bit real and back), on every platform whose
// Real holds them, so that binary128 writes the x87's texts; a 64-bit double holds 15.
inline constexpr int kSignificantDigits =
    std::numeric_limits<Real>::digits10 < 18 ? std::numeric_limits<Real>::digits10 : 18;

// Fixed point with `decimals` digits after the point, padded with blanks on the left to
// `width` and never cut. The value is first taken to kSignificantDigits, then that
// decimal text is rounded at the last kept decimal, 5 or more rounding the magnitude up
// (so 0.25 with one decimal is "0.3"); a negative value keeps its "-" when it rounds to
// zero. From 1e36 up the form is scientific: "1.0E+36".
NumberText FormatFixed(Real value, int width, int decimals);

// Decimal digits, a "-" for negative values, nothing else.
NumberText FormatInteger(long long value);

}  // namespace viereck::platform
