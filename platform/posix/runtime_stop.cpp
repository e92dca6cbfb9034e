// How the system stops on POSIX: the signal handlers, the process's end, and a place
// named through the dynamic symbols.
#include <cxxabi.h>
#include <dlfcn.h>
#include <fenv.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/os_io.h"
#include "platform/core/runtime_error.h"
#include "platform/core/runtime_stop.h"

namespace viereck::platform {
namespace {

#if !defined(__GLIBC__)
// Without glibc's control of the traps (musl in WebAssembly) there are none to turn on
// or off: the system's own arithmetic is checked, not trapped.
int fegetexcept() { return 0; }
int fedisableexcept(int) { return 0; }
int feenableexcept(int) { return 0; }
#endif

constexpr int kMaxHooks = 8;
constinit SuspendHook suspend_hooks[kMaxHooks] = {};
constinit SuspendHook resume_hooks[kMaxHooks] = {};
constinit volatile sig_atomic_t suspend_count = 0;

int FaultCode(int si_code) {
  switch (si_code) {
    case FPE_INTDIV:
    case FPE_FLTDIV: return 200;
    case FPE_INTOVF:
    case FPE_FLTOVF: return 205;
    default: return 207;
  }
}

}  // namespace

#if defined(__EMSCRIPTEN__)
// WebAssembly has no symbol table to ask and no return addresses to look up: the place
// stays a number, and the demangler (a third of the code) is not linked in.
void DescribePlace(void* address, char* out, std::size_t size) { std::snprintf(out, size, "%p", address); }
#else
// The executable exports its symbols: a place is named as function+offset.
void DescribePlace(void* address, char* out, std::size_t size) {
  Dl_info info{};
  if (address != nullptr && dladdr(address, &info) != 0) {
    auto pc = reinterpret_cast<uintptr_t>(address);
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
      int status = -1;
      char* pretty = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      const char* name = status == 0 && pretty != nullptr ? pretty : info.dli_sname;
      std::snprintf(out, size, "%s+0x%lx", name,
                    static_cast<unsigned long>(pc - reinterpret_cast<uintptr_t>(info.dli_saddr)));
      std::free(pretty);
      return;
    }
    if (info.dli_fname != nullptr) {
      const char* base = std::strrchr(info.dli_fname, '/');
      std::snprintf(out, size, "%s+0x%lx", base != nullptr ? base + 1 : info.dli_fname,
                    static_cast<unsigned long>(pc - reinterpret_cast<uintptr_t>(info.dli_fbase)));
      return;
    }
  }
  std::snprintf(out, size, "%p", address);
}
#endif

namespace {

// The system's own arithmetic does not trap; an integer division by zero does, on
// processors that trap it, and so does floating point where foreign code turned the
// traps on.
void OnArithmeticFault(int, siginfo_t* info, void*) {
#if defined(__i386__) || defined(__x86_64__)
  // The x87 unit still holds the pending exception; clear it before anything else
  // touches a floating-point register.
  __asm__ volatile("fnclex");
#endif
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
  char where[256];
  DescribePlace(info->si_addr, where, sizeof where);
  RunError(FaultCode(info->si_code), where);
}

void OnInterrupt(int) {
  if (!CtrlBreakHeldBack()) CtrlBreak();
}

// Signals whose default action ends the process; each is re-raised with that action
// after the exit hooks, so the parent sees the true cause. SIGINT (Ctrl-Break), SIGPIPE
// and SIGXFSZ (failed writes) have their own ways.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM,
    SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT, SIGILL,
};

void Mask(int how, int signal_number) {
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal_number);
  sigprocmask(how, &just, nullptr);
}
void Unblock(int signal_number) { Mask(SIG_UNBLOCK, signal_number); }

void OnTermination(int signal_number) {
  RunExitHooks();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  Unblock(signal_number);  // the process ends here, by the signal's own default action
}

// The handlers run on a stack of their own: a stack that has run out (a small
// `ulimit -s`) has no room for the frame of the handler that puts the terminal back.
#if VIERECK_HAVE_SIGALTSTACK
constexpr std::size_t kHandlerStackBytes = 64 * 1024;
alignas(16) constinit char handler_stack[kHandlerStackBytes] = {};
#endif

struct StackBounds {
  uintptr_t Top;    // near the start of the program's stack
  uintptr_t Limit;  // what `ulimit -s` lets it grow to; 0 without a limit
};
constinit StackBounds stack_bounds = {};

// Between the stack's limit and the next mapping below it the system keeps a gap; a
// fault in it or in the stack is the stack running out.
constexpr uintptr_t kStackGapBytes = 2u << 20;

#if !defined(__SANITIZE_ADDRESS__)
bool InStack(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  return stack_bounds.Limit != 0 && at < stack_bounds.Top &&
         stack_bounds.Top - at <= stack_bounds.Limit + kStackGapBytes;
}

