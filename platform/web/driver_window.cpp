// The page's canvas is the window of the web build: the surface goes to the page
// through the 16-colour palette, pixel for pixel; the page scales it by whole steps.
// Keys come from the page as the terminal's bytes on standard input, so the canvas has
// no keyboard of its own to attach. Under node there is no page, and the window cannot
// start.
#include <emscripten.h>

#include "platform/graphics/graph_driver.h"

// clang-format off
EM_JS(int, viereck_canvas_open, (const uint8_t* palette), {
  if (!Module.viereckCanvas) return 0;
  Module.viereckCanvas.open(HEAPU8.slice(palette, palette + 48));
  return 1;
});
EM_JS(void, viereck_canvas_present, (const uint8_t* pixels, int width, int height), {
  Module.viereckCanvas.present(HEAPU8.subarray(pixels, pixels + width * height), width, height);
});
EM_JS(void, viereck_canvas_close, (), { Module.viereckCanvas.close(); });
// clang-format on

namespace viereck::platform {
namespace {

static_assert(sizeof(Rgb) == 3, "the page reads the palette as 48 bytes");

bool Open(std::string_view, DriverFailure& why) {
  if (viereck_canvas_open(reinterpret_cast<const uint8_t*>(kPalette)) != 0) return true;
  Explain(why, "window: there is no page to draw in");
  return false;
}

void Present(const Surface& screen) { viereck_canvas_present(&screen.Pixels[0][0], kScreenWidth, kScreenHeight); }

// The page shows the last frame until the picture ends; it stays on the page after.
void Close(const Surface& screen) {
  Present(screen);
  viereck_canvas_close();
}

}  // namespace

const GraphDriver kWindowDriver = {.Name = "window", .Open = Open, .Present = Present, .FrameMs = 15, .Close = Close};

}  // namespace viereck::platform
