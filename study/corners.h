// The teacher's own quadrilateral: --corners=AX,AY,BX,BY,CX,CY,DX,DY, read and checked
// before anything is drawn.
#pragma once

#include <cstdint>
#include <string_view>

#include "study/measures.h"

namespace viereck::study {

// The exit status of a refused --corners: none of the runtime errors' numbers.
inline constexpr int kCornersRefused = 64;

// The largest coordinate a corner may have, either sign.
inline constexpr int kCoordinateLimit = 1000;
// At most this many characters per number, sign and point included.
inline constexpr int kNumberCharacters = 12;
// Three corners lie on one line when one of them is closer than this to the line through
// the other two (two corners closer than this are one point). It keeps Brahmagupta's
// radicand positive: the 1e-12 under every root lengthens a side of length L by about
// 5e-13 / L, and a side that short, or a figure that thin, would turn it negative.
inline constexpr Real kOnOneLine = 0.001L;

// The nearest Real to digits * 10^exponent, as the compiler reads a constant: both
// factors are exact, so one rounding (the product or the quotient) is the nearest.
Real NearestReal(int64_t digits, int exponent);

// The refusal: one line for standard error, without its line end.
struct CornersRefusal {
  char Text[200];
  int Length;
  std::string_view View() const { return {Text, static_cast<std::string_view::size_type>(Length)}; }
};

// Reads the eight numbers of `list`; false, with the reason, for a wrong count, a text
// that is not a decimal number or a coordinate beyond the limit.
bool ReadCorners(std::string_view list, Corners& corners, CornersRefusal& why);

// The corners as the measures need them: four different points, no three on one line,
// no two sides crossing, counter-clockwise. False, with the reason, otherwise.
bool CheckCorners(const Corners& corners, CornersRefusal& why);

// The corners of the run: the fixed ones, or those of the last --corners (as
// "--corners=LIST" or "--corners LIST"). Gives -1 when the run may go on, else the
// exit status, after the refusal's line on standard error, prefixed with `program`.
int TakeCornersOption(int argc, const char* const* argv, const char* program, Corners& corners);

}  // namespace viereck::study
