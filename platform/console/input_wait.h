// The one wait of the program: every source of input, and of events that must be
// handled while the program waits for a key, in one small list, and one wait over all
// of them. A source is a handle that can be waited on (standard input, the window's
// connection to its display) or none at all: a source that is only woken, from a signal
// handler (a resize, a stop ended) or by the program itself (a frame to show).
//
// input_sources.cpp keeps the list and runs the sources, on every platform; how the
// wait blocks is the platform's own (input_block.h, in the system's input_wait.cpp):
// POSIX waits with poll() and wakes through a pipe to itself.
#pragma once

#include <cstdint>

namespace viereck::platform {

// A descriptor on POSIX; what the platform's own wait waits on elsewhere.
using InputHandle = std::intptr_t;
constexpr InputHandle kNoInputHandle = -1;

// Runs inside WaitForInput for the source `source` that is ready.
using InputReady = void (*)(int source);

// Adds a source: `ready` runs when `handle` has something to read (or has ended: the
// source must then be removed or read to its end) and whenever the source was woken.
// Returns the source's number, -1 when the list is full.
int AddInputSource(InputHandle handle, InputReady ready);
// A source that is not there is ignored; -1 too.
void RemoveInputSource(int source);

// The source's `ready` runs in the next wait, which then does not block.
// Async-signal-safe.
void WakeInputSource(int source);
// As WakeInputSource, `ms` from now; a later call replaces an earlier one. Not from a
// signal handler.
void WakeInputSourceAfter(int source, int ms);

// Waits at most `timeout_ms` (-1: without a bound, 0: not at all) until a source is
// ready or woken, then runs `ready` of each that is, in the order they were added.
// Returns false when none was. A signal that interrupts the wait ends it early.
bool WaitForInput(int timeout_ms);

// Every source removed (tests).
void ResetInputSources();

}  // namespace viereck::platform
