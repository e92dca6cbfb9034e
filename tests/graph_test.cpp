/*
 * Tests the graphics calls at three levels: the pixels they leave on the surface, the trace line
 * each one writes, and the drivers picked through VIERECK_GRAPHICS. Most drawing tests make a
 * GraphRecorder, which leaves the library in graphics mode, then draw and read back pixels or
 * trace. The driver tests go through DetectGraph and InitGraph on files in a temporary folder
 * instead, and calls that end the program run in a child process. The graphics state is shared by
 * the whole process, so tests without a recorder reset it themselves.
 */
#include "platform/graphics/graph.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/run_environment.h"
#include "platform/graphics/graph_driver.h"
#include "platform/graphics/graph_testing.h"
#include "platform/graphics/surface.h"
#include "support/death.h"
#include "support/environment.h"
#include "support/graph_recorder.h"

#if VIERECK_HAVE_PNG
#include <png.h>

#include "platform/graphics/encoder_png.h"
#endif

namespace viereck::platform {
namespace {

using testing_support::GraphRecorder;

// The pixels of a rectangle as ASCII art, '#' for `color`, '.' for black, the colour
// number in hex for anything else.
std::string Art(const GraphRecorder& g, int left, int top, int width, int height, uint8_t color) {
  std::string art;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      uint8_t p = g.Pixel(x, y);
      // The wanted colour is tested first, so asking for colour 0 would show black as '#'. Other
      // values index the sixteen hex digits and must therefore stay below 16.
      art += p == color ? '#' : p == 0 ? '.' : "0123456789abcdef"[p];
    }
    art += '\n';
  }
  return art;
}

// Colour 0 counts as unset, so anything drawn in black adds nothing.
int CountSet(const GraphRecorder& g) {
  int n = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) n += g.Pixel(x, y) != 0;
  return n;
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

// One line into each octant from (100, 100), a point, and lines that leave the screen.
const LineCase kLines[] = {
    {"east, shallow", 100, 100, 137, 111},
    {"east, steep down", 100, 100, 111, 137},
    {"west, steep down", 100, 100, 89, 137},
    {"west, shallow down", 100, 100, 63, 111},
    {"west, shallow up", 100, 100, 63, 89},
    {"west, steep up", 100, 100, 89, 63},
    {"east, steep up", 100, 100, 111, 63},
    {"east, shallow up", 100, 100, 137, 89},
    {"horizontal", 5, 7, 25, 7},
    {"vertical", 7, 25, 7, 5},
    {"diagonal", 0, 0, 9, 9},
    {"length 0", 50, 60, 50, 60},
};

TEST(LineTest, EveryPixelOnceBothEndsIncluded) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.name);
    GraphRecorder g;
    MoveTo(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1));
    LineTo(static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
    int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    // The longer axis decides the count: from (100, 100) to (137, 111) it is max(37, 11) + 1 = 38
    // pixels. Together with the one pixel found on each step below, this leaves no room for a
    // stray one elsewhere.
    EXPECT_EQ(CountSet(g), std::max(dx, dy) + 1);
    EXPECT_EQ(g.Pixel(c.x1, c.y1), White);
    EXPECT_EQ(g.Pixel(c.x2, c.y2), White);
    // One pixel on each step of the longer axis, each next to the one before.
    bool along_x = dx >= dy;
    // Starting from the line's own first point lets step 0 pass through the same neighbour test as
    // the later steps.
    int previous = along_x ? c.y1 : c.x1;
    for (int i = 0; i <= std::max(dx, dy); ++i) {
      // Walks from the first end towards the second, whichever way that is. For "west, steep up"
      // dy = 37 exceeds dx = 11, so the steps are the rows 100, 99 and so on to 63, and each row
      // is searched across the full width of the screen.
      int major = (along_x ? c.x1 : c.y1) + (along_x ? (c.x2 >= c.x1 ? i : -i) : (c.y2 >= c.y1 ? i : -i));
      int found = 0, where = 0;
      for (int minor = 0; minor < (along_x ? kScreenHeight : kScreenWidth); ++minor)
        if ((along_x ? g.Pixel(major, minor) : g.Pixel(minor, major)) != 0) {
          ++found;
          where = minor;
        }
      // An assertion that stops the test, because with no pixel or several on a step the position
      // in `where` would mean nothing to the next comparison.
      ASSERT_EQ(found, 1) << "step " << i;
      EXPECT_LE(std::abs(where - previous), 1) << "step " << i;
      previous = where;
    }
  }
}

