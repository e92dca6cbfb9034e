// A division by zero in the web build: the check's runtime error, not an abort of the
// runtime. The divisor comes from the command line, so nothing is folded at build time.
#include <cstdlib>

#include "platform/core/runtime_error.h"

int main(int argc, char** argv) {
  viereck::Real divisor = argc > 1 ? std::atoi(argv[1]) : 1;
  return static_cast<int>(viereck::platform::Divide(1.0L, divisor));
}
