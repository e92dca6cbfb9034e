// What the one wait needs of its platform, beside the list of sources that
// input_sources.cpp keeps: a wake that ends a blocking wait, and the blocking wait
// itself, in the system's input_wait.cpp: on POSIX with poll() and a pipe to itself.
#pragma once

#include "input_wait.h"

namespace viereck::platform {

// The most sources the list holds, and so the most handles a wait waits on.
constexpr int kMaxInputSources = 8;

// Makes what RaiseInputWake needs, once, at the start of a wait; false when it cannot
// be made (no descriptor free), and tried again at the next wait.
bool MakeInputWake();

// Without the wake a signal's wake is seen no later than this: BlockForInput waits at
// most this long at a time.
constexpr int kUnwokenWaitMs = 50;

// Ends the blocking wait now, or makes the next one return at once; without the wake,
// the wait sees it within kUnwokenWaitMs. Async-signal-safe.
void RaiseInputWake();

// Blocks at most `timeout_ms` (-1: without a bound, 0: not at all) until one of the
// `count` sources' handles has something to read (or has ended) or a wake is raised,
// then sets ready[k] for each handle handles[k] that has. A signal that interrupts the
// wait ends it early, with no handle ready.
void BlockForInput(const InputHandle handles[], int count, int timeout_ms, bool ready[]);

}  // namespace viereck::platform
