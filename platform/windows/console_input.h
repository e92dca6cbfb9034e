// Standard input on Windows as the bytes a terminal would send. A console's key events
// become the characters and VT sequences the key decoder knows (a cursor key ESC [ A,
// F1 ESC O P), typed in raw mode; a pipe is read by a thread of its own, so that a wait
// can wait for it as for the console; a file or NUL is read as it stands. Every wait
// also wakes for the messages of the program's window.
#pragma once

#include <cstddef>

namespace viereck::platform {

// Raw mode on a console: no echo, no line editing, Ctrl-C still Ctrl-Break; VT output
// for the screen's escape sequences. Idempotent; false when standard input is no
// console. The console's modes come back on every way out.
bool TakeConsoleInput();
// Puts back the modes found.
void RestoreConsoleInput();

// Waits up to `timeout_ms` (-1: without end) for input or a window message, then moves
// what standard input has, at most `room` bytes, into `into`. Returns the count; `ended`
// is set once input has ended.
std::size_t ReadConsoleBytes(char* into, std::size_t room, int timeout_ms, bool& ended);

// The bytes standard input holds at this moment, as far as can be told; `room` when it
// cannot say.
std::size_t WaitingConsoleBytes(std::size_t room);

// True when standard output is a console (or a terminal under wine).
bool OutputIsConsole();

}  // namespace viereck::platform
