// The one real type of viereck: the 80-bit extended real of the x87 unit.
#pragma once

#include <limits>

namespace viereck {

using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "viereck computes in 80-bit reals: long double must have a 64-bit significand");

}  // namespace viereck
