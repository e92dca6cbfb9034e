/*
 * Draws lines and text by writing colour numbers straight into the surface's array, clipped to its
 * edges. PutLine gives solid horizontal and vertical lines to a clamped fill and walks the others
 * pixel by pixel; PutText copies glyph rows. Both go through PutPixel where a position may lie
 * outside. Colours are stored unmasked, so callers keep them within kPalette's 0 to 15.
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

namespace {

int Lowest(int a, int b) { return a < b ? a : b; }
int Highest(int a, int b) { return a < b ? b : a; }

// A solid line along a row or a column, the most common in the picture (frame, axes,
// ticks): its pixels on the surface written straight, without a test for each.
bool PutStraight(Surface& s, int x1, int y1, int x2, int y2, uint8_t color) {
  if (y1 == y2) {
    // True means handled, though nothing is drawn: PutLine must not walk the line again.
    if (y1 < 0 || y1 >= kScreenHeight) return true;
    // Clamping both ends keeps the writes in bounds: 700 to -5 fills 0 to 639, while 650 to 700
    // gives left 650, right 639 and no pass.
    int left = Highest(Lowest(x1, x2), 0);
    int right = Lowest(Highest(x1, x2), kScreenWidth - 1);
    for (int x = left; x <= right; ++x) s.Pixels[y1][x] = color;
    return true;
  }
  if (x1 == x2) {
    if (x1 < 0 || x1 >= kScreenWidth) return true;
    int top = Highest(Lowest(y1, y2), 0);
    int bottom = Lowest(Highest(y1, y2), kScreenHeight - 1);
    for (int y = top; y <= bottom; ++y) s.Pixels[y][x1] = color;
    return true;
  }
  return false;
}

}  // namespace

void PutLine(Surface& s, int x1, int y1, int x2, int y2, uint8_t color, uint16_t pattern) {
  if (pattern == kSolidPattern && PutStraight(s, x1, y1, x2, y2, color)) return;
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int step_x = x1 < x2 ? 1 : -1;
  int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (unsigned count = 0;; ++count) {
    if ((pattern >> (15 - count % 16)) & 1) PutPixel(s, x, y, color);
    if (x == x2 && y == y2) break;
    // Taken once before both tests, so one pass can step diagonally. From (0, 0) to (4, 2) error
    // starts at 2, twice is 4, and both tests pass: the next pixel is (1, 1).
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
    if (x >= 0 && x + kGlyphSize <= kScreenWidth && y >= 0 && y + kGlyphSize <= kScreenHeight) {
      // The whole cell on the surface: no test for each pixel.
      for (int row = 0; row < kGlyphSize; ++row) {
        uint8_t bits = GlyphRow(static_cast<unsigned char>(c), row);
        uint8_t* pixels = &s.Pixels[y + row][x];
        // Ends once no set bits remain, so a blank row costs nothing.
        for (int column = 0; bits != 0; ++column, bits = static_cast<uint8_t>(bits << 1))
          if (bits & 0x80) pixels[column] = color;
      }
      x += kGlyphSize;
      continue;
    }
    for (int row = 0; row < kGlyphSize; ++row) {
      uint8_t bits = GlyphRow(static_cast<unsigned char>(c), row);
      for (int column = 0; column < kGlyphSize; ++column)
        if (bits & (0x80 >> column)) PutPixel(s, x + column, y + row, color);
    }
    x += kGlyphSize;
  }
}

}  // namespace viereck::platform
