#include "platform/graphics/terminal_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace viereck::platform {
namespace {

std::string collected;
void Collect(Output& out) {
  collected.append(out.Data, out.Length);
  out.Length = 0;
}

// Runs `encode` into a small buffer that spills into `collected`.
template <class Encode>
std::string Bytes(Encode encode) {
  collected.clear();
  char buffer[64];
  Output out{buffer, sizeof buffer, 0, Collect};
  encode(out);
  Collect(out);
  return collected;
}

// Art: one character a pixel, '.' black, '0'-'9' and 'a'-'f' colour numbers.
struct Art {
  std::vector<uint8_t> Pixels;
  int Width = 0, Height = 0;
  PixelView View() const { return {Pixels.data(), Width, Height, Width}; }
};
Art Draw(std::initializer_list<const char*> rows) {
  Art art;
  for (const char* row : rows) {
    art.Width = static_cast<int>(std::strlen(row));
    for (const char* c = row; *c; ++c)
      art.Pixels.push_back(static_cast<uint8_t>(*c == '.' ? 0 : *c <= '9' ? *c - '0' : *c - 'a' + 10));
    ++art.Height;
  }
  return art;
}

// Reads a sixel picture back into colour numbers (the registers are the palette's).
Art DecodeSixel(const std::string& s, int width, int height) {
  Art art;
  art.Width = width;
  art.Height = height;
  art.Pixels.assign(static_cast<std::size_t>(width * height), 255);
  std::size_t i = s.find('q') + 1;
  int x = 0, band = 0, color = 0;
  while (i < s.size() && s[i] != '\x1b') {
    char c = s[i];
    auto number = [&] {
      int n = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
      return n;
    };
    if (c == '"') {
      ++i;
      while (s[i] != '#') ++i;
    } else if (c == '#') {
      ++i;
      color = number();
      if (s[i] == ';') {  // a definition
        for (int k = 0; k < 4; ++k) {
          ++i;
          number();
        }
      }
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else {
      int repeat = 1;
      if (c == '!') {
        ++i;
        repeat = number();
        c = s[i];
      }
      ++i;
      for (int r = 0; r < repeat; ++r, ++x)
        for (int b = 0; b < 6; ++b)
          if (((c - 63) >> b) & 1) {
            int y = band * 6 + b;
            EXPECT_LT(x, width);
            EXPECT_LT(y, height);
            if (x < width && y < height)
              art.Pixels[static_cast<std::size_t>(y * width + x)] = static_cast<uint8_t>(color);
          }
    }
  }
  return art;
}

const Art kSmall = Draw({
    "ffffffffffff",
    "f..........f",
    "f.22....88.f",
    "f.22....88.f",
    "f..........f",
    "ffffffffffff",
});

TEST(SixelTest, SmallSurfaceGoldenBytes) {
  std::string s = Bytes([](Output& out) { EncodeSixel(kSmall.View(), 1, 1, out); });
  const std::string palette =
      "#0;2;0;0;0#1;2;0;0;67#2;2;0;67;0#3;2;0;67;67#4;2;67;0;0#5;2;67;0;67#6;2;67;33;0#7;2;67;67;67"
      "#8;2;33;33;33#9;2;33;33;100#10;2;33;100;33#11;2;33;100;100#12;2;100;33;33#13;2;100;33;100"
      "#14;2;100;100;33#15;2;100;100;100";
  EXPECT_EQ(s, "\x1bP0;1;0q\"1;1;12;6" + palette +
                   "#0?]QQ!4]QQ]$#2??KK$#8!8?KK$#15~!10`~"
                   "\x1b\\");
}

TEST(SixelTest, EveryPixelPaintedOnceAtEachScale) {
  for (int scale : {1, 2, 3}) {
    std::string s = Bytes([&](Output& out) { EncodeSixel(kSmall.View(), scale, 1, out); });
    Art back = DecodeSixel(s, 12 * scale, 6 * scale);
    for (int y = 0; y < 6 * scale; ++y)
      for (int x = 0; x < 12 * scale; ++x)
        ASSERT_EQ(back.Pixels[static_cast<std::size_t>(y * 12 * scale + x)],
                  kSmall.Pixels[static_cast<std::size_t>(y / scale * 12 + x / scale)])
            << "scale " << scale << " at " << x << "," << y;
  }
}

TEST(SixelTest, ReducedByWholeStepsKeepsThinLines) {
  // A one-pixel frame halved: every block touching it keeps its colour.
  std::string s = Bytes([](Output& out) { EncodeSixel(kSmall.View(), 1, 2, out); });
  EXPECT_NE(s.find("\"1;1;6;3"), std::string::npos);
  Art back = DecodeSixel(s, 6, 3);
  const Art expected = Draw({"ffffff", "f2..8f", "ffffff"});
  EXPECT_EQ(back.Pixels, expected.Pixels);
}

TEST(SixelTest, FitScale) {
  struct Row {
    int AreaX, AreaY, Scale;
  } table[] = {
      {0, 0, 1},      {640, 480, 1},  {1279, 960, 1}, {1280, 960, 2},  {2000, 1500, 3},
      {639, 480, -2}, {320, 240, -2}, {319, 240, -3}, {100, 1000, -7},
  };
  for (const Row& r : table) EXPECT_EQ(FitScale(640, 480, r.AreaX, r.AreaY), r.Scale) << r.AreaX << "x" << r.AreaY;
}

// The room for pixels is whole cells, never the window's outer size: xterm reports its
// border with the text area in the window size (TIOCGWINSZ).
TEST(SixelTest, RoomIsWholeCellsWithoutTheLastRow) {
  struct Row {
    int Columns, Rows, PixelsX, PixelsY, RoomX, RoomY, Scale;
  } table[] = {
      {106, 38, 640, 498, 636, 481, -2},  // xterm 106x38: 6 by 13 cells and a 2-pixel border
      {107, 38, 646, 498, 642, 481, 1},   {80, 24, 484, 316, 480, 299, -2},  // xterm's default: does not fit at 1
      {80, 24, 480, 312, 480, 299, -2},                                      // a text area told exactly
      {160, 50, 1280, 800, 1280, 784, 1}, {106, 38, 0, 0, 0, 0, 1},          // not told: scale 1
      {1, 1, 640, 480, 640, 480, 1},
  };
  for (const Row& r : table) {
    int x = -1, y = -1;
    RoomForPixels(r.Columns, r.Rows, r.PixelsX, r.PixelsY, x, y);
    EXPECT_EQ(x, r.RoomX) << r.Columns << "x" << r.Rows;
    EXPECT_EQ(y, r.RoomY) << r.Columns << "x" << r.Rows;
    EXPECT_EQ(FitScale(640, 480, x, y), r.Scale) << r.Columns << "x" << r.Rows;
  }
}

// Made smaller by a fraction, a one-pixel frame stays whole on every edge: a pixel is
// ink where any pixel of its block is.
TEST(SixelTest, SmallerBySomePixelsKeepsEveryLine) {
  std::string s = Bytes([](Output& out) { EncodeSixelSized(kSmall.View(), 9, 5, out); });
  EXPECT_NE(s.find("\"1;1;9;5"), std::string::npos);
  const Art back = DecodeSixel(s, 9, 5);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(back.Pixels[static_cast<std::size_t>(x)], 15) << x;
    EXPECT_EQ(back.Pixels[static_cast<std::size_t>(4 * 9 + x)], 15) << x;
  }
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(back.Pixels[static_cast<std::size_t>(y * 9)], 15) << y;
    EXPECT_EQ(back.Pixels[static_cast<std::size_t>(y * 9 + 8)], 15) << y;
  }
  int fitted_x = 0, fitted_y = 0;
  FitSize(640, 480, 636, 481, fitted_x, fitted_y);
  EXPECT_EQ(fitted_x, 636);
  EXPECT_EQ(fitted_y, 477);
  FitSize(640, 480, 480, 299, fitted_x, fitted_y);
  EXPECT_EQ(fitted_x, 398);
  EXPECT_EQ(fitted_y, 299);
  EXPECT_TRUE(SmallerPixelsReadable(636, 481));   // xterm 106x38
  EXPECT_FALSE(SmallerPixelsReadable(480, 299));  // xterm 80x24: braille reads better
}

