#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include "support/death.h"

#include <cmath>

#include "platform/console.h"

namespace viereck::platform {
namespace {

// Keeps the compiler from folding the faulting operation away.
Real Opaque(Real x) {
  volatile Real v = x;
  return v;
}

TEST(RuntimeErrorDeathTest, DivisionByZero) {
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        InstallFaultTraps();
        Real r = Opaque(1) / Opaque(0);
        ConsoleWriteLn(Fixed{r, 1, 1});
      },
      testing::ExitedWithCode(200), "^Runtime error 200 at .+\\.\r\n$");
}

TEST(RuntimeErrorDeathTest, Overflow) {
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        InstallFaultTraps();
        Real r = Opaque(1e4000L) * Opaque(1e4000L);
        ConsoleWriteLn(Fixed{r, 1, 1});
      },
      testing::ExitedWithCode(205), "Runtime error 205 at .+\\.");
}

TEST(RuntimeErrorDeathTest, SquareRootOfANegativeNumber) {
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        InstallFaultTraps();
        Real r = std::sqrt(Opaque(-1));
        ConsoleWriteLn(Fixed{r, 1, 1});
      },
      testing::ExitedWithCode(207), "Runtime error 207 at .+\\.");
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
