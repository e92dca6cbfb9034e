// Standard input and output as the operating system has them, for the console: the
// handle its wait waits on, reads that never wait, and what the descriptors are.
// Each system has its own standard_input.cpp.
#pragma once

#include <cstddef>

#include "input_wait.h"

namespace viereck::platform {

// What the console's wait waits on for standard input.
InputHandle StandardInputHandle();

// What standard input has now, at most `room` bytes, without waiting: the count, 0 when
// nothing is there yet, -1 when it has ended (end of file, a hung-up terminal, none).
long ReadStandardInput(char* into, std::size_t room);

// The bytes standard input holds at this moment, at most `limit`; `limit` when it
// cannot tell (a device such as /dev/zero).
std::size_t StandardInputWaiting(std::size_t limit);

// Waits at most `timeout_ms` until standard input has something or has ended; false
// when the time ran out. For the terminal's answers, read before any other wait.
bool AwaitStandardInput(int timeout_ms);

// Standard input, standard output is a terminal (a console).
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// The terminal's text area of standard output in cells, and in pixels where it tells
// them (0 otherwise); false when it tells nothing.
bool TerminalArea(int& columns, int& rows, int& pixels_x, int& pixels_y);

// `resized` runs, perhaps inside a signal handler, whenever the terminal's size changes;
// null stops that and puts back what was there before.
void WatchTerminalSize(void (*resized)());

// Throws away what standard output's terminal has not taken yet (the picture on the
// way out). Async-signal-safe.
void DropTerminalOutput();

}  // namespace viereck::platform
