// The picture in memory: 640 by 480 colour numbers of the standard 16-colour palette,
// row by row from the top left, and the pixel work on it (lines, text).
#pragma once

#include <cstdint>
#include <string_view>

namespace viereck::platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Surface {
  uint8_t Pixels[kScreenHeight][kScreenWidth];  // colour numbers 0 to 15
};

struct Rgb {
  uint8_t R, G, B;
};
// The standard 16 colours: black, blue, green, cyan, red, magenta, brown, light grey,
// dark grey, and the light forms of blue, green, cyan, red, magenta, yellow, white.
extern const Rgb kPalette[16];

// 16 bits, the first pixel of a line takes the highest bit; 0xFFFF is solid.
constexpr uint16_t kSolidPattern = 0xFFFF;
constexpr uint16_t kDottedPattern = 0xCCCC;  // two on, two off

// Sets one pixel; positions beyond the edges are cut off.
void PutPixel(Surface& s, int x, int y, uint8_t color);

// A one-pixel line from (x1, y1) to (x2, y2), both end points included, each of its
// pixels visited once. The pattern is counted along the line from its first pixel, so a
// dotted line looks the same on every run, also where the edges cut it.
void PutLine(Surface& s, int x1, int y1, int x2, int y2, uint8_t color, uint16_t pattern);

// Text in the 8 by 8 font, the first cell's top left corner at (x, y), 8 pixels a
// character; only the set pixels of a glyph are drawn.
void PutText(Surface& s, int x, int y, std::string_view text, uint8_t color);

}  // namespace viereck::platform