TEST(KittyTest, SmallImageGoldenBytes) {
  const Art art = Draw({"f2", "8."});
  std::string s = Bytes([&](Output& out) { EncodeKittyImage(art.View(), 1, 1, out); });
  // ffffff 00aa00 555555 000000
  EXPECT_EQ(s, "\x1b_Ga=T,f=24,s=2,v=2,i=1,C=1,q=2,m=0;////AKoAVVVVAAAA\x1b\\");
  EXPECT_EQ(Bytes([](Output& out) { EncodeKittyPlace(1, out); }), "\x1b_Ga=p,i=1,C=1,q=2\x1b\\");
  EXPECT_EQ(Bytes([](Output& out) { EncodeKittyDelete(1, false, out); }), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
}

TEST(KittyTest, WholePictureInChunksOf4096) {
  Surface* screen = new Surface{};
  screen->Pixels[479][639] = 15;
  std::string s = Bytes([&](Output& out) { EncodeKittyImage(ViewOf(*screen), 1, 1, out); });
  delete screen;
  // 640 * 480 * 3 bytes are 1228800 base64 characters: 300 chunks of 4096.
  std::size_t chunks = 0, payload = 0;
  for (std::size_t at = 0; (at = s.find("\x1b_G", at)) != std::string::npos; ++chunks) {
    std::size_t semicolon = s.find(';', at), end = s.find("\x1b\\", at);
    ASSERT_LE(end - semicolon - 1, 4096u);
    payload += end - semicolon - 1;
    EXPECT_EQ(s.compare(semicolon - 3, 3, chunks + 1 < 300 ? "m=1" : "m=0"), 0) << chunks;
    at = end;
  }
  EXPECT_EQ(chunks, 300u);
  EXPECT_EQ(payload, 1228800u);
  EXPECT_EQ(s.compare(s.size() - 6, 6, "////\x1b\\"), 0);  // the last pixel white
}

// A PNG goes as it is, base64 in chunks of 3072 bytes, the keys in the first chunk only.
TEST(KittyTest, PngInChunks) {
  const uint8_t head[] = {0x89, 'P', 'N', 'G', '\r'};
  EXPECT_EQ(Bytes([&](Output& out) { EncodeKittyPng(head, sizeof head, 1, out); }),
            "\x1b_Ga=T,f=100,i=1,C=1,q=2,m=0;iVBORw0=\x1b\\");
  std::string png(7000, '\0');
  std::string s =
      Bytes([&](Output& out) { EncodeKittyPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 1, out); });
  // 3072 + 3072 + 856 bytes: 4096 + 4096 + 1144 characters.
  const std::string a(4096, 'A'), last = std::string(1140, 'A') + "AA==";
  EXPECT_EQ(s, "\x1b_Ga=T,f=100,i=1,C=1,q=2,m=1;" + a + "\x1b\\\x1b_Gm=1;" + a + "\x1b\\\x1b_Gm=0;" + last + "\x1b\\");
}

