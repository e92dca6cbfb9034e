// Standard input and output as the operating system has them, for the console: the
// handle its wait waits on, reads that never wait, and what the descriptors are.
// standard_input_posix.cpp on POSIX; another platform puts its own file in its place.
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

// Standard output is a terminal (a console).
bool StandardOutputIsTerminal();

}  // namespace viereck::platform
