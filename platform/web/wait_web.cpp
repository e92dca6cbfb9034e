// Waiting for keys in WebAssembly. In the page the program must never hold the
// browser: a wait hands control back to the page (asyncify) until the page has a key
// for standard input or the time is up. Under node, standard input is the process's
// own and a read of it blocks, so it counts as ready at once.
#include <emscripten.h>

#include "wait_web.h"

// clang-format off
EM_JS(int, viereck_in_page, (), { return Module.viereckKeys ? 1 : 0; });
EM_JS(int, viereck_page_has_keys, (), { return Module.viereckKeys.has() ? 1 : 0; });
EM_ASYNC_JS(int, viereck_page_wait, (int timeout_ms), {
  return await Module.viereckKeys.wait(timeout_ms);
});
// clang-format on

namespace viereck::platform {

bool WaitForStandardInput(int timeout_ms) {
  if (viereck_in_page() == 0) return true;
  // A look without waiting does not hand control over: that costs the page a frame.
  if (timeout_ms == 0) return viereck_page_has_keys() != 0;
  return viereck_page_wait(timeout_ms) != 0;
}

}  // namespace viereck::platform
