// Two calls on the operating system that several platform layers need.
#pragma once

#include <cstddef>

namespace viereck::platform {

// Writes every byte, going on after EINTR; false when a write fails or takes nothing.
// Async-signal-safe, so the exit hooks may use it.
bool WriteAll(int fd, const char* bytes, std::size_t length);

// Milliseconds on the monotonic clock.
long long MonotonicMs();

}  // namespace viereck::platform
