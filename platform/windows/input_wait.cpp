// The one wait on Windows: MsgWaitForMultipleObjects over the sources' handles (the
// console's input, the pipe reader's event), an event that a woken source sets, and the
// thread's window messages when a source asks for them.
#include <windows.h>

#include "message_queue.h"
#include "platform/console/input_wait.h"
#include "platform/core/os_io.h"

namespace viereck::platform {
namespace {

constexpr int kMaxSources = 8;

struct Source {
  bool Used;
  InputHandle Handle;  // kNoInputHandle: only woken; kWindowMessages: the messages
  InputReady Ready;
  volatile LONG Woken;
  long long DueMs;  // woken at this time on the monotonic clock; 0: no time set
};

struct WaitState {
  Source Sources[kMaxSources];
  HANDLE Wake;  // auto reset, set by a woken source
};
constinit WaitState wait = {};

bool MessageWaiting() {
  MSG message{};
  return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

}  // namespace

int AddInputSource(InputHandle handle, InputReady ready) {
  if (wait.Wake == nullptr) wait.Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wait.Wake == nullptr) return -1;
  for (int i = 0; i < kMaxSources; ++i) {
    Source& s = wait.Sources[i];
    if (s.Used) continue;
    s.Handle = handle;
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

// Also from the console's control handler, on a thread of its own.
void WakeInputSource(int source) {
  if (source < 0 || source >= kMaxSources || !wait.Sources[source].Used) return;
  wait.Sources[source].Woken = 1;
  SetEvent(wait.Wake);
}

void WakeInputSourceAfter(int source, int ms) {
  if (source < 0 || source >= kMaxSources || !wait.Sources[source].Used) return;
  wait.Sources[source].DueMs = MonotonicMs() + (ms > 0 ? ms : 0);
}

bool WaitForInput(int timeout_ms) {
  HANDLE handles[kMaxSources + 1];
  int slot_of[kMaxSources + 1];
  DWORD count = 0;
  bool messages = false;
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
    if (s.Handle == kWindowMessages) {
      messages = true;
    } else if (s.Handle != kNoInputHandle) {
      handles[count] = reinterpret_cast<HANDLE>(s.Handle);
      slot_of[count++] = i;
    }
  }
  if (wait.Wake != nullptr) {
    handles[count] = wait.Wake;
    slot_of[count++] = -1;
  }
  MsgWaitForMultipleObjectsEx(count, count > 0 ? handles : nullptr,
                              timeout < 0 ? INFINITE : static_cast<DWORD>(timeout), messages ? QS_ALLINPUT : 0,
                              messages ? MWMO_INPUTAVAILABLE : 0);
  bool readable[kMaxSources] = {};
  for (DWORD k = 0; k < count; ++k)
    if (slot_of[k] >= 0 && WaitForSingleObject(handles[k], 0) == WAIT_OBJECT_0) readable[slot_of[k]] = true;
  const bool message_waiting = messages && MessageWaiting();
  // In the order they were added; a source woken by one before it (a frame shown wakes
  // the window's keys) runs in the same round.
  now = MonotonicMs();
  bool any = false;
  for (int i = 0; i < kMaxSources; ++i) {
    Source& s = wait.Sources[i];
    const bool due = s.DueMs != 0 && s.DueMs <= now;
    const bool messaged = s.Handle == kWindowMessages && message_waiting;
    if (!s.Used || !(readable[i] || messaged || s.Woken || due)) continue;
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