TEST(LineTest, TheEdgesCutLinesOff) {
  GraphRecorder g;
  Line(-10, -10, 10, 10);
  Line(630, 470, 700, 540);
  // The first line shows its points 0 to 10, which is 11 pixels; the second shows 630 to 639,
  // which is 10. A line wrapped round to the opposite edge would raise the count.
  EXPECT_EQ(CountSet(g), 11 + 10);
  EXPECT_EQ(g.Pixel(0, 0), White);
  EXPECT_EQ(g.Pixel(639, 479), White);
}

TEST(LineTest, LineLeavesThePositionLineToMovesIt) {
  GraphRecorder g;
  MoveTo(10, 10);
  Line(100, 100, 200, 100);
  LineTo(10, 20);  // from (10, 10), not from the end of Line
  EXPECT_EQ(g.Pixel(10, 15), White);
  LineTo(20, 20);  // from (10, 20)
  EXPECT_EQ(g.Pixel(15, 20), White);
}

TEST(LineStyleTest, DottedIsCountedAlongEachLine) {
  GraphRecorder g;
  SetLineStyle(DottedLn, 0, 1);
  Line(0, 0, 19, 0);
  Line(30, 19, 30, 0);  // drawn upwards: the pattern starts at the bottom
  MoveTo(-3, 2);
  LineTo(16, 2);  // starts beyond the edge; the pattern is counted from there
  // The pattern is two pixels on, two off. The third row starts at x = -3, so -3 and -2 are on, -1
  // and 0 off, and the first visible dots are 1 and 2. Clipping first and counting from x = 0
  // would shift the row.
  EXPECT_EQ(Art(g, 0, 0, 20, 3, White),
            "##..##..##..##..##..\n"
            "....................\n"
            ".##..##..##..##.....\n");
  std::string column;
  for (int y = 19; y >= 0; --y) column += g.Pixel(30, y) ? '#' : '.';
  EXPECT_EQ(column, "##..##..##..##..##..");
}

TEST(LineStyleTest, UserPatternAndBackToSolid) {
  GraphRecorder g;
  // The 16 bits give four on, four off, twice; the line is 20 pixels long, so its last four take
  // the pattern from the beginning again.
  SetLineStyle(UserBitLn, 0xF0F0, 1);
  Line(0, 0, 19, 0);
  SetLineStyle(SolidLn, 0, 3);
  Line(0, 1, 19, 1);
  // Row 0 keeps its gaps although the solid line on row 1 asked for thickness 3: the line does not
  // spread upwards.
  EXPECT_EQ(Art(g, 0, 0, 20, 2, White),
            "####....####....####\n"
            "####################\n");
}

TEST(GraphTest, InitGraphLeavesWhiteSolidLinesAtTheTopLeft) {
  GraphRecorder g;
  // No MoveTo comes first, so the six pixels from x = 0 to 5 show the starting position as well as
  // the starting colour.
  LineTo(5, 0);
  EXPECT_EQ(Art(g, 0, 0, 7, 1, White), "######.\n");
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  uint16_t x = 0, y = 0;
  GetAspectRatio(x, y);
  EXPECT_EQ(x, 10000);
  EXPECT_EQ(y, 10000);
}