// A memory fault: the terminal goes back, a stack that ran out is said, and the process
// ends by the signal.
void OnMemoryFault(int signal_number, siginfo_t* info, void*) {
  RunExitHooks();
  if (info != nullptr && info->si_code > 0 && InStack(info->si_addr)) {
    char line[96];
    int length = std::snprintf(line, sizeof line, "viereck: the stack ran out (ulimit -s: %lu KiB)\n",
                               static_cast<unsigned long>(stack_bounds.Limit / 1024));
    if (length > 0) WriteAll(STDERR_FILENO, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  Unblock(signal_number);
}
#endif

// A handler runs with the other signals held back, so that the hooks are not entered
// twice; SIGCONT and the terminal's SIGTTOU stay open, or a stop could never end.
void HoldBackOthers(sigset_t& mask) {
  sigfillset(&mask);
  sigdelset(&mask, SIGCONT);
  sigdelset(&mask, SIGTTOU);
  sigdelset(&mask, SIGTTIN);
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK;
  HoldBackOthers(action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void RunResumeHooks() {
  for (int i = 0; i < suspend_count; ++i) resume_hooks[i]();
}

// Inside OnStop: the SIGCONT that ends the stop leaves the taking back to it.
constinit volatile sig_atomic_t stopping = 0;

// The terminal goes back as found, then the process stops as SIGTSTP would stop it.
void OnStop(int signal_number) {
  int saved_errno = errno;
  for (int i = suspend_count; i > 0; --i) suspend_hooks[i - 1]();
  stopping = 1;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  // Stopped here until SIGCONT. A stop that comes again before the block below stops
  // the process the same way, the terminal still as found.
  Unblock(signal_number);
  Mask(SIG_BLOCK, signal_number);
  Handle(signal_number, OnStop);
  stopping = 0;
  // Taken back here too: in a process group without a job-control parent the system
  // discards the stop, and no SIGCONT comes. A stop meanwhile waits until the handler
  // returns, and then finds the terminal taken.
  RunResumeHooks();
  errno = saved_errno;
}

void OnContinue(int) {
  if (stopping) return;
  int saved_errno = errno;
  RunResumeHooks();
  errno = saved_errno;
}

// The signals the program's own faults raise (and abort), not sent from outside.
bool RaisedByFault(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT: return true;
    default: return false;
  }
}

bool IgnoredAtStart(int signal_number) {
  struct sigaction found {};
  return sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

}  // namespace

void AddSuspendHooks(SuspendHook suspend, SuspendHook resume) {
  if (suspend_count < kMaxHooks) {
    suspend_hooks[suspend_count] = suspend;
    resume_hooks[suspend_count] = resume;
    suspend_count = suspend_count + 1;
  }
}

void EndProcess(int code) { _exit(code); }

void WriteFinalLine(const char* text, std::size_t length) {
  ssize_t n = write(STDOUT_FILENO, text, length);
  if (n != static_cast<ssize_t>(length)) WriteAll(STDERR_FILENO, text, length);
}

// A handler that runs the hooks holds the other signals back already.
void HoldExitHooks() {}
void ReleaseExitHooks() {}

void InstallFaultTraps() {
#if VIERECK_HAVE_SIGALTSTACK
  stack_t found{};
  if (sigaltstack(nullptr, &found) == 0 && (found.ss_flags & SS_DISABLE) != 0) {  // a sanitizer's stays
    stack_t own{};
    own.ss_sp = handler_stack;
    own.ss_size = sizeof handler_stack;
    sigaltstack(&own, nullptr);
  }
#endif
  rlimit stack_limit{};
  stack_bounds.Top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (getrlimit(RLIMIT_STACK, &stack_limit) == 0 && stack_limit.rlim_cur != RLIM_INFINITY)
    stack_bounds.Limit = static_cast<uintptr_t>(stack_limit.rlim_cur);
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  // A signal sent from outside that was ignored at the start stays ignored: a hang-up
  // under nohup, SIGINT and SIGQUIT of a script's `viereck &` (the script's Ctrl-C is
  // not the program's). The faults of the program itself are always caught.
  if (!IgnoredAtStart(SIGINT)) Handle(SIGINT, OnInterrupt);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGXFSZ, SIG_IGN);  // a file size limit is then a failed write (101), not a core dump
  for (int signal_number : kEndingSignals) {
    if (!RaisedByFault(signal_number) && IgnoredAtStart(signal_number)) continue;
    Handle(signal_number, OnTermination);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) Handle(signal_number, OnTermination);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reports these itself; elsewhere the terminal is put back first.
  constexpr int kMemoryFaults[] = {SIGSEGV, SIGBUS};
  for (int signal_number : kMemoryFaults) {
    struct sigaction fault {};
    fault.sa_sigaction = OnMemoryFault;
    fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
    HoldBackOthers(fault.sa_mask);
    sigaction(signal_number, &fault, nullptr);
  }
#endif
  // A shell without job control has SIGTSTP ignored; then nothing stops the program.
  if (!IgnoredAtStart(SIGTSTP)) Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
}

QuietArithmetic::QuietArithmetic() : saved_(fegetexcept()) {
  if (saved_ != 0) fedisableexcept(FE_ALL_EXCEPT);
}

QuietArithmetic::~QuietArithmetic() {
  if (saved_ != 0) {
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(saved_);
  }
}

}  // namespace viereck::platform
