// The terminal driver of the page's programs: a page has no terminal, so this one only
// says so. Linked into the page's programs ahead of the graphics library, it keeps the
// terminal pictures (cells, sixel, kitty) and their queries out of the page's wasm; the
// programs for node keep the real driver.
#include "platform/graphics/graph_driver.h"

namespace viereck::platform {
namespace {

bool Open(std::string_view, DriverFailure& why) {
  Explain(why, "terminal: the page has no terminal");
  return false;
}

void Close(const Surface&) {}

}  // namespace

const GraphDriver kTerminalDriver = {.Name = "terminal", .Open = Open, .Close = Close};

}  // namespace viereck::platform