TEST(GraphTest, ClearDeviceBlanksAndGoesHome) {
  GraphRecorder g;
  SetColor(Green);
  Line(0, 5, 100, 5);
  MoveTo(50, 50);
  ClearDevice();
  EXPECT_EQ(CountSet(g), 0);
  LineTo(0, 3);
  // The line begins at (0, 0), not at (50, 50), and is still green: clearing moves the position
  // home but leaves the colour alone.
  EXPECT_EQ(Art(g, 0, 0, 2, 5, Green), "#.\n#.\n#.\n#.\n..\n");
}

// The surface is cleared only when something is on it; every kind of drawing counts,
// also after a clearing, a second one, or a second InitGraph.
TEST(GraphTest, EveryClearingAfterDrawingLeavesItBlack) {
  struct Case {
    const char* name;
    void (*draw)();
    void (*clear)();
  };
  auto init = [] {
    int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, "");
  };
  const Case cases[] = {
      {"line, ClearDevice", [] { Line(3, 3, 9, 3); }, ClearDevice},
      {"lineto, ClearDevice", [] { LineTo(4, 4); }, ClearDevice},
      {"text, ClearDevice", [] { OutTextXY(0, 0, "W"); }, ClearDevice},
      {"cleared, then drawn, ClearDevice",
       [] {
         ClearDevice();
         ClearDevice();
         Line(0, 9, 9, 9);
       },
       ClearDevice},
      {"line, second InitGraph", [] { Line(3, 3, 9, 3); }, +init},
      {"text, second InitGraph", [] { OutTextXY(8, 8, "X"); }, +init},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphRecorder g;
    c.draw();
    // Without pixels on the surface the check after the clearing would pass even if the clearing
    // did nothing.
    ASSERT_GT(CountSet(g), 0);
    c.clear();
    EXPECT_EQ(CountSet(g), 0);
    // A line of length 0 sets one pixel. A count of exactly 1 shows both that drawing still works
    // and that nothing old has come back.
    Line(1, 1, 1, 1);  // and still drawn on afterwards
    EXPECT_EQ(CountSet(g), 1);
  }
}

TEST(GraphTest, ColourNumbersOfThePalette) {
  GraphRecorder g;
  for (int16_t c = 0; c < 16; ++c) {
    SetColor(c);
    // One pixel per colour, side by side, so that column c must read back as c. Column 0 is drawn
    // in black and reads 0 like the background.
    Line(c, 0, c, 0);
  }
  for (int c = 0; c < 16; ++c) EXPECT_EQ(g.Pixel(c, 0), c);
  EXPECT_EQ(kPalette[DarkGray].R, kPalette[DarkGray].B);
  EXPECT_LT(kPalette[DarkGray].G, kPalette[LightGray].G);
  EXPECT_EQ(kPalette[Green].R, 0);
  EXPECT_EQ(kPalette[White].G, 0xFF);
}

TEST(TextTest, OneGlyphAtItsTopLeftCorner) {
  GraphRecorder g;
  SetColor(LightGray);
  OutTextXY(100, 200, "Fg");
  // The picture starts one pixel up and left of the text, so the blank border belongs to the
  // check. Its width is 1 + 8 + 8: F fills the cell at x = 100, g the one at 108, and the tail of
  // g reaches the eighth and last row of its cell.
  EXPECT_EQ(Art(g, 99, 199, 17, 10, LightGray),
            ".................\n"
            "..#####..........\n"
            "..#..............\n"
            "..#........####..\n"
            "..####....#...#..\n"
            "..#.......#...#..\n"
            "..#........####..\n"
            "..#...........#..\n"
            "...........###...\n"
            ".................\n");
}