// Cells of a small art table: dots and the commonest colour.
TEST(CellsTest, SamplingTable) {
  static CellLayout layout;
  // 8 by 8 pixels into 2 by 2 braille cells of 2 by 4 dots: a dot is 2 by 1 pixels.
  const Art art = Draw({
      "ff......",
      "........",
      "......2.",
      "........",
      "8.......",
      "8.......",
      "8......f",
      "88.....f",
  });
  LayoutCells(2, 2, true, 8, 8, layout);
  EXPECT_EQ(layout.DotsX, 4);
  EXPECT_EQ(layout.DotsY, 4);
  EXPECT_EQ(layout.Columns, 2);
  EXPECT_EQ(layout.Rows, 1);
  Cell cells[2];
  SampleCellRow(art.View(), layout, 0, cells);
  // Dot rows are 2 pixels tall here: dots (0,0) and (0,2),(0,3) on the left; (3,1) and
  // (3,3) on the right.
  EXPECT_EQ(cells[0].Dots, 1 | 1 << 4 | 1 << 6);
  EXPECT_EQ(cells[0].Color, 8);
  EXPECT_EQ(cells[1].Dots, 1 << 3 | 1 << 7);
  EXPECT_EQ(cells[1].Color, 15);  // 2 pixels of 15 against 1 of 2
}

TEST(CellsTest, LayoutOfTheWholePicture) {
  static CellLayout layout;
  struct Row {
    int Columns, Rows;
    bool Braille;
    int DotsX, DotsY, UsedColumns, UsedRows, Left, Top;
  } table[] = {
      {120, 40, true, 214, 160, 107, 40, 7, 1},  {80, 24, true, 128, 96, 64, 24, 9, 1},
      {320, 90, true, 480, 360, 240, 90, 41, 1}, {400, 200, true, 640, 480, 320, 120, 41, 41},
      {80, 24, false, 64, 48, 64, 24, 9, 1},
  };
  for (const Row& r : table) {
    LayoutCells(r.Columns, r.Rows, r.Braille, 640, 480, layout);
    EXPECT_EQ(layout.DotsX, r.DotsX) << r.Columns;
    EXPECT_EQ(layout.DotsY, r.DotsY) << r.Columns;
    EXPECT_EQ(layout.Columns, r.UsedColumns) << r.Columns;
    EXPECT_EQ(layout.Rows, r.UsedRows) << r.Columns;
    EXPECT_EQ(layout.Left, r.Left) << r.Columns;
    EXPECT_EQ(layout.Top, r.Top) << r.Columns;
    EXPECT_EQ(layout.FirstYOfRow[layout.Rows], 480);
  }
}

