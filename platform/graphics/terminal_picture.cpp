#include "terminal_picture.h"

#include <algorithm>
#include <cstring>

#include "font.h"
#include "platform/core/number_text.h"

namespace viereck::platform {
namespace {

constexpr int kMaxColumns = kScreenWidth;  // an ASCII cell is one dot wide

// Braille dots 1 2 3 7 run down the left column, 4 5 6 8 down the right.
constexpr int kBrailleBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};

void PutBraille(Output& out, int dots) {
  int code = 0x2800;
  for (int d = 0; d < 8; ++d)
    if (dots & (1 << d)) code |= kBrailleBit[d];
  const char utf8[3] = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (code & 0x3F))};
  Put(out, std::string_view(utf8, 3));
}

// The commonest colour of `counts` among 1 to 15, the higher number on a tie.
uint8_t Commonest(const uint16_t* counts) {
  int color = 15;
  for (int c = 1; c < 16; ++c)
    if (counts[c] >= counts[color]) color = c;
  return static_cast<uint8_t>(color);
}

}  // namespace

PixelView ViewOf(const Surface& s) { return {&s.Pixels[0][0], kScreenWidth, kScreenHeight, kScreenWidth}; }

void Put(Output& out, std::string_view text) {
  while (!text.empty()) {
    if (out.Length == out.Capacity) {
      if (out.Full == nullptr) return;
      out.Full(out);
    }
    std::size_t n = out.Capacity - out.Length < text.size() ? out.Capacity - out.Length : text.size();
    std::memcpy(out.Data + out.Length, text.data(), n);
    out.Length += n;
    text.remove_prefix(n);
  }
}

void Put(Output& out, int value) { Put(out, FormatInteger(value).View()); }

void PutColor(Output& out, ColorMode mode, int color) {
  if (mode == ColorMode::None) return;
  if (mode == ColorMode::TrueColor) {
    const Rgb& c = kPalette[color];
    Put(out, "\x1b[38;2;");
    Put(out, c.R);
    Put(out, ";");
    Put(out, c.G);
    Put(out, ";");
    Put(out, c.B);
    Put(out, "m");
    return;
  }
  // The terminal's own 16 colours, in its order: black, red, green, yellow, blue, ...
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Put(out, "\x1b[");
  Put(out, (color < 8 ? 30 : 90) + kAnsi[color % 8]);
  Put(out, "m");
}

void LayoutCells(int columns, int rows, bool braille, int width, int height, CellLayout& layout) {
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  const int cw = braille ? 2 : 1, ch = braille ? 4 : 2;
  layout.CellWidth = cw;
  layout.CellHeight = ch;
  // As many dots as the terminal allows, the pixels' shape kept, never more than pixels.
  int dots_x = columns * cw, dots_y = rows * ch;
  if (width * dots_y >= height * dots_x) {
    if (dots_x > width) dots_x = width;
    dots_y = (height * dots_x + width - 1) / width;
  } else {
    if (dots_y > height) dots_y = height;
    dots_x = (width * dots_y + height - 1) / height;
  }
  layout.DotsX = dots_x;
  layout.DotsY = dots_y;
  layout.Columns = (dots_x + cw - 1) / cw;
  layout.Rows = (dots_y + ch - 1) / ch;
  layout.Left = (columns - layout.Columns) / 2 + 1;
  layout.Top = (rows - layout.Rows) / 2 + 1;
  // Dot d covers the pixels from d * width / dots up to the next dot's first.
  for (int d = 0; d < dots_x; ++d)
    for (int x = d * width / dots_x; x < (d + 1) * width / dots_x; ++x) layout.DotOfX[x] = static_cast<int16_t>(d);
  for (int d = 0; d < dots_y; ++d)
    for (int y = d * height / dots_y; y < (d + 1) * height / dots_y; ++y) layout.DotOfY[y] = static_cast<int16_t>(d);
  for (int r = 0; r <= layout.Rows; ++r) {
    int dot = r * ch < dots_y ? r * ch : dots_y;
    layout.FirstYOfRow[r] = static_cast<int16_t>(dot * height / dots_y);
  }
}

