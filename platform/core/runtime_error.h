// How the system stops: runtime errors, Ctrl-Break, and the exit hooks that put the
// terminal and the screen back on every way out.
#pragma once

#include "platform/core/real.h"

namespace viereck::platform {

// Writes "Runtime error NNN at WHERE." on the console and ends with exit code NNN.
[[noreturn]] void RunError(int code, const char* where);

// Ctrl-Break: "^C" and a line end on the console, exit code 255.
[[noreturn]] void CtrlBreak();

// While the plot is sent to its device, Ctrl-Break waits for the console's next look at
// the keyboard (the picture's key wait), where the console has always checked it: the
// device then holds the whole plot, not one cut in the middle of a line. Held: a
// Ctrl-Break only marks itself; released, the mark waits for TakeCtrlBreak.
void HoldCtrlBreak(bool held);
// A Ctrl-Break that was held ends the system now; the console calls it where it reads
// keys.
void TakeCtrlBreak();

// Ends the process with `code` after the exit hooks have run.
[[noreturn]] void Terminate(int code);

// Runs once, last added first, on every way out. Hooks may run inside a signal
// handler, so they use only async-signal-safe calls (write, tcsetattr). Who adds one:
// the console (its last collected text), raw mode (the terminal's settings), the
// terminal picture (the alternate screen and the cursor), a picture file (its
// temporary file). The SIGFPE handler itself goes further (it names the faulting
// function with dladdr and the demangler, and formats the line): an arithmetic fault
// is synchronous, in the program's own code, and the process ends right after.
using ExitHook = void (*)();
void AddExitHook(ExitHook hook);
void RunExitHooks();

// A stop from outside (SIGTSTP): the suspend hooks give the terminal back as it was
// found (last added first), the process stops, and on SIGCONT the resume hooks take it
// again (first added first) and have the picture drawn anew. Both kinds may run inside
// a signal handler; a resume may come twice, or without a suspend before it (SIGSTOP).
using SuspendHook = void (*)();
void AddSuspendHooks(SuspendHook suspend, SuspendHook resume);

// Installs the signal handlers: SIGINT is Ctrl-Break, SIGPIPE and SIGXFSZ become failed
// writes; every other signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV, ...) runs the exit hooks and then ends the process
// by that same signal, so the parent sees the true cause; SIGTSTP and SIGCONT run the
// suspend and resume hooks. An integer division by zero, where the processor traps it,
// is runtime error 200.
void InstallFaultTraps();

// The arithmetic faults stop the system: division by zero 200, overflow 205, invalid
// operation 207 (the square root of a negative number, 0 / 0). They are found by these
// checks, not by the processor's traps, so that every processor stops at the same place
// with the same number: aarch64 and WebAssembly do not trap. Each names the function
// that called it as the location, as function+offset. The operands come from the fixed
// corners and settings, and every operation that can overflow is checked where it
// happens, so an operand that is not finite is an overflow before it (205).
Real Divide(Real x, Real y);  // x / y
Real SquareRoot(Real x);      // sqrt(x)
Real Checked(Real x);         // x itself, the result of an operation that may overflow

// Suspends the processor's arithmetic traps, should any be on, while foreign code (SDL,
// libpng, the C library's number conversion) runs, and restores them with clear flags
// afterwards. The system itself leaves them off.
class QuietArithmetic {
 public:
  QuietArithmetic();
  ~QuietArithmetic();
  QuietArithmetic(const QuietArithmetic&) = delete;
  QuietArithmetic& operator=(const QuietArithmetic&) = delete;

 private:
  int saved_;
};

}  // namespace viereck::platform
