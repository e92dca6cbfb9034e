#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

#include "support/death.h"

#include <cmath>
#include <string>

#include "platform/console/console.h"

namespace viereck::platform {
namespace {

// Keeps the compiler from folding the faulting operation away.
Real Opaque(Real x) {
  volatile Real v = x;
  return v;
}

TEST(RuntimeErrorDeathTest, ArithmeticFaults) {
  struct Case {
    const char* what;
    Real (*fault)();
    int error;
  } cases[] = {
      {"division by zero", [] { return Opaque(1) / Opaque(0); }, 200},
      {"overflow", [] { return Opaque(1e4000L) * Opaque(1e4000L); }, 205},
      {"the square root of a negative number", [] { return std::sqrt(Opaque(-1)); }, 207},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          testing_support::StdoutToStderr();
          InstallFaultTraps();
          Real r = c.fault();
          ConsoleWriteLn(Fixed{r, 1, 1});
        },
        testing::ExitedWithCode(c.error), "^Runtime error " + std::to_string(c.error) + " at .+\\.\r\n$")
        << c.what;
  }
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

TEST(QuietArithmetic, SuspendsAndRestoresTheTraps) {
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        InstallFaultTraps();
        {
          QuietArithmetic quiet;
          volatile Real r = Opaque(1) / Opaque(0);
          (void)r;
        }
        Real s = Opaque(1) / Opaque(0);
        ConsoleWriteLn(Fixed{s, 1, 1});
      },
      testing::ExitedWithCode(200), "Runtime error 200");
}

}  // namespace
}  // namespace viereck::platform