namespace {

// Marks in `masked` the pixels of pixel row `y` that a placed text's glyphs cover in the
// text's colour; false when no text reaches the row.
bool MaskTextRow(PixelView view, int y, const PlacedText* texts, int text_count, bool* masked) {
  bool any = false;
  for (int t = 0; t < text_count; ++t) {
    const PlacedText& p = texts[t];
    if (y < p.Y || y >= p.Y + kGlyphSize) continue;
    if (!any) std::memset(masked, 0, static_cast<std::size_t>(view.Width));
    any = true;
    const uint8_t* pixels = view.Pixels + static_cast<std::ptrdiff_t>(y) * view.Stride;
    for (int i = 0; i < p.Length; ++i) {
      const uint8_t bits = GlyphRow(static_cast<unsigned char>(p.Chars[i]), y - p.Y);
      for (int k = 0; k < kGlyphSize; ++k) {
        const int x = p.X + i * kGlyphSize + k;
        if ((bits & (0x80 >> k)) && x >= 0 && x < view.Width && pixels[x] == p.Color) masked[x] = true;
      }
    }
  }
  return any;
}

}  // namespace

void SampleCellRow(PixelView view, const CellLayout& layout, int row, Cell* cells, const PlacedText* texts,
                   int text_count) {
  static_assert(kMaxColumns * 16 * sizeof(uint16_t) <= 32 * 1024);
  uint16_t counts[kMaxColumns][16];
  bool masked[kScreenWidth];
  const int cw = layout.CellWidth, ch = layout.CellHeight;
  std::memset(counts, 0, sizeof counts[0] * static_cast<std::size_t>(layout.Columns));
  for (int c = 0; c < layout.Columns; ++c) cells[c] = {0, 0};
  const int first_dot_row = row * ch;
  const int width = view.Width < kScreenWidth ? view.Width : kScreenWidth;
  for (int y = layout.FirstYOfRow[row]; y < layout.FirstYOfRow[row + 1]; ++y) {
    const uint8_t* pixels = view.Pixels + static_cast<std::ptrdiff_t>(y) * view.Stride;
    const int j = layout.DotOfY[y] - first_dot_row;
    const bool mask = MaskTextRow({view.Pixels, width, view.Height, view.Stride}, y, texts, text_count, masked);
    int x = 0;
    for (; x < width; x += 8) {
      if (x + 8 <= width) {  // most of the picture is black: eight pixels at once
        uint64_t word;
        std::memcpy(&word, pixels + x, sizeof word);
        if (word == 0) continue;
      }
      const int end = x + 8 < width ? x + 8 : width;
      for (int px = x; px < end; ++px) {
        const uint8_t p = pixels[px];
        if (p == 0 || (mask && masked[px])) continue;
        const int dot = layout.DotOfX[px];
        const int column = dot / cw;  // cw is 1 or 2: a shift
        cells[column].Dots = static_cast<uint8_t>(cells[column].Dots | 1 << (j * cw + dot - column * cw));
        ++counts[column][p & 15];
      }
    }
  }
  for (int c = 0; c < layout.Columns; ++c)
    if (cells[c].Dots != 0) cells[c].Color = Commonest(counts[c]);
}

bool StillShown(PixelView view, const PictureText& text) {
  int glyph_pixels = 0, shown = 0;
  for (int i = 0; i < text.Length; ++i)
    for (int r = 0; r < kGlyphSize; ++r) {
      const uint8_t bits = GlyphRow(static_cast<unsigned char>(text.Chars[i]), r);
      const int y = text.Y + r;
      for (int k = 0; k < kGlyphSize; ++k) {
        const int x = text.X + i * kGlyphSize + k;
        if (!(bits & (0x80 >> k)) || x < 0 || y < 0 || x >= view.Width || y >= view.Height) continue;
        ++glyph_pixels;
        shown += view.Pixels[static_cast<std::ptrdiff_t>(y) * view.Stride + x] == text.Color;
      }
    }
  return glyph_pixels > 0 && 2 * shown > glyph_pixels;
}

