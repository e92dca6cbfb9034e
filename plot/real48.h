// The 6-byte real of the tick parameters: an exponent biased by 129 in the first byte
// (0 means zero), a 39-bit fraction with an implicit leading 1 in the other five bytes,
// least significant first, and the sign in the top bit of the last byte.
#pragma once

#include <cstdint>

#include "platform/core/real.h"

namespace viereck::plot {

struct Real48 {
  uint8_t Bytes[6];
};

// Keeps the top 40 bits of the 64-bit significand and adds the first dropped bit.
Real48 ToReal48(Real x);
// Exact.
Real FromReal48(Real48 r);

}  // namespace viereck::plot
