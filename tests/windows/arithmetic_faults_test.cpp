// The arithmetic on Windows: the faults' numbers and places, the function that holds the
// operation named from the program's exports (GoogleTest's regular expressions on
// Windows know no brackets, so the form is checked here with its own), and the x87's
// precision.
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

// A process may start with the x87 at a 53-bit significand (Windows sets 0x27F for a
// new thread): the start of the run sets its 64 bits, which the reals need.
TEST(X87Precision, TheRunComputesWithSixtyFourBits) {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  unsigned short fifty_three = static_cast<unsigned short>((word & ~0x300) | 0x200);
  __asm__ volatile("fldcw %0" : : "m"(fifty_three));
  // 1 + 2^-60 needs 61 bits of significand: at 53 it is 1.
  volatile Real rounded = Opaque(1) + Opaque(0x1p-60L);
  EXPECT_EQ(static_cast<Real>(rounded), 1.0L) << "the unit was not at 53 bits";
  InstallFaultTraps();
  __asm__ volatile("fnstcw %0" : "=m"(word));
  EXPECT_EQ((word >> 8) & 3, 3) << "precision control";
  volatile Real kept = Opaque(1) + Opaque(0x1p-60L);
  EXPECT_EQ(static_cast<Real>(kept) - 1, 0x1p-60L);
}

}  // namespace
}  // namespace viereck::platform
