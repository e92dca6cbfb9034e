// The ways out of a run, the same on every system: the exit hooks, then the line and
// the exit code. How the process ends and how a place is named are the system's
// (runtime_stop.h).
#include "platform/core/runtime_error.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/core/arithmetic_fault.h"
#include "platform/core/runtime_stop.h"

namespace viereck::platform {
namespace {

constexpr int kMaxHooks = 8;
constinit ExitHook hooks[kMaxHooks] = {};
constinit volatile std::sig_atomic_t hook_count = 0;

// Set from a signal handler, or on Windows from the console's own thread.
static_assert(std::atomic<bool>::is_always_lock_free);
struct BreakHold {
  std::atomic<bool> Held;
  std::atomic<bool> Typed;  // while held
};
constinit BreakHold break_hold = {};

}  // namespace

void HoldCtrlBreak(bool held) { break_hold.Held = held; }

bool CtrlBreakHeldBack() {
  if (!break_hold.Held) return false;
  break_hold.Typed = true;
  return true;
}

void TakeCtrlBreak() {
  if (break_hold.Typed && !break_hold.Held) CtrlBreak();
}

void AddExitHook(ExitHook hook) {
  if (hook_count < kMaxHooks) {
    hooks[hook_count] = hook;
    hook_count = hook_count + 1;
  }
}

void RunExitHooks() {
  HoldExitHooks();
  while (hook_count > 0) {
    hook_count = hook_count - 1;
    hooks[hook_count]();
  }
  ReleaseExitHooks();
}

void Terminate(int code) {
  RunExitHooks();
  EndProcess(code);
}

void RunError(int code, const char* where) {
  RunExitHooks();
  char line[320];
  int length = std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", code, where);
  if (length < 0) length = 0;
  if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
  WriteFinalLine(line, static_cast<std::size_t>(length));
  EndProcess(code);
}

void CtrlBreak() {
  RunExitHooks();
  static const char kMark[] = "^C\r\n";
  WriteFinalLine(kMark, sizeof kMark - 1);
  EndProcess(255);
}

// The location of a check is the call in the function that made it: the return address,
// stepped back into the call.
[[noreturn]] void ArithmeticFault(int code, void* return_address) {
  if (return_address == nullptr) RunError(code, "an arithmetic check");
  char where[256];
  DescribePlace(static_cast<char*>(return_address) - 1, where, sizeof where);
  RunError(code, where);
}

}  // namespace viereck::platform