int PlaceTexts(const CellLayout& layout, const PictureText* texts, int count, PlacedText* placed) {
  const int width = static_cast<int>(sizeof layout.DotOfX / sizeof layout.DotOfX[0]);
  const int height = static_cast<int>(sizeof layout.DotOfY / sizeof layout.DotOfY[0]);
  int n = 0;
  for (int t = 0; t < count; ++t) {
    const PictureText& text = texts[t];
    int first = 0, last = text.Length;
    while (first < last && text.Chars[first] == ' ') ++first;
    while (last > first && text.Chars[last - 1] == ' ') --last;
    int x = text.X + first * kGlyphSize;
    // Characters cut off at the left edge are left out, as the device cuts them.
    while (first < last && x < 0) {
      ++first;
      x += kGlyphSize;
    }
    if (first == last || x >= width || text.Y + kGlyphSize <= 0 || text.Y >= height) continue;
    const int y_middle =
        text.Y + kGlyphSize / 2 < height ? (text.Y + kGlyphSize / 2 > 0 ? text.Y + kGlyphSize / 2 : 0) : height - 1;
    PlacedText p{};
    p.Column = layout.DotOfX[x] / layout.CellWidth;
    p.Row = layout.DotOfY[y_middle] / layout.CellHeight;
    p.Chars = text.Chars + first;
    p.Length = last - first;
    p.Color = text.Color;
    p.X = x;
    p.Y = text.Y;
    // Two texts on one row of cells (the caption's lines are closer than a cell is
    // tall in a small terminal): the later one goes down to the next free row.
    for (bool moved = true; moved && p.Row < layout.Rows;) {
      moved = false;
      for (int k = 0; k < n; ++k)
        if (placed[k].Row == p.Row && p.Column < placed[k].Column + placed[k].Length &&
            placed[k].Column < p.Column + p.Length) {
          ++p.Row;
          moved = true;
          break;
        }
    }
    if (p.Row >= layout.Rows) continue;
    placed[n++] = p;
  }
  return n;
}

void EncodeCells(PixelView view, const CellLayout& layout, const PlacedText* texts, int text_count, ColorMode colors,
                 Output& out) {
  Cell cells[kMaxColumns];
  char shown[kMaxColumns];      // a text's character (a blank too), or 0 for the cell's dots
  uint8_t tinted[kMaxColumns];  // its colour
  if (colors != ColorMode::None) Put(out, "\x1b[0;40m");
  Put(out, "\x1b[2J");
  int current = -1;
  for (int row = 0; row < layout.Rows; ++row) {
    SampleCellRow(view, layout, row, cells, texts, text_count);
    std::memset(shown, 0, static_cast<std::size_t>(layout.Columns));
    for (int t = 0; t < text_count; ++t) {
      const PlacedText& p = texts[t];
      if (row != p.Row) continue;
      for (int i = 0; i < p.Length && p.Column + i < layout.Columns; ++i) {
        shown[p.Column + i] = p.Chars[i];
        tinted[p.Column + i] = p.Color;
      }
    }
    Put(out, "\x1b[");
    Put(out, layout.Top + row);
    Put(out, ";");
    Put(out, layout.Left);
    Put(out, "H");
    for (int column = 0; column < layout.Columns; ++column) {
      const char c = shown[column];
      if (c == ' ' || (c == 0 && cells[column].Dots == 0)) {
        Put(out, " ");
        continue;
      }
      const int color = c != 0 ? tinted[column] & 15 : cells[column].Color;
      if (color != current) {
        PutColor(out, colors, color);
        current = color;
      }
      if (c != 0) {
        // The font's characters beyond ASCII have no sure terminal form.
        Put(out, std::string_view(c > ' ' && c < 127 ? &c : "?", 1));
      } else if (layout.CellWidth == 2) {
        PutBraille(out, cells[column].Dots);
      } else {
        const int dots = cells[column].Dots;
        Put(out, dots == 1 ? "'" : dots == 2 ? "." : ":");
      }
    }
  }
  if (colors != ColorMode::None) Put(out, "\x1b[0m");
}

