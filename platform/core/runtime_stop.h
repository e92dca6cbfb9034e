// What a system's runtime_stop.cpp gives the stops of runtime_error.cpp, besides the
// handlers and traps that lead to them (InstallFaultTraps, QuietArithmetic).
#pragma once

#include <cstddef>

namespace viereck::platform {

// Ends the process with `code` at once: no destructor and no atexit handler runs.
[[noreturn]] void EndProcess(int code);

// The run's last line, on standard output; when that cannot take it (the very failure
// being reported, say), on standard error. Safe inside a signal handler.
void WriteFinalLine(const char* text, std::size_t length);

// Names the place `address` in the program as function+offset or, failing that, as
// module+offset for addr2line.
void DescribePlace(void* address, char* out, std::size_t size);

// Inside the handler of Ctrl-Break: true when it is held back (HoldCtrlBreak), and then
// marked for TakeCtrlBreak. Safe inside a signal handler and on another thread.
bool CtrlBreakHeldBack();

// One way out at a time: the exit hooks run between the two (a Windows Ctrl-C comes on
// a thread of its own; a POSIX handler holds the other signals back itself).
void HoldExitHooks();
void ReleaseExitHooks();

}  // namespace viereck::platform