TEST(TextTest, EveryPrintableCharacterHasAGlyphWithinItsCell) {
  GraphRecorder g;
  // Two rows of 48 cells, 16 pixels apart; a glyph may use only its own 8 by 8 cell.
  auto left = [](int c) { return 8 * ((c - 32) % 48); };
  // For example '!' (33) goes to (8, 100), while 'P' (80) is number 48 after the blank and opens
  // the second row at (0, 116).
  auto top = [](int c) { return 100 + 16 * ((c - 32) / 48); };
  for (int c = 33; c < 127; ++c) {
    char text[1] = {static_cast<char>(c)};
    // The array has no closing zero, so the length is given with it.
    OutTextXY(static_cast<int16_t>(left(c)), static_cast<int16_t>(top(c)), std::string_view(text, 1));
  }
  int total = 0;
  for (int c = 33; c < 127; ++c) {
    int set = 0;
    for (int y = top(c); y < top(c) + 8; ++y)
      for (int x = left(c); x < left(c) + 8; ++x) set += g.Pixel(x, y) != 0;
    EXPECT_GT(set, 0) << static_cast<char>(c);
    total += set;
  }
  // The cells were summed one by one; a pixel above, below or between the two rows would make the
  // whole screen count larger than that sum.
  EXPECT_EQ(CountSet(g), total);
}

TEST(TextTest, TextBeyondTheEdgesIsCutOff) {
  GraphRecorder g;
  OutTextXY(636, 476, "EE");
  OutTextXY(-6, -6, "E");
  EXPECT_EQ(Art(g, 636, 476, 4, 4, White), ".###\n.#..\n.#..\n.###\n");
  EXPECT_EQ(Art(g, 0, 0, 2, 2, White), "..\n..\n");  // E's foot ends at (-2, 0)
  // Of the first "EE" just the top left 4 by 4 pixels of one E are on the screen, with 3, 1, 1 and
  // 3 set. The second E and the one at (-6, -6) add none, so nothing has wrapped to another edge.
  EXPECT_EQ(CountSet(g), 3 + 1 + 1 + 3);
}

TEST(TraceTest, EachDrawingCallOneLine) {
  GraphRecorder g;
  ClearDevice();
  MoveTo(0, 473);
  LineTo(638, -1);
  Line(1, 2, 3, 4);
  SetColor(8);
  SetLineStyle(1, 0, 1);
  OutTextXY(1, 10, "A(-10.8/ -7.5)");
  GetMaxX();
  GetMaxY();
  uint16_t x, y;
  GetAspectRatio(x, y);
  CloseGraph();
  // The three queries leave no line, and coordinates are recorded as passed, which is why -1
  // stands here although it is off the screen.
  EXPECT_EQ(g.Trace(),
            "ClearDevice\n"
            "MoveTo 0 473\n"
            "LineTo 638 -1\n"
            "Line 1 2 3 4\n"
            "SetColor 8\n"
            "SetLineStyle 1 0 1\n"
            "OutTextXY 1 10 \"A(-10.8/ -7.5)\"\n"
            "CloseGraph\n");
  g.ClearTrace();
  CloseGraph();  // outside graphics mode: nothing
  EXPECT_EQ(g.Trace(), "");
}

