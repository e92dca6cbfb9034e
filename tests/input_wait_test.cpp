/*
 * Checks when WaitForInput returns and which sources it runs: those with a readable descriptor,
 * those woken by a call or a signal handler, and those whose time has come. Each callback appends
 * a word to the shared string ran, which the tests compare to see order and count. The sources are
 * global too, so the fixture resets both.
 */
#include "platform/console/input_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace viereck::platform {
namespace {

// What the sources did, in order.
std::string ran;
int woken_by_signal = -1;
int later = -1;

void First(int) { ran += "first "; }
void Second(int) { ran += "second "; }
void WakesLater(int) {
  ran += "wakes ";
  WakeInputSource(later);
}
// Runs inside a signal handler, so WakeInputSource has to stay async-signal-safe.
void OnAlarm(int) { WakeInputSource(woken_by_signal); }

class InputWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetInputSources();
    ran.clear();
  }
  void TearDown() override { ResetInputSources(); }
};

TEST_F(InputWaitTest, ADescriptorWithSomethingToReadIsReady) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  AddInputSource(fds[0], First);
  EXPECT_FALSE(WaitForInput(0)) << "nothing to read yet";
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_TRUE(WaitForInput(-1));
  EXPECT_EQ(ran, "first ");
  close(fds[0]);
  close(fds[1]);
}

// The terminal picture's resize: a signal handler wakes a wait that has no bound.
TEST_F(InputWaitTest, ASignalHandlerEndsAWaitWithoutBound) {
  // The id must be set before the timer starts, since the handler reads it. An alarm that fires
  // before the wait begins must still count, or the wait would never end.
  woken_by_signal = AddInputSource(kNoInputHandle, First);
  struct sigaction action {
  }, saved{};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &saved);
  itimerval in_50_ms{};
  in_50_ms.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &in_50_ms, nullptr);
  EXPECT_TRUE(WaitForInput(-1));
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_EQ(ran, "first ");
  EXPECT_FALSE(WaitForInput(0)) << "woken once, run once";
}

// A frame shown wakes the window's keys: they are read in the same round, after it.
TEST_F(InputWaitTest, SourcesRunInTheirOrderAndOneWokenMeanwhileInTheSameRound) {
  int wakes = AddInputSource(kNoInputHandle, WakesLater);
  later = AddInputSource(kNoInputHandle, Second);
  int first = AddInputSource(kNoInputHandle, First);
  WakeInputSource(first);
  WakeInputSource(wakes);
  EXPECT_TRUE(WaitForInput(0));
  // Sources run in the order they were added, not woken: first was woken before wakes but comes
  // last.
  EXPECT_EQ(ran, "wakes second first ");
}

TEST_F(InputWaitTest, ASourceWokenAfterATimeRunsWhenItIsDue) {
  int source = AddInputSource(kNoInputHandle, First);
  WakeInputSourceAfter(source, 30);
  EXPECT_FALSE(WaitForInput(0));
  EXPECT_TRUE(WaitForInput(-1)) << "the time due bounds the wait";
  EXPECT_EQ(ran, "first ");
  RemoveInputSource(source);
  EXPECT_FALSE(WaitForInput(0));
}

}  // namespace
}  // namespace viereck::platform
