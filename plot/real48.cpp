#include "plot/real48.h"

#include <cmath>

#include "platform/core/runtime_error.h"

namespace viereck::plot {
namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
// The exponent byte 1 to 255 holds 2^-128 up to 2^126 (times 1.f).
constexpr int kLowestExponent = -128, kHighestExponent = 126;

}  // namespace

Real48 ToReal48(Real x) {
  Real48 r{};
  if (x == 0) return r;
  if (std::isnan(x)) platform::RunError(207, "ToReal48");
  if (std::isinf(x)) platform::RunError(205, "ToReal48");
  bool negative = x < 0;
  int exponent = 0;
  Real mantissa = std::frexp(std::fabs(x), &exponent);  // in [0.5, 1)
  auto significand = static_cast<uint64_t>(std::ldexp(mantissa, 64));
  uint64_t top = (significand >> 24) + ((significand >> 23) & 1);
  if (top >> 40) {
    top >>= 1;
    ++exponent;
  }
  // mantissa in [0.5, 1) times 2^exponent is 1.f times 2^(exponent - 1). Too small a
  // value becomes 0 and too large one overflows, as the old platform's conversion did.
  if (exponent - 1 < kLowestExponent) return r;
  if (exponent - 1 > kHighestExponent) platform::RunError(205, "ToReal48");
  r.Bytes[0] = static_cast<uint8_t>(exponent - 1 + kBias);
  uint64_t fraction = top & ((uint64_t{1} << kFractionBits) - 1);
  for (int i = 1; i <= 5; ++i) {
    r.Bytes[i] = static_cast<uint8_t>(fraction & 0xff);
    fraction >>= 8;
  }
  if (negative) r.Bytes[5] |= 0x80;
  return r;
}

Real FromReal48(Real48 r) {
  if (r.Bytes[0] == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | r.Bytes[i];
  fraction &= (uint64_t{1} << kFractionBits) - 1;
  Real value =
      std::ldexp(static_cast<Real>(fraction | (uint64_t{1} << kFractionBits)), r.Bytes[0] - kBias - kFractionBits);
  return (r.Bytes[5] & 0x80) ? -value : value;
}

}  // namespace viereck::plot