bool SmallerPixelsReadable(int room_x, int room_y) {
  int width, height;
  FitSize(kScreenWidth, kScreenHeight, room_x, room_y, width, height);
  // At 0.99 (xterm at 106 by 38 cells) the caption reads as at 1:1; at 0.9 a zero
  // begins to read as an eight, at 0.62 (80 by 24 cells) most digits do
  // (docs/terminal-80x24-sixel.png). Kept: at most one row and column in 16 merged.
  return 16 * width >= 15 * kScreenWidth;
}

void RoomForPixels(int columns, int rows, int pixels_x, int pixels_y, int& x, int& y) {
  x = y = 0;
  if (columns < 1 || rows < 1 || pixels_x <= 0 || pixels_y <= 0) return;
  x = pixels_x / columns * columns;
  y = pixels_y / rows * (rows > 1 ? rows - 1 : 1);
}

int FitScale(int width, int height, int area_x, int area_y) {
  if (area_x <= 0 || area_y <= 0) return 1;
  const int sx = area_x / width, sy = area_y / height;
  const int scale = sx < sy ? sx : sy;
  if (scale >= 1) return scale;
  int reduce = 2;
  while ((width + reduce - 1) / reduce > area_x || (height + reduce - 1) / reduce > area_y) ++reduce;
  return -reduce;
}

namespace {

// How a picture is made smaller: by whole steps (`Reduce` pixels a pixel each way), or
// to `Width` by `Height` pixels where `Reduce` is 0.
struct Shrink {
  int Width, Height;
  int Reduce;
};

// The source pixels [first, end) that output pixel `i` of `count` covers.
void Block(int i, int count, int source, int reduce, int& first, int& end) {
  if (reduce > 0) {
    first = i * reduce;
    end = first + reduce < source ? first + reduce : source;
  } else {
    first = i * source / count;
    end = (i + 1) * source / count;
  }
}

// Output row `oy` of the view made smaller: each pixel the commonest non-black colour of
// its block, black only where the whole block is, so that a line or a letter's stroke
// one pixel wide is never lost.
void ReducedRow(PixelView view, Shrink shrink, int oy, uint8_t* row) {
  int y0, y1;
  Block(oy, shrink.Height, view.Height, shrink.Reduce, y0, y1);
  for (int ox = 0; ox < shrink.Width; ++ox) {
    int x0, x1;
    Block(ox, shrink.Width, view.Width, shrink.Reduce, x0, x1);
    uint16_t counts[16] = {};
    bool any = false;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t p = view.Pixels[static_cast<std::ptrdiff_t>(y) * view.Stride + x] & 15;
        if (p != 0) {
          ++counts[p];
          any = true;
        }
      }
    row[ox] = any ? Commonest(counts) : 0;
  }
}

// `count` sixels of value `bits` (0 to 63), run-length coded from four on.
void PutSixels(Output& out, int bits, int count) {
  const char c = static_cast<char>(63 + bits);
  if (count >= 4) {
    Put(out, "!");
    Put(out, count);
    Put(out, std::string_view(&c, 1));
    return;
  }
  for (int i = 0; i < count; ++i) Put(out, std::string_view(&c, 1));
}

// A colour's intensity as the sixel palette writes it: percent, rounded.
int Percent(uint8_t v) { return (v * 100 + 127) / 255; }

}  // namespace

void FitSize(int width, int height, int area_x, int area_y, int& fitted_x, int& fitted_y) {
  fitted_x = width;
  fitted_y = height;
  if (area_x <= 0 || area_y <= 0 || (width <= area_x && height <= area_y)) return;
  if (width * area_y <= height * area_x) {  // the height decides
    fitted_y = area_y;
    fitted_x = width * area_y / height;
  } else {
    fitted_x = area_x;
    fitted_y = height * area_x / width;
  }
  if (fitted_x < 1) fitted_x = 1;
  if (fitted_y < 1) fitted_y = 1;
}

namespace {

void EncodeSixelShrunk(PixelView view, int scale, Shrink shrink, Output& out);

}  // namespace

