/*
 * Draws pixels, patterned lines and text into a surface of colour numbers. Lines and glyphs both
 * go through PutPixel, whose bounds check does all the clipping, so shapes may lie partly off the
 * screen.
 */
#include "surface.h"

#include <cstdlib>

#include "font.h"

namespace viereck::platform {

const Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void PutPixel(Surface& s, int x, int y, uint8_t color) {
  if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) s.Pixels[y][x] = color;
}

void PutLine(Surface& s, int x1, int y1, int x2, int y2, uint8_t color, uint16_t pattern) {
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int step_x = x1 < x2 ? 1 : -1;
  int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (unsigned count = 0;; ++count) {
    // The top bit goes with the first pixel: 0xF0F0 gives four on, four off. Clipped pixels use up
    // bits too.
    if ((pattern >> (15 - count % 16)) & 1) PutPixel(s, x, y, color);
    if (x == x2 && y == y2) break;
    // Both tests need this value from before error changes: from (0,0) to (4,2) it is 4, so x and
    // y both step.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void PutText(Surface& s, int x, int y, std::string_view text, uint8_t color) {
  for (char c : text) {
    for (int row = 0; row < kGlyphSize; ++row) {
      uint8_t bits = GlyphRow(static_cast<unsigned char>(c), row);
      // Bit 7 is the leftmost column; clear bits leave the background as it was.
      for (int column = 0; column < kGlyphSize; ++column)
        if (bits & (0x80 >> column)) PutPixel(s, x + column, y + row, color);
    }
    x += kGlyphSize;
  }
}

}  // namespace viereck::platform
