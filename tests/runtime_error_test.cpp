#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

#include "support/death.h"

#include <fenv.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/console/console.h"

namespace viereck::platform {
namespace {

// Near the ends of Real's range, whatever its width: twice kHuge overflows, and so does
// kHuge over kTiny (the smallest normal value).
constexpr Real kHuge = std::numeric_limits<Real>::max() * 0.75L;
constexpr Real kTiny = std::numeric_limits<Real>::min();

// Keeps the compiler from folding the operation away.
Real Opaque(Real x) {
  volatile Real v = x;
  return v;
}

// Every processor stops here, whether or not it traps: the checks find the fault, and
// the location is the function that holds the operation, as function+offset (or, where
// the executable exports no symbols, module+offset).
TEST(RuntimeErrorDeathTest, ArithmeticFaults) {
  struct Case {
    const char* what;
    Real (*fault)();
    int error;
  } cases[] = {
      {"division by zero", [] { return Divide(Opaque(1), Opaque(0)); }, 200},
      {"a negative number by zero", [] { return Divide(Opaque(-3), Opaque(-0.0L)); }, 200},
      {"0 / 0", [] { return Divide(Opaque(0), Opaque(0)); }, 207},
      {"a quotient that overflows", [] { return Divide(Opaque(kHuge), Opaque(kTiny)); }, 205},
      {"a product that overflows", [] { return Checked(Opaque(kHuge) * Opaque(kHuge)); }, 205},
      {"a sum that overflows", [] { return Checked(Opaque(kHuge) + Opaque(kHuge)); }, 205},
      {"the square root of a negative number", [] { return SquareRoot(Opaque(-1)); }, 207},
      // An operand that is not finite comes from an overflow before it.
      {"the root of an overflow", [] { return SquareRoot(Opaque(-kHuge) * Opaque(kHuge)); }, 205},
      {"a division of an overflow", [] { return Divide(Opaque(kHuge) * Opaque(kHuge), Opaque(0)); }, 205},
      {"NaN after an overflow", [] { return Checked(Opaque(kHuge) * Opaque(kHuge) * Opaque(0)); }, 205},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          testing_support::StdoutToStderr();
          InstallFaultTraps();
          Real r = c.fault();
          ConsoleWriteLn(Fixed{r, 1, 1});
        },
        testing::ExitedWithCode(c.error),
        "^Runtime error " + std::to_string(c.error) + " at [^ ]+\\+0x[0-9a-f]+\\.\r\n$")
        << c.what;
  }
}

// What the checks let through: the values themselves, bit for bit.
TEST(RuntimeError, ChecksPassOrdinaryValues) {
  EXPECT_EQ(Divide(Opaque(1), Opaque(3)), Opaque(1) / Opaque(3));
  EXPECT_EQ(Divide(Opaque(0), Opaque(-2)), 0);
  EXPECT_TRUE(std::signbit(Divide(Opaque(0), Opaque(-2))));
  EXPECT_EQ(SquareRoot(Opaque(2)), std::sqrt(Opaque(2)));
  EXPECT_TRUE(std::signbit(SquareRoot(Opaque(-0.0L))));  // the root of -0 is -0, no fault
  EXPECT_EQ(Checked(Opaque(-kHuge)), -kHuge);
  // Underflow is no fault: a quotient too small to hold becomes 0.
  EXPECT_EQ(Divide(Opaque(kTiny), Opaque(kHuge)), 0);
}

TEST(RuntimeErrorDeathTest, RunErrorWritesThreeDigits) {
  EXPECT_EXIT((testing_support::StdoutToStderr(), RunError(3, "SelectPlotChannel")), testing::ExitedWithCode(3),
              "^Runtime error 003 at SelectPlotChannel\\.\r\n$");
}

TEST(RuntimeErrorDeathTest, PendingConsoleTextComesFirst) {
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        ConsoleWrite("Punkte:");
        RunError(101, "X");
      },
      testing::ExitedWithCode(101), "^Punkte:Runtime error 101 at X\\.\r\n$");
}

TEST(RuntimeErrorDeathTest, CtrlBreakMark) {
  EXPECT_EXIT((testing_support::StdoutToStderr(), CtrlBreak()), testing::ExitedWithCode(255), "^\\^C\r\n$");
}

// Foreign code runs with the processor's traps off, should anything have turned them on,
// and finds them as they were afterwards.
TEST(QuietArithmetic, SuspendsAndRestoresTheTraps) {
  if (feenableexcept(FE_DIVBYZERO) == -1) GTEST_SKIP() << "this processor does not trap";
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        InstallFaultTraps();
        feenableexcept(FE_DIVBYZERO);
        {
          QuietArithmetic quiet;
          volatile Real r = Opaque(1) / Opaque(0);
          (void)r;
        }
        volatile Real s = Opaque(1) / Opaque(0);
        (void)s;
        _exit(0);
      },
      testing::ExitedWithCode(200), "Runtime error 200");
}

}  // namespace
}  // namespace viereck::platform