void EncodeSixel(PixelView view, int scale, int reduce, Output& out) {
  if (reduce < 1) reduce = 1;
  const Shrink shrink{(view.Width + reduce - 1) / reduce, (view.Height + reduce - 1) / reduce, reduce};
  EncodeSixelShrunk(view, scale, shrink, out);
}

void EncodeSixelSized(PixelView view, int width, int height, Output& out) {
  if (width > view.Width) width = view.Width;
  if (height > view.Height) height = view.Height;
  EncodeSixelShrunk(view, 1, {width < 1 ? 1 : width, height < 1 ? 1 : height, 0}, out);
}

namespace {

void EncodeSixelShrunk(PixelView view, int scale, Shrink shrink, Output& out) {
  if (scale < 1) scale = 1;
  const bool reduced_rows = shrink.Width != view.Width || shrink.Height != view.Height;
  const int source_width = shrink.Width;
  const int source_height = shrink.Height;
  const int out_height = source_height * scale;
  // Pixel aspect 1:1, pixels without a sixel left as they are (every one is painted).
  Put(out, "\x1bP0;1;0q\"1;1;");
  Put(out, source_width * scale);
  Put(out, ";");
  Put(out, out_height);
  for (int c = 0; c < 16; ++c) {
    Put(out, "#");
    Put(out, c);
    Put(out, ";2;");
    Put(out, Percent(kPalette[c].R));
    Put(out, ";");
    Put(out, Percent(kPalette[c].G));
    Put(out, ";");
    Put(out, Percent(kPalette[c].B));
  }
  uint8_t reduced[6][kScreenWidth];
  uint8_t bits[16][kScreenWidth];
  for (int band = 0; band * 6 < out_height; ++band) {
    bool present[16] = {};
    std::memset(bits, 0, sizeof bits);
    for (int r = 0; r < 6 && band * 6 + r < out_height; ++r) {
      const int sy = (band * 6 + r) / scale;
      const uint8_t* row = view.Pixels + static_cast<std::ptrdiff_t>(sy) * view.Stride;
      if (reduced_rows) {
        ReducedRow(view, shrink, sy, reduced[r]);
        row = reduced[r];
      }
      for (int x = 0; x < source_width && x < kScreenWidth; ++x) {
        const int p = row[x] & 15;
        bits[p][x] = static_cast<uint8_t>(bits[p][x] | 1 << r);
        present[p] = true;
      }
    }
    if (band > 0) Put(out, "-");
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!present[c]) continue;
      if (!first) Put(out, "$");
      first = false;
      Put(out, "#");
      Put(out, c);
      int end = source_width;
      while (end > 0 && bits[c][end - 1] == 0) --end;  // nothing to paint after the last
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && bits[c][x + run] == bits[c][x]) ++run;
        PutSixels(out, bits[c][x], run * scale);
        x += run;
      }
    }
  }
  Put(out, "\x1b\\");
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Collects raw bytes and writes them as base64 chunks of the kitty protocol; the
// first chunk carries the image's keys.
struct KittyChunks {
  Output* Out;
  bool ThroughTmux;
  std::string_view Keys;
  uint8_t Raw[3072];  // 4096 base64 characters a chunk
  std::size_t Length;
  bool Started;
};

// An APC string's frame, plain or inside tmux's passthrough (a DCS string whose ESCs
// are doubled).
void StartApc(Output& out, bool through_tmux) { Put(out, through_tmux ? "\x1bPtmux;\x1b\x1b_G" : "\x1b_G"); }
void EndApc(Output& out, bool through_tmux) { Put(out, through_tmux ? "\x1b\x1b\\\x1b\\" : "\x1b\\"); }

