// The terminal picture's pure steps, from colour numbers to the bytes a terminal shows:
// the braille (or ASCII) cell layout, the sampling of pixels into cells, the picture's
// texts placed on cells, and the three encodings (cells, sixel, kitty graphics).
// Nothing here reads the terminal or the environment; the driver does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "surface.h"

namespace viereck::platform {

// Colour numbers row by row; a surface or a test's small art.
struct PixelView {
  const uint8_t* Pixels;
  int Width, Height;
  int Stride;  // bytes from one row to the next
};
PixelView ViewOf(const Surface& s);

// Where encoded bytes go: a buffer that `Full` empties (writes out) when it fills up.
// With `Full` null, bytes beyond the capacity are dropped.
struct Output {
  char* Data;
  std::size_t Capacity;
  std::size_t Length;
  void (*Full)(Output& out);
};
void Put(Output& out, std::string_view text);
void Put(Output& out, int value);

// How colours are written: not at all (NO_COLOR), the terminal's 16 colours, or 24-bit.
enum class ColorMode : uint8_t { None, Ansi16, TrueColor };
void PutColor(Output& out, ColorMode mode, int color);

// The picture in cells of CellWidth by CellHeight dots: braille 2 by 4, ASCII 1 by 2.
// As many dots as the text area allows with the pixels' shape kept, centred; Left and
// Top are the first cell's terminal column and row, counted from 1.
struct CellLayout {
  int CellWidth, CellHeight;
  int DotsX, DotsY;
  int Columns, Rows;
  int Left, Top;
  int16_t DotOfX[kScreenWidth];                // the dot column each pixel column falls in
  int16_t DotOfY[kScreenHeight];               // the dot row each pixel row falls in
  int16_t FirstYOfRow[kScreenHeight / 2 + 1];  // the first pixel row of each cell row
};
void LayoutCells(int columns, int rows, bool braille, int width, int height, CellLayout& layout);

// One cell: its dots (bit j * CellWidth + i for dot column i of dot row j) and the
// colour most of its pixels have (the higher number on a tie); 0 when it has no dots.
struct Cell {
  uint8_t Dots;
  uint8_t Color;
};
// The cells of cell row `row` (layout.Columns of them). Every pixel is looked at once,
// eight at a time where they are black; the glyph pixels of `texts` count as black.
struct PlacedText;
void SampleCellRow(PixelView view, const CellLayout& layout, int row, Cell* cells, const PlacedText* texts = nullptr,
                   int text_count = 0);

// A text the picture holds, as OutTextXY drew it (8 by 8 pixels a character).
struct PictureText {
  int16_t X, Y;
  uint8_t Color;
  uint8_t Length;
  char Chars[80];
};
// True while the surface still shows the text: most of its glyph pixels in its colour.
bool StillShown(PixelView view, const PictureText& text);

// A text placed on cells: its characters from Column of Row on (layout cells, from 0).
// Its glyphs' pixels, from X, Y on (its first character's), are no braille dots: only
// the cells its characters take are covered, so the lines around it show whole.
struct PlacedText {
  int Row, Column;
  int Length;
  const char* Chars;
  uint8_t Color;
  int X, Y;
};
// Places each text at the cell its first visible character's pixels fall in, its
// characters side by side; a text whose row is taken moves down to the next free one.
// Blanks at either end are left out. Returns how many were placed.
int PlaceTexts(const CellLayout& layout, const PictureText* texts, int count, PlacedText* placed);

// The whole cell picture: each row positioned, braille (or ASCII) dots in their colours,
// the placed texts as characters. Starts by clearing the screen.
void EncodeCells(PixelView view, const CellLayout& layout, const PlacedText* texts, int text_count, ColorMode colors,
                 Output& out);

// Sixel: the view at `scale` whole pixels a pixel (1 or more), or reduced by whole
// steps `reduce` (1 or more; each output pixel the commonest non-black colour of its
// block), the 16-colour palette defined once, six-row bands, every pixel painted.
void EncodeSixel(PixelView view, int scale, int reduce, Output& out);

// The picture made smaller: each output pixel the commonest non-black colour of its
// block of pixels, so that every line and every letter's stroke stays, to `width` by
// `height` pixels (at most the view's).
void EncodeSixelSized(PixelView view, int width, int height, Output& out);
// The largest size of `width` by `height`'s shape within `area_x` by `area_y` pixels,
// never larger than `width` by `height` (an unknown area, 0: that size).
void FitSize(int width, int height, int area_x, int area_y, int& fitted_x, int& fitted_y);

// Whether the picture made smaller to fit `room_x` by `room_y` pixels still reads: its
// 8 by 8 letters keep their strokes apart only when few of their rows and columns merge.
// Where it does not, the braille picture with the texts as characters reads better
// (docs/terminal-80x24-braille.png).
bool SmallerPixelsReadable(int room_x, int room_y);

// The room for pixels in a text area of `columns` by `rows` cells that the terminal gives
// as `pixels_x` by `pixels_y` (0: not known): whole cells, without the last row, where a
// terminal would scroll an image that reaches it. A window's size report may count the
// window's border as well (xterm at 106 by 38 cells: 640 by 498 where the text area is
// 636 by 494), always less than a cell: a cell is the whole pixels each cell has.
void RoomForPixels(int columns, int rows, int pixels_x, int pixels_y, int& x, int& y);

// The largest whole scale at which width by height fits `area_x` by `area_y` pixels:
// a positive scale, or a negative whole reduction when it does not fit at 1:1.
// An unknown area (0) gives 1.
int FitScale(int width, int height, int area_x, int area_y);

// The kitty graphics protocol: the view as raw 24-bit pixels, image `id`, transmitted
// and shown at the cursor without moving it, no replies; base64 in chunks of 4096.
// The protocol's frame is an APC string, which tmux and screen take as the pane's title:
// `through_tmux` wraps each in tmux's passthrough (shown where tmux allows passthrough,
// else dropped by tmux; the title stays as it was either way).
void EncodeKittyImage(PixelView view, int reduce, int id, Output& out, bool through_tmux = false);
// The same with the picture as a PNG file (`length` bytes): a few kilobytes where the
// raw pixels are 1.2 MB of base64, which tells over a slow connection.
void EncodeKittyPng(const uint8_t* png, std::size_t length, int id, Output& out, bool through_tmux = false);
// Shows image `id` again at the cursor; removes its placements (`keep_data`) or it.
void EncodeKittyPlace(int id, Output& out, bool through_tmux = false);
void EncodeKittyDelete(int id, bool keep_data, Output& out, bool through_tmux = false);

}  // namespace viereck::platform
