// Two calls on the operating system that several platform layers need.
#pragma once

#include <cstddef>

namespace viereck::platform {

constexpr int kStandardOutput = 1;  // the descriptor of standard output
constexpr int kStandardError = 2;

// Writes every byte, going on after EINTR, and waiting for room where the descriptor
// is non-blocking; false when a write fails or takes nothing. Async-signal-safe, so the
// exit hooks may use it.
bool WriteAll(int fd, const char* bytes, std::size_t length);

// A descriptor of its own on standard output, not inherited by programs started later;
// -1 with errno set on failure.
int DuplicateStandardOutput();

// Milliseconds on the monotonic clock.
long long MonotonicMs();

}  // namespace viereck::platform
