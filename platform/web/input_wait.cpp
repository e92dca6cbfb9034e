// The one wait in WebAssembly. The program must never hold its host: a wait that has
// to block hands control back (asyncify) until the host has a key for standard input or
// the time is up. In the page the keys are the page's; under node they are standard
// input's, through node's own stream (web/node_environment.js), so that node handles
// the signals that come while the program waits.
#include <emscripten.h>

#include "platform/console/input_block.h"

// clang-format off
EM_JS(int, viereck_in_page, (), { return Module.viereckKeys ? 1 : 0; });
EM_JS(int, viereck_page_has_keys, (), { return Module.viereckKeys.has() ? 1 : 0; });
// Resolves to 1 when a key came, 0 when the time was up; -1 waits without a bound.
EM_ASYNC_JS(int, viereck_page_wait, (int timeout_ms), {
  return await Module.viereckKeys.wait(timeout_ms);
});
// clang-format on

namespace viereck::platform {
namespace {

// Marks in `ready` what has something to read now: standard input when the host holds
// a key (or its end), any other source at once.
bool Look(const InputHandle handles[], int count, bool ready[]) {
  bool any = false;
  for (int k = 0; k < count; ++k) {
    ready[k] = handles[k] != 0 || viereck_page_has_keys() != 0;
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
  if (viereck_in_page() == 0) {
    // No host that gives keys: every source counts as ready, and nothing is waited for.
    for (int k = 0; k < count; ++k) ready[k] = true;
    return;
  }
  if (Look(handles, count, ready) || timeout_ms == 0) return;
  viereck_page_wait(timeout_ms);
  Look(handles, count, ready);
}

}  // namespace viereck::platform
