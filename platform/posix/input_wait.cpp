// The one wait on POSIX: poll() over the sources' descriptors and the read end of a
// pipe that a woken source writes to, so that a signal arriving just before the wait
// still ends it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/input_block.h"

namespace viereck::platform {
namespace {

struct WakeState {
  int Pipe[2];  // the pipe to itself: read end, write end
  bool Made;    // false before the first source
};
constinit WakeState wake = {};

void DrainPipe() {
  char bytes[64];
  while (read(wake.Pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

bool MakeInputWake() {
  if (wake.Made) return true;
  if (pipe2(wake.Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wake.Made = true;
  return true;
}

void RaiseInputWake() {
  if (!wake.Made) return;
  int saved_errno = errno;
  ssize_t n = write(wake.Pipe[1], "w", 1);  // a full pipe wakes the wait as well
  (void)n;
  errno = saved_errno;
}

void BlockForInput(const InputHandle handles[], int count, int timeout_ms, bool ready[]) {
  pollfd fds[kMaxInputSources + 1];
  int n = 0;
  for (; n < count; ++n) fds[n] = {static_cast<int>(handles[n]), POLLIN, 0};
  if (wake.Made) fds[n++] = {wake.Pipe[0], POLLIN, 0};
  if (!wake.Made && (timeout_ms < 0 || timeout_ms > kUnwokenWaitMs)) timeout_ms = kUnwokenWaitMs;
  if (poll(fds, static_cast<nfds_t>(n), timeout_ms) < 0) {
    for (int k = 0; k < n; ++k) fds[k].revents = 0;  // a signal: only what it woke
  }
  if (wake.Made) DrainPipe();
  for (int k = 0; k < count; ++k) ready[k] = (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace viereck::platform
