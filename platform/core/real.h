// The one real type of viereck: the widest the platform has. That is the x87's 80-bit
// extended real on x86, IEEE binary128 on aarch64 and WebAssembly, and the 64-bit double
// on 32-bit ARM (armhf), whose long double is no wider. Where it is not the x87's, the
// bytes of a run are the same by margin (tests/margin_test.cpp keeps that margin).
#pragma once

#include <limits>

namespace viereck {

using Real = long double;

// The widths the run's bytes are known to hold in: 53 (double), 64 (x87), 113
// (binary128). A pair of doubles (106, as on PowerPC) rounds unlike any of them.
inline constexpr int kRealDigits = std::numeric_limits<Real>::digits;
static_assert(kRealDigits == 53 || kRealDigits == 64 || kRealDigits == 113,
              "Real is IEEE double, the x87's 80-bit real or IEEE binary128");
#if defined(__x86_64__) || defined(__i386__)
// The x87 is there: -mlong-double-64 would give up its 80 bits without a word.
static_assert(kRealDigits == 64, "on x86 viereck computes in the x87's 80-bit real");
#endif

}  // namespace viereck