// Graphics used outside graphics mode stop the program; queries never do.
TEST(GraphDeathTest, DrawingWithoutGraphicsMode) {
  struct Call {
    const char* name;
    void (*call)();
  };
  const Call calls[] = {
      {"ClearDevice", [] { ClearDevice(); }},
      {"MoveTo", [] { MoveTo(1, 1); }},
      {"LineTo", [] { LineTo(1, 1); }},
      {"Line", [] { Line(1, 1, 2, 2); }},
      {"SetColor", [] { SetColor(8); }},
      {"SetLineStyle", [] { SetLineStyle(1, 0, 1); }},
      {"OutTextXY", [] { OutTextXY(1, 1, "A"); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    ResetGraph();
    // The statement runs in a child process, so the stop does not end the test program. Death
    // tests match standard error alone, hence the redirection before the call; the anchors require
    // the message to be the whole output.
    EXPECT_EXIT((testing_support::StdoutToStderr(), c.call()), testing::ExitedWithCode(1),
                "^BGI Error: Graphics not initialized \\(use InitGraph\\)\r\n$");
  }
  ResetGraph();
  uint16_t x = 0, y = 0;
  GetAspectRatio(x, y);
  // The queries still answer outside graphics mode with the usual screen size and an aspect of
  // 10000 for each axis.
  EXPECT_EQ(GetMaxX() + GetMaxY() + x + y, 639 + 479 + 20000);
  CloseGraph();
}

// VIERECK_GRAPHICS and TERM to the driver asked for, and what follows its name.
TEST(ChooseDriver, FromTheEnvironment) {
  // The text is split at its first colon, so "trace:/tmp/a:b" keeps the second one in its
  // argument. A choice that is not understood comes back whole as the argument, ready for a
  // message. TERM "dumb" overrides a terminal asked for by name and drops what followed it.
  struct Case {
    const char* graphics;
    const char* term;
    DriverKind kind;
    std::string_view argument;
  } cases[] = {
      {"", "xterm", DriverKind::Auto, ""},
      {"auto", "", DriverKind::Auto, ""},
      {"window", "xterm", DriverKind::Window, ""},
      {"window:big", "xterm", DriverKind::Unknown, "window:big"},
      {"terminal", "xterm", DriverKind::Terminal, ""},
      {"terminal:sixel", "xterm", DriverKind::Terminal, "sixel"},
      {"terminal", "dumb", DriverKind::DumbTerminal, ""},
      {"terminal:kitty", "dumb", DriverKind::DumbTerminal, ""},
      {"terminal", "", DriverKind::Terminal, ""},  // asked for by name, TERM unset
      {"offscreen", "dumb", DriverKind::Offscreen, ""},
      {"none", "xterm", DriverKind::NoHardware, ""},
      {"trace:/tmp/a:b", "", DriverKind::Trace, "/tmp/a:b"},
      {"trace", "", DriverKind::Unknown, "trace"},
      {"png:x.png", "", DriverKind::Png, "x.png"},
      {"png:", "", DriverKind::Png, ""},  // the driver says a file name is needed
      {"bogus", "", DriverKind::Unknown, "bogus"},
      {"Window", "", DriverKind::Unknown, "Window"},
  };
  for (const Case& c : cases) {
    RunEnvironment e = kEmptyEnvironment;
    e.Graphics = c.graphics;
    e.Term = c.term;
    DriverChoice choice = ChooseDriver(e);
    EXPECT_EQ(choice.Kind, c.kind) << c.graphics << " with TERM=" << c.term;
    EXPECT_EQ(choice.Argument, c.argument) << c.graphics;
  }
}

// The drivers chosen by VIERECK_GRAPHICS, on real files.
class ChosenDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetGraph();
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/viereck-graph-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    // The chosen driver must not carry over into a later test, so the variable is cleared along
    // with the graphics state.
    testing_support::ClearTestEnvironment();
    ResetGraph();
    EXPECT_EQ(std::system(("rm -rf " + folder_).c_str()), 0);
  }
  void Start(const std::string& choice) {
    testing_support::SetTestEnvironment("VIERECK_GRAPHICS", choice);
    int16_t driver = 0, mode = 0;
    DetectGraph(driver, mode);
    InitGraph(driver, mode, "");
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // A file that does not exist reads as an empty string, just as an empty one does.
    return s.str();
  }
  std::string folder_;
};

TEST_F(ChosenDriverTest, TraceFile) {
  Start("trace:" + folder_ + "/calls");
  SetColor(15);
  for (int i = 0; i < 300; ++i) Line(0, 0, static_cast<int16_t>(i), 479);  // more than one buffer
  CloseGraph();
  std::string trace = Read(folder_ + "/calls");
  EXPECT_EQ(trace.substr(0, 31), "SetColor 15\nLine 0 0 0 479\nLine");
  EXPECT_EQ(trace.substr(trace.size() - 28), "Line 0 0 299 479\nCloseGraph\n");
  // One SetColor, 300 lines and one CloseGraph. Together they are 5013 bytes, and an exact count
  // shows that no call was lost or repeated where one buffer gave way to the next.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 302);
}

