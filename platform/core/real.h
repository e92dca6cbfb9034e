// The one real type of viereck: the 80-bit extended real of the x87 unit on x86; where
// the platform's long double is wider (binary128 on aarch64 and WebAssembly), that one.
#pragma once

#include <limits>

namespace viereck {

using Real = long double;
static_assert(std::numeric_limits<Real>::digits >= 64,
              "viereck computes in at least 80-bit reals: long double needs a 64-bit significand or more");

}  // namespace viereck