void SendChunk(KittyChunks& k, bool last) {
  StartApc(*k.Out, k.ThroughTmux);
  if (!k.Started) {
    Put(*k.Out, k.Keys);
    Put(*k.Out, ",");
    k.Started = true;
  }
  Put(*k.Out, last ? "m=0;" : "m=1;");
  char quad[4];
  for (std::size_t i = 0; i < k.Length; i += 3) {
    const uint32_t v = static_cast<uint32_t>(k.Raw[i]) << 16 |
                       (i + 1 < k.Length ? static_cast<uint32_t>(k.Raw[i + 1]) << 8 : 0) |
                       (i + 2 < k.Length ? k.Raw[i + 2] : 0);
    quad[0] = kBase64[v >> 18];
    quad[1] = kBase64[(v >> 12) & 63];
    quad[2] = i + 1 < k.Length ? kBase64[(v >> 6) & 63] : '=';
    quad[3] = i + 2 < k.Length ? kBase64[v & 63] : '=';
    Put(*k.Out, std::string_view(quad, 4));
  }
  EndApc(*k.Out, k.ThroughTmux);
  k.Length = 0;
}

void AddPixel(KittyChunks& k, uint8_t color) {
  if (k.Length == sizeof k.Raw) SendChunk(k, false);
  const Rgb& c = kPalette[color & 15];
  k.Raw[k.Length++] = c.R;
  k.Raw[k.Length++] = c.G;
  k.Raw[k.Length++] = c.B;
}

KittyChunks StartChunks(Output& out, const Output& keys, bool through_tmux) {
  KittyChunks chunks;
  chunks.Out = &out;
  chunks.ThroughTmux = through_tmux;
  chunks.Keys = std::string_view(keys.Data, keys.Length);
  chunks.Length = 0;
  chunks.Started = false;
  return chunks;
}

}  // namespace

void EncodeKittyImage(PixelView view, int reduce, int id, Output& out, bool through_tmux) {
  if (reduce < 1) reduce = 1;
  const int width = (view.Width + reduce - 1) / reduce;
  const int height = (view.Height + reduce - 1) / reduce;
  // a=T: transmit and show; f=24: RGB; C=1: the cursor stays; q=2: no replies, which
  // would otherwise arrive as keys.
  char keys[96];
  Output k{keys, sizeof keys, 0, nullptr};
  Put(k, "a=T,f=24,s=");
  Put(k, width);
  Put(k, ",v=");
  Put(k, height);
  Put(k, ",i=");
  Put(k, id);
  Put(k, ",C=1,q=2");
  KittyChunks chunks = StartChunks(out, k, through_tmux);
  uint8_t row[kScreenWidth];
  for (int y = 0; y < height; ++y) {
    const uint8_t* pixels = view.Pixels + static_cast<std::ptrdiff_t>(y) * view.Stride;
    if (reduce > 1) {
      ReducedRow(view, {width, height, reduce}, y, row);
      pixels = row;
    }
    for (int x = 0; x < width; ++x) AddPixel(chunks, pixels[x]);
  }
  SendChunk(chunks, true);
}

void EncodeKittyPng(const uint8_t* png, std::size_t length, int id, Output& out, bool through_tmux) {
  // f=100: a PNG, its size read from the file itself.
  char keys[64];
  Output k{keys, sizeof keys, 0, nullptr};
  Put(k, "a=T,f=100,i=");
  Put(k, id);
  Put(k, ",C=1,q=2");
  KittyChunks chunks = StartChunks(out, k, through_tmux);
  for (std::size_t at = 0; at < length;) {
    if (chunks.Length == sizeof chunks.Raw) SendChunk(chunks, false);
    std::size_t n = std::min(length - at, sizeof chunks.Raw - chunks.Length);
    std::memcpy(chunks.Raw + chunks.Length, png + at, n);
    chunks.Length += n;
    at += n;
  }
  SendChunk(chunks, true);
}

void EncodeKittyPlace(int id, Output& out, bool through_tmux) {
  StartApc(out, through_tmux);
  Put(out, "a=p,i=");
  Put(out, id);
  Put(out, ",C=1,q=2");
  EndApc(out, through_tmux);
}

void EncodeKittyDelete(int id, bool keep_data, Output& out, bool through_tmux) {
  StartApc(out, through_tmux);
  Put(out, keep_data ? "a=d,d=i,i=" : "a=d,d=I,i=");
  Put(out, id);
  Put(out, ",q=2");
  EndApc(out, through_tmux);
}

}  // namespace viereck::platform
