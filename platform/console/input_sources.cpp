// The list of sources of the one wait and the round that runs those ready, the same on
// every platform; how the wait blocks and how a woken source ends it is the platform's
// own (input_block.h).
#include "input_wait.h"

#include <atomic>

#include "input_block.h"
#include "platform/core/os_io.h"

namespace viereck::platform {
namespace {

// A lock-free atomic may be set from a signal handler as from another thread.
static_assert(std::atomic<bool>::is_always_lock_free);

struct Source {
  bool Used;
  InputHandle Handle;  // kNoInputHandle: only woken
  InputReady Ready;
  std::atomic<bool> Woken;  // set from a signal handler or, on Windows, the console's thread
  long long DueMs;          // woken at this time on the monotonic clock; 0: no time set
};
constinit Source sources[kMaxInputSources] = {};

void Clear(Source& s) {
  s.Used = false;
  s.Handle = kNoInputHandle;
  s.Ready = nullptr;
  s.Woken = false;
  s.DueMs = 0;
}

bool Known(int source) { return source >= 0 && source < kMaxInputSources && sources[source].Used; }

}  // namespace

int AddInputSource(InputHandle handle, InputReady ready) {
  for (int i = 0; i < kMaxInputSources; ++i) {
    Source& s = sources[i];
    if (s.Used) continue;
    s.Handle = handle;
    s.Ready = ready;
    s.Woken = false;
    s.DueMs = 0;
    s.Used = true;
    return i;
  }
  return -1;
}

void RemoveInputSource(int source) {
  if (source >= 0 && source < kMaxInputSources) Clear(sources[source]);
}

void WakeInputSource(int source) {
  if (!Known(source)) return;
  sources[source].Woken = true;
  RaiseInputWake();
}

void WakeInputSourceAfter(int source, int ms) {
  if (!Known(source)) return;
  sources[source].DueMs = MonotonicMs() + (ms > 0 ? ms : 0);
}

bool WaitForInput(int timeout_ms) {
  // Made at the first wait, after the files the drivers open at their start: a wake
  // that cannot be made (no descriptor free for it) leaves the wait on the handles, the
  // woken sources looked at in short intervals (input_block.h). A source woken before
  // is seen below.
  MakeInputWake();
  InputHandle handles[kMaxInputSources];
  int slot_of[kMaxInputSources];
  int count = 0;
  long long now = MonotonicMs();
  int timeout = timeout_ms;
  for (int i = 0; i < kMaxInputSources; ++i) {
    const Source& s = sources[i];
    if (!s.Used) continue;
    if (s.Woken) timeout = 0;
    if (s.DueMs != 0) {
      const long long left = s.DueMs > now ? s.DueMs - now : 0;
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    if (s.Handle != kNoInputHandle) {
      handles[count] = s.Handle;
      slot_of[count++] = i;
    }
  }
  bool handle_ready[kMaxInputSources] = {};
  BlockForInput(handles, count, timeout, handle_ready);
  bool readable[kMaxInputSources] = {};
  for (int k = 0; k < count; ++k)
    if (handle_ready[k]) readable[slot_of[k]] = true;
  // In the order they were added; a source woken by one before it (a frame shown wakes
  // the window's keys) runs in the same round.
  now = MonotonicMs();
  bool any = false;
  for (int i = 0; i < kMaxInputSources; ++i) {
    Source& s = sources[i];
    const bool due = s.DueMs != 0 && s.DueMs <= now;
    if (!s.Used || !(readable[i] || s.Woken || due)) continue;
    s.Woken = false;
    if (due) s.DueMs = 0;
    any = true;
    s.Ready(i);
  }
  return any;
}

void ResetInputSources() {
  for (Source& s : sources) Clear(s);
}

}  // namespace viereck::platform
