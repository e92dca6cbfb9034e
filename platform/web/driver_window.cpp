// The page's canvas is the window of the web build: the surface goes to the page as the
// canvas's own RGBA pixels, made here through the 16-colour palette, pixel for pixel; the
// page only scales them. Keys come from the page as the terminal's bytes on standard
// input, so the canvas has no keyboard of its own to attach. The texts drawn go to the
// page too, as text for screen readers. Under node there is no page, and the window
// cannot start.
#include <emscripten.h>

#include "platform/graphics/graph_driver.h"

// clang-format off
EM_JS(int, viereck_canvas_open, (), {
  if (!Module.viereckCanvas) return 0;
  Module.viereckCanvas.open();
  return 1;
});
// The view is made afresh for every frame: a grown memory leaves old views empty.
EM_JS(void, viereck_canvas_present, (const uint32_t* rgba, int width, int height), {
  Module.viereckCanvas.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});
EM_JS(void, viereck_canvas_text, (int x, int y, const char* text, int length), {
  Module.viereckCanvas.text(x, y, UTF8ToString(text, length));
});
EM_JS(void, viereck_canvas_close, (), { Module.viereckCanvas.close(); });
// clang-format on

namespace viereck::platform {
namespace {

constinit uint32_t colors[16] = {};
constinit uint32_t frame[kScreenHeight * kScreenWidth] = {};

// Each colour number as the canvas's bytes R, G, B, A in memory (WebAssembly is little
// endian).
bool Open(std::string_view, DriverFailure& why) {
  if (viereck_canvas_open() == 0) {
    Explain(why, "window: there is no page to draw in");
    return false;
  }
  for (int c = 0; c < 16; ++c) {
    colors[c] = kPalette[c].R | static_cast<uint32_t>(kPalette[c].G) << 8 | static_cast<uint32_t>(kPalette[c].B) << 16 |
                0xFF000000u;
  }
  return true;
}

void Present(const Surface& screen) {
  const uint8_t* pixels = &screen.Pixels[0][0];
  for (int i = 0; i < kScreenHeight * kScreenWidth; ++i) frame[i] = colors[pixels[i] & 15];
  viereck_canvas_present(frame, kScreenWidth, kScreenHeight);
}

void Text(int16_t x, int16_t y, std::string_view text, uint8_t) {
  viereck_canvas_text(x, y, text.data(), static_cast<int>(text.size()));
}

// The page shows the last frame until the picture ends; it stays on the page after.
void Close(const Surface& screen) {
  Present(screen);
  viereck_canvas_close();
}

}  // namespace

const GraphDriver kWindowDriver = {
    .Name = "window", .Open = Open, .Present = Present, .FrameMs = 15, .Close = Close, .Text = Text};

}  // namespace viereck::platform
