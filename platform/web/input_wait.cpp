// The one wait in WebAssembly. In the page the program must never hold the browser: a
// wait that has to block hands control back to the page (asyncify) until the page has
// a key for standard input or the time is up. Under node, standard input is the
// process's own and a read of it blocks, so a source with a handle counts as ready at
// once, and a wait for time alone sleeps.
#include <emscripten.h>

#include "platform/console/input_block.h"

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

// A source with a handle has something to read: in the page, standard input when the
// page holds a key; under node, always (its read waits).
bool HandleReady(InputHandle handle, bool in_page) {
  if (!in_page) return true;
  return handle != 0 || viereck_page_has_keys() != 0;
}

// Marks in `ready` what has something to read now.
bool Look(const InputHandle handles[], int count, bool in_page, bool ready[]) {
  bool any = false;
  for (int k = 0; k < count; ++k) {
    ready[k] = HandleReady(handles[k], in_page);
    any = any || ready[k];
  }
  return any;
}

}  // namespace

bool MakeInputWake() { return true; }

// There are no signals here to wake a wait from outside; a woken source only makes the
// next wait return at once.
void RaiseInputWake() {}

void BlockForInput(const InputHandle handles[], int count, int timeout_ms, bool ready[]) {
  const bool in_page = viereck_in_page() != 0;
  if (Look(handles, count, in_page, ready) || timeout_ms == 0) return;
  if (in_page) {
    viereck_page_wait(timeout_ms);
  } else if (timeout_ms >= 0) {
    viereck_node_sleep(timeout_ms);
  } else {
    return;  // nothing under node can ever come: not a wait without end
  }
  Look(handles, count, in_page, ready);
}

}  // namespace viereck::platform