TEST_F(ChosenDriverTest, NoneDetectsNoHardware) {
  testing_support::SetTestEnvironment("VIERECK_GRAPHICS", "none");
  int16_t driver = 3, mode = 1;
  DetectGraph(driver, mode);
  // DetectGraph replaces the 3 passed in. InitGraph accepts the -2 without stopping the program;
  // the first drawing call is what ends it.
  EXPECT_EQ(driver, -2);
  InitGraph(driver, mode, "");
  EXPECT_EXIT((testing_support::StdoutToStderr(), ClearDevice()), testing::ExitedWithCode(1),
              "^BGI Error: Graphics not initialized \\(use InitGraph\\)\r\n$");
}

TEST_F(ChosenDriverTest, UnknownOrFailingDriverSaysWhyOnStandardError) {
  struct Case {
    std::string choice, why;
  };
  const Case cases[] = {
    {"vga", "VIERECK_GRAPHICS=vga is not a driver"},
    {"trace", "VIERECK_GRAPHICS=trace is not a driver"},
    {"trace:" + folder_ + "/missing/calls", "trace: cannot create " + folder_ + "/missing/calls: No such file"},
#if VIERECK_HAVE_PNG
    {"png:", "png: a file name is needed"},
#else
    {"png:picture.png", "png: this viereck was built without libpng"},
#endif
    {"terminal", "terminal: standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // The reason is used as a regular expression and need only be the beginning of the message,
    // since the pattern allows more text up to the line end.
    EXPECT_EXIT(
        {
          int null = open("/dev/null", O_WRONLY);
          dup2(null, STDOUT_FILENO);  // not a terminal, and the BGI line out of the way
          Start(c.choice);
          ClearDevice();
        },
        testing::ExitedWithCode(1), "^viereck: no graphics: " + c.why + ".*\n$");
  }
}

#if VIERECK_HAVE_PNG
// Reads an indexed PNG back: the colour numbers, and its palette.
bool ReadPng(const std::string& path, std::vector<uint8_t>& pixels, std::vector<Rgb>& palette, int& bit_depth) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  // libpng reports an error by jumping back here, so the jump point must be set before the first
  // reading call. A damaged file or a wrong chunk checksum then ends in false.
  if (setjmp(png_jmpbuf(reader))) {
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(reader, file);
  png_read_info(reader, info);
  bool indexed = png_get_color_type(reader, info) == PNG_COLOR_TYPE_PALETTE;
  bit_depth = png_get_bit_depth(reader, info);
  png_colorp colors = nullptr;
  int count = 0;
  png_get_PLTE(reader, info, &colors, &count);
  for (int i = 0; i < count; ++i) palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
  bool size = png_get_image_width(reader, info) == kScreenWidth && png_get_image_height(reader, info) == kScreenHeight;
  // Spreads packed pixels to one byte each, so that rows compare directly with the surface. It has
  // to come before png_read_update_info to take effect; the depth was fetched earlier and still
  // tells how the file stores them.
  png_set_packing(reader);
  png_read_update_info(reader, info);
  pixels.resize(kScreenWidth * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) png_read_row(reader, pixels.data() + y * kScreenWidth, nullptr);
  png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &info, nullptr);
  std::fclose(file);
  return indexed && size;
}

