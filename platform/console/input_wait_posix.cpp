// The one wait on POSIX: poll() over the sources' descriptors and the read end of a
// pipe that a woken source writes to, so that a signal arriving just before the wait
// still ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "input_wait.h"
#include "platform/core/os_io.h"

namespace viereck::platform {
namespace {

constexpr int kMaxSources = 8;

struct Source {
  bool Used;
  int Fd;  // -1: only woken
  InputReady Ready;
  volatile sig_atomic_t Woken;
  long long DueMs;  // woken at this time on the monotonic clock; 0: no time set
};

struct WaitState {
  Source Sources[kMaxSources];
  int Wake[2];  // the pipe to itself: read end, write end; -1 before the first source
  bool PipeMade;
};
constinit WaitState wait = {};

bool MakePipe() {
  if (wait.PipeMade) return true;
  if (pipe2(wait.Wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wait.PipeMade = true;
  return true;
}

void DrainPipe() {
  char bytes[64];
  while (read(wait.Wake[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

int AddInputSource(InputHandle handle, InputReady ready) {
  if (!MakePipe()) return -1;
  for (int i = 0; i < kMaxSources; ++i) {
    Source& s = wait.Sources[i];
    if (s.Used) continue;
    s.Fd = static_cast<int>(handle);
    s.Ready = ready;
    s.Woken = 0;
    s.DueMs = 0;
    s.Used = true;
    return i;
  }
  return -1;
}

void RemoveInputSource(int source) {
  if (source >= 0 && source < kMaxSources) wait.Sources[source] = {};
}

void WakeInputSource(int source) {
  if (source < 0 || source >= kMaxSources || !wait.Sources[source].Used) return;
  wait.Sources[source].Woken = 1;
  int saved_errno = errno;
  ssize_t n = write(wait.Wake[1], "w", 1);  // a full pipe wakes the wait as well
  (void)n;
  errno = saved_errno;
}

void WakeInputSourceAfter(int source, int ms) {
  if (source < 0 || source >= kMaxSources || !wait.Sources[source].Used) return;
  wait.Sources[source].DueMs = MonotonicMs() + (ms > 0 ? ms : 0);
}

bool WaitForInput(int timeout_ms) {
  pollfd fds[kMaxSources + 1];
  int slot_of[kMaxSources + 1];
  int count = 0;
  long long now = MonotonicMs();
  int timeout = timeout_ms;
  for (int i = 0; i < kMaxSources; ++i) {
    const Source& s = wait.Sources[i];
    if (!s.Used) continue;
    if (s.Woken) timeout = 0;
    if (s.DueMs != 0) {
      const long long left = s.DueMs > now ? s.DueMs - now : 0;
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    if (s.Fd >= 0) {
      fds[count] = {s.Fd, POLLIN, 0};
      slot_of[count++] = i;
    }
  }
  if (wait.PipeMade) {
    fds[count] = {wait.Wake[0], POLLIN, 0};
    slot_of[count++] = -1;
  }
  if (poll(fds, static_cast<nfds_t>(count), timeout) < 0) {
    for (int k = 0; k < count; ++k) fds[k].revents = 0;  // a signal: only what it woke
  }
  if (wait.PipeMade) DrainPipe();
  bool readable[kMaxSources] = {};
  for (int k = 0; k < count; ++k)
    if (slot_of[k] >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) readable[slot_of[k]] = true;
  // In the order they were added; a source woken by one before it (a frame shown wakes
  // the window's keys) runs in the same round.
  now = MonotonicMs();
  bool any = false;
  for (int i = 0; i < kMaxSources; ++i) {
    Source& s = wait.Sources[i];
    const bool due = s.DueMs != 0 && s.DueMs <= now;
    if (!s.Used || !(readable[i] || s.Woken || due)) continue;
    s.Woken = 0;
    if (due) s.DueMs = 0;
    any = true;
    s.Ready(i);
  }
  return any;
}

void ResetInputSources() {
  for (Source& s : wait.Sources) s = {};
}

}  // namespace viereck::platform
