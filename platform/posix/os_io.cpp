/*
 * Thin POSIX calls for the rest of the program: environment lookup, complete writes to a
 * descriptor, a spare standard output and a steady millisecond clock.
 */
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace viereck::platform {

const char kCom1Device[] = "/dev/ttyS0";
const char kLpt1Device[] = "/dev/lp0";

const char* EnvironmentVariable(const char* name) { return std::getenv(name); }

bool WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by another program (the terminal's file
      // description is shared): wait until it takes more, or is closed.
      pollfd out{fd, POLLOUT, 0};
      // An interrupted poll leaves revents at 0, so the check below passes and the write is tried
      // again.
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
      if ((out.revents & POLLOUT) == 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// The copy gets the lowest free number from 3 up, so it never fills a closed standard stream's
// place; -1 on failure.
int DuplicateStandardOutput() { return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3); }

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace viereck::platform
