// The arithmetic faults on Windows: the number and the place, the function that holds
// the operation named from the program's exports (GoogleTest's regular expressions on
// Windows know no brackets, so the form is checked here with its own).
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {

Real Opaque(Real x) {
  volatile Real v = x;
  return v;
}

// Named functions of the program, so that the place has a name to show.
Real DivisionByZero() { return Divide(Opaque(1), Opaque(0)); }
Real ZeroByZero() { return Divide(Opaque(0), Opaque(0)); }
Real ProductOverflow() { return Checked(Opaque(1e4000L) * Opaque(1e4000L)); }
Real RootOfNegative() { return SquareRoot(Opaque(-1)); }

namespace {

TEST(ArithmeticFaultsDeathTest, NumberAndFunction) {
  struct Case {
    Real (*fault)();
    const char* expected;
  } cases[] = {
      {DivisionByZero, "^Runtime error 200 at viereck::platform::DivisionByZero\\(\\)\\+0x\\w+\\.\r\n$"},
      {ZeroByZero, "^Runtime error 207 at viereck::platform::ZeroByZero\\(\\)\\+0x\\w+\\.\r\n$"},
      {ProductOverflow, "^Runtime error 205 at viereck::platform::ProductOverflow\\(\\)\\+0x\\w+\\.\r\n$"},
      {RootOfNegative, "^Runtime error 207 at viereck::platform::RootOfNegative\\(\\)\\+0x\\w+\\.\r\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          InstallFaultTraps();
          Real r = c.fault();
          ConsoleWriteLn(Fixed{r, 1, 1});
        },
        testing::ExitedWithCode(std::atoi(c.expected + 15)), c.expected);
  }
}

}  // namespace
}  // namespace viereck::platform
