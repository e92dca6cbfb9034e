// The one wait on Windows: MsgWaitForMultipleObjects over the sources' handles (the
// console's input, the pipe reader's event), an event that a woken source sets, and the
// thread's window messages when a source asks for them.
#include <windows.h>

#include "message_queue.h"
#include "platform/console/input_block.h"

namespace viereck::platform {
namespace {

struct WakeState {
  HANDLE Event;  // auto reset, set by a woken source; nullptr before the first wait
};
constinit WakeState wake = {};

bool MessageWaiting() {
  MSG message{};
  return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

}  // namespace

bool MakeInputWake() {
  if (wake.Event == nullptr) wake.Event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return wake.Event != nullptr;
}

// Also from the console's control handler, on a thread of its own.
void RaiseInputWake() { SetEvent(wake.Event); }

void BlockForInput(const InputHandle handles[], int count, int timeout_ms, bool ready[]) {
  HANDLE objects[kMaxInputSources + 1];
  int handle_of[kMaxInputSources + 1];
  DWORD n = 0;
  bool messages = false;
  for (int k = 0; k < count; ++k) {
    if (handles[k] == kWindowMessages) {
      messages = true;
    } else {
      objects[n] = reinterpret_cast<HANDLE>(handles[k]);
      handle_of[n++] = k;
    }
  }
  if (wake.Event != nullptr) {
    objects[n] = wake.Event;
    handle_of[n++] = -1;
  } else if (timeout_ms < 0 || timeout_ms > kUnwokenWaitMs) {
    timeout_ms = kUnwokenWaitMs;
  }
  MsgWaitForMultipleObjectsEx(n, n > 0 ? objects : nullptr, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms),
                              messages ? QS_ALLINPUT : 0, messages ? MWMO_INPUTAVAILABLE : 0);
  for (DWORD j = 0; j < n; ++j)
    if (handle_of[j] >= 0) ready[handle_of[j]] = WaitForSingleObject(objects[j], 0) == WAIT_OBJECT_0;
  const bool message_waiting = messages && MessageWaiting();
  for (int k = 0; k < count; ++k)
    if (handles[k] == kWindowMessages) ready[k] = message_waiting;
}

}  // namespace viereck::platform
