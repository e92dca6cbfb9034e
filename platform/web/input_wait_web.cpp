// The one wait in WebAssembly. In the page the program must never hold the browser: a
// wait that has to block hands control back to the page (asyncify) until the page has
// a key for standard input or the time is up. Under node, standard input is the
// process's own and a read of it blocks, so a source with a handle counts as ready at
// once, and a wait for time alone sleeps.
#include <emscripten.h>

#include <climits>

#include "platform/console/input_wait.h"
#include "platform/core/os_io.h"

// clang-format off
EM_JS(int, viereck_in_page, (), { return Module.viereckKeys ? 1 : 0; });
EM_JS(int, viereck_page_has_keys, (), { return Module.viereckKeys.has() ? 1 : 0; });
// Resolves to 1 when a key came, 0 when the time was up; -1 waits without a bound.
EM_ASYNC_JS(int, viereck_page_wait, (int timeout_ms), {
  return await Module.viereckKeys.wait(timeout_ms);
});
EM_JS(void, viereck_node_sleep, (int ms), {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
});
// clang-format on

namespace viereck::platform {
namespace {

constexpr int kMaxSources = 8;

struct Source {
  bool Used;
  InputHandle Handle;  // kNoInputHandle: only woken
  InputReady Ready;
  bool Woken;
  long long DueMs;  // woken at this time on the monotonic clock; 0: no time set
};
constinit Source sources[kMaxSources] = {};

// A source with a handle has something to read: in the page, standard input when the
// page holds a key; under node, always (its read waits).
bool HandleReady(InputHandle handle, bool in_page) {
  if (!in_page) return true;
  return handle != 0 || viereck_page_has_keys() != 0;
}

// What is ready now, marked in `ready`; the time to the next due source in `next_ms`
// (-1: none due).
bool Look(bool ready[kMaxSources], long long now, bool in_page, int& next_ms) {
  bool any = false;
  next_ms = -1;
  for (int i = 0; i < kMaxSources; ++i) {
    const Source& s = sources[i];
    ready[i] = false;
    if (!s.Used) continue;
    ready[i] =
        s.Woken || (s.DueMs != 0 && s.DueMs <= now) || (s.Handle != kNoInputHandle && HandleReady(s.Handle, in_page));
    any = any || ready[i];
    if (s.DueMs > now) {
      const long long left = s.DueMs - now < INT_MAX ? s.DueMs - now : INT_MAX;
      if (next_ms < 0 || left < next_ms) next_ms = static_cast<int>(left);
    }
  }
  return any;
}

}  // namespace

int AddInputSource(InputHandle handle, InputReady ready) {
  for (int i = 0; i < kMaxSources; ++i) {
    if (sources[i].Used) continue;
    sources[i] = {true, handle, ready, false, 0};
    return i;
  }
  return -1;
}

void RemoveInputSource(int source) {
  if (source >= 0 && source < kMaxSources) sources[source] = {};
}

// There are no signals here to wake a wait from outside; a woken source only makes the
// next wait return at once.
void WakeInputSource(int source) {
  if (source >= 0 && source < kMaxSources && sources[source].Used) sources[source].Woken = true;
}

void WakeInputSourceAfter(int source, int ms) {
  if (source < 0 || source >= kMaxSources || !sources[source].Used) return;
  sources[source].DueMs = MonotonicMs() + (ms > 0 ? ms : 0);
}

bool WaitForInput(int timeout_ms) {
  const bool in_page = viereck_in_page() != 0;
  const long long start = MonotonicMs();
  bool ready[kMaxSources];
  int next_ms = -1;
  bool any = Look(ready, start, in_page, next_ms);
  if (!any && timeout_ms != 0) {
    int wait_ms = timeout_ms;
    if (next_ms >= 0 && (wait_ms < 0 || next_ms < wait_ms)) wait_ms = next_ms;
    if (in_page) {
      viereck_page_wait(wait_ms);
    } else if (wait_ms >= 0) {
      viereck_node_sleep(wait_ms);
    } else {
      return false;  // nothing under node can ever come: not a wait without end
    }
    any = Look(ready, MonotonicMs(), in_page, next_ms);
  }
  if (!any) return false;
  const long long now = MonotonicMs();
  for (int i = 0; i < kMaxSources; ++i) {
    Source& s = sources[i];
    if (!ready[i] || !s.Used) continue;  // removed by a source run before it
    s.Woken = false;
    if (s.DueMs != 0 && s.DueMs <= now) s.DueMs = 0;
    s.Ready(i);
  }
  return true;
}

void ResetInputSources() {
  for (Source& s : sources) s = {};
}

}  // namespace viereck::platform
