// The terminal picture on Windows waits for the console's one wait; until then the
// picture goes to a window or to memory.
#include "platform/graphics/graph_driver.h"

namespace viereck::platform {
namespace {

bool Open(std::string_view, DriverFailure& why) {
  Explain(why, "terminal: no terminal picture on the Windows console yet");
  return false;
}
void Close(const Surface&) {}

}  // namespace

const GraphDriver kTerminalDriver = {.Name = "terminal", .Open = Open, .Close = Close};

}  // namespace viereck::platform
