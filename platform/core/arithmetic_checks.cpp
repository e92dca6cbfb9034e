// The arithmetic checks, the same on every processor: whether or not it traps, a fault
// stops the run here, with the same number.
#include <cmath>

#include "platform/core/arithmetic_fault.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {

// Out of line, so that the return address is in the function holding the operation.
// WebAssembly has no return address to name a place by (VIERECK_HAVE_RETURN_ADDRESS=0).
#if VIERECK_HAVE_RETURN_ADDRESS
#define VIERECK_CALLER __builtin_extract_return_addr(__builtin_return_address(0))
#else
#define VIERECK_CALLER nullptr
#endif

__attribute__((noinline)) Real Divide(Real x, Real y) {
  if (!std::isfinite(x) || !std::isfinite(y)) ArithmeticFault(205, VIERECK_CALLER);
  if (y == 0) ArithmeticFault(x == 0 ? 207 : 200, VIERECK_CALLER);
  Real quotient = x / y;
  if (!std::isfinite(quotient)) ArithmeticFault(205, VIERECK_CALLER);
  return quotient;
}

// Not every C library's sqrtl raises an invalid operation for a negative number
// (MinGW's does not): the check is the only guard.
__attribute__((noinline)) Real SquareRoot(Real x) {
  if (!std::isfinite(x)) ArithmeticFault(205, VIERECK_CALLER);
  if (x < 0) ArithmeticFault(207, VIERECK_CALLER);
  return std::sqrt(x);
}

__attribute__((noinline)) Real Checked(Real x) {
  if (!std::isfinite(x)) ArithmeticFault(205, VIERECK_CALLER);
  return x;
}

#undef VIERECK_CALLER

}  // namespace viereck::platform