PictureText Text(int x, int y, const char* chars) {
  PictureText t{};
  t.X = static_cast<int16_t>(x);
  t.Y = static_cast<int16_t>(y);
  t.Color = 15;
  t.Length = static_cast<uint8_t>(std::strlen(chars));
  std::memcpy(t.Chars, chars, t.Length);
  return t;
}

TEST(CellsTest, TextsOnCellsMoveDownWhenTheirRowIsTaken) {
  static CellLayout layout;
  LayoutCells(80, 24, true, 640, 480, layout);  // cells of 10 by 20 pixels
  const PictureText texts[] = {Text(1, 0, "geg: allgemeines Viereck:"), Text(1, 10, "     A(-10.800/-7.500)"),
                               Text(1, 20, "ges: Flaeche"), Text(569, 404, " B"), Text(700, 10, "gone")};
  PlacedText placed[5];
  ASSERT_EQ(PlaceTexts(layout, texts, 5, placed), 4);
  EXPECT_EQ(placed[0].Row, 0);
  EXPECT_EQ(placed[0].Column, 0);
  EXPECT_EQ(std::string(placed[0].Chars, placed[0].Length), "geg: allgemeines Viereck:");
  EXPECT_EQ(placed[1].Row, 1);  // its pixels fall in row 0, taken
  EXPECT_EQ(placed[1].Column, 4);
  EXPECT_EQ(std::string(placed[1].Chars, placed[1].Length), "A(-10.800/-7.500)");
  EXPECT_EQ(placed[2].Row, 2);
  EXPECT_EQ(placed[3].Row, 20);
  EXPECT_EQ(placed[3].Column, 57);
  EXPECT_EQ(std::string(placed[3].Chars, placed[3].Length), "B");
}

// At 200 by 60 cells a text's characters take fewer cells than its glyphs' pixels: only
// those cells are covered, and a line that passes through the rest of the text's pixel
// box shows; the glyphs' own pixels make no braille.
TEST(CellsTest, ATextCoversOnlyTheCellsOfItsCharacters) {
  static CellLayout layout;
  static Surface screen;
  const char* caption = "geg: allgemeines Viereck:";
  PutLine(screen, 130, 0, 130, 479, 15, kSolidPattern);  // under the blank between the words
  PutText(screen, 0, 0, caption, 15);
  LayoutCells(200, 60, true, 640, 480, layout);  // 160 by 60 cells of 4 by 8 pixels
  ASSERT_EQ(layout.Columns, 160);
  const PictureText text = Text(0, 0, caption);
  PlacedText placed[1];
  ASSERT_EQ(PlaceTexts(layout, &text, 1, placed), 1);
  std::string bytes = Bytes([&](Output& out) { EncodeCells(ViewOf(screen), layout, placed, 1, ColorMode::None, out); });
  const std::size_t from = bytes.find("\x1b[1;21H") + 7, to = bytes.find("\x1b[2;21H");
  ASSERT_LT(from, to);
  // The line at x 130 is dot 65, the right dots of cell 32: all four of them.
  EXPECT_EQ(bytes.substr(from, to - from), caption + std::string(7, ' ') + "\xe2\xa2\xb8" + std::string(127, ' '));
}

TEST(CellsTest, NoColorWritesNoColourSequence) {
  static CellLayout layout;
  static Surface screen;
  PutText(screen, 1, 0, "geg:", 15);
  PutLine(screen, 0, 479, 639, 0, 2, kSolidPattern);
  LayoutCells(80, 24, true, 640, 480, layout);
  const PictureText text = Text(1, 0, "geg:");
  PlacedText placed[1];
  int n = PlaceTexts(layout, &text, 1, placed);
  std::string plain = Bytes([&](Output& out) { EncodeCells(ViewOf(screen), layout, placed, n, ColorMode::None, out); });
  EXPECT_EQ(plain.find('m'), std::string::npos);
  EXPECT_NE(plain.find("geg:"), std::string::npos);
  EXPECT_NE(plain.find("\xe2\xa2\x80"), std::string::npos);  // the diagonal's braille
  std::string colored =
      Bytes([&](Output& out) { EncodeCells(ViewOf(screen), layout, placed, n, ColorMode::Ansi16, out); });
  EXPECT_NE(colored.find("\x1b[32m"), std::string::npos);
  EXPECT_NE(colored.find("\x1b[97mgeg:"), std::string::npos);
}

}  // namespace
}  // namespace viereck::platform