TEST_F(ChosenDriverTest, PngHoldsTheSurfaceAtCloseGraph) {
  std::string path = folder_ + "/picture.png";
  Start("png:" + path);
  for (int16_t c = 0; c < 16; ++c) {
    SetColor(c);
    Line(static_cast<int16_t>(10 * c), 0, static_cast<int16_t>(639 - 10 * c), 479);
    OutTextXY(static_cast<int16_t>(40 * c), 200, "Fg");
  }
  SetColor(8);
  Line(629, 469, 609, 449);
  // Copied before CloseGraph, so that the file is compared with what was on the surface at that
  // moment.
  std::vector<uint8_t> before(&Screen().Pixels[0][0], &Screen().Pixels[0][0] + kScreenWidth * kScreenHeight);
  EXPECT_EQ(Read(path), "");  // written at CloseGraph, not before
  CloseGraph();
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;
  int depth = 0;
  ASSERT_TRUE(ReadPng(path, pixels, palette, depth));
  // Sixteen colours fit in four bits, so two pixels share a byte in the file.
  EXPECT_EQ(depth, 4);
  ASSERT_EQ(palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i].R, kPalette[i].R) << i;
    EXPECT_EQ(palette[i].G, kPalette[i].G) << i;
    EXPECT_EQ(palette[i].B, kPalette[i].B) << i;
  }
  for (std::size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(pixels[i], before[i]) << "first differing pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
}

// A picture that compresses badly (every pixel a random colour) needs several IDAT
// chunks; it still reads back pixel for pixel, each chunk's CRC checked by the reader.
TEST_F(ChosenDriverTest, PngOfNoiseSpansChunksAndReadsBack) {
  // Static keeps the whole surface off the stack.
  static Surface noise;
  uint32_t state = 12345;
  for (auto& row : noise.Pixels)
    for (auto& pixel : row) {
      // A fixed start value makes the same noise on every run, and the unsigned product simply
      // wraps at 32 bits. The colour comes from bits 27 to 30 because the low bits of such a
      // generator repeat after very few steps.
      state = state * 1103515245u + 12345u;
      pixel = static_cast<uint8_t>(state >> 27 & 15);
    }
  DriverFailure why{};
  ASSERT_TRUE(LoadPngLibrary(why)) << why.Text;
  std::string bytes;
  // The lambda captures nothing, so it can serve as a plain function; the string to fill travels
  // through the untyped pointer instead.
  auto to_string = [](void* into, const uint8_t* data, std::size_t length) {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
    return true;
  };
  ASSERT_TRUE(EncodePng(noise, to_string, &bytes));
  std::string chunks;
  // Skips the 8 signature bytes, then goes from chunk to chunk: 4 bytes of length, highest first,
  // 4 of type, the data and 4 of CRC. IHDR holds 13 data bytes, so the next chunk begins at 8 + 12
  // + 13 = 33.
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(bytes[at + i]);
    chunks += bytes.substr(at + 4, 4) + " ";
    at += 12 + length;
  }
  EXPECT_EQ(chunks.substr(0, 15), "IHDR PLTE IDAT ");
  EXPECT_EQ(chunks.substr(chunks.size() - 10), "IDAT IEND ");
  // Each name takes 5 characters, so more than 30 means at least seven chunks; IHDR, PLTE and IEND
  // account for three of them.
  EXPECT_GT(chunks.size(), 30u) << "one IDAT chunk for " << bytes.size() << " bytes: " << chunks;
  std::string path = folder_ + "/noise.png";
  std::ofstream(path, std::ios::binary) << bytes;
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;
  int depth = 0;
  ASSERT_TRUE(ReadPng(path, pixels, palette, depth));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(pixels[i], noise.Pixels[i / kScreenWidth][i % kScreenWidth]) << "pixel " << i;
}

TEST_F(ChosenDriverTest, PngThatCannotBeWrittenIsAWriteError) {
  // /dev/full can be opened but refuses each write for lack of space. Start and ClearDevice
  // therefore pass, and the error appears at CloseGraph, where the picture is written.
  EXPECT_EXIT(
      {
        testing_support::StdoutToStderr();
        Start("png:/dev/full");
        ClearDevice();
        CloseGraph();
      },
      testing::ExitedWithCode(101), "^Runtime error 101 at CloseGraph\\.\r\n$");
}
#endif

}  // namespace
}  // namespace viereck::platform
