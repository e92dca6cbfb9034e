/*
 * Runs the start and end of a picture against a recording graphics screen, then checks the calls
 * traced, the pixels left and the state in Graphics(). The fixture ends standard input and resets
 * the console and the plotter before each test, so a key can come only from a reader passed to
 * Attach. In the tests that draw, the recorder is made first, the start call follows, and
 * EndPicture draws its mark, waits for a key and closes.
 */
#include "plot/graphics_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/graphics/graph.h"
#include "platform/graphics/graph_testing.h"
#include "plot/plotter.h"
#include "support/death.h"
#include "support/environment.h"
#include "support/graph_recorder.h"

namespace viereck::plot {
namespace {

using testing_support::GraphRecorder;

class GraphicsStartTest : public testing::Test {
 protected:
  void SetUp() override {
    // Keys come only from a keyboard the test attaches; standard input has ended.
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    platform::ResetConsole();
    Plotter() = {};
    // The counter is static and outlives a test; without this reset TypedThenKey could skip its
    // first answer in a later one.
    calls = 0;
  }
  void TearDown() override { platform::ResetConsole(); }

  // A window's keyboard: keys typed while the picture was drawn (a letter and F1, 0 59)
  // at its first call, the key that ends the picture at its second, when the picture
  // waits.
  static inline int calls = 0;
  static inline int keyboard = -1;
  static std::size_t TypedThenKey(char* keys, std::size_t room) {
    if (room < 3) return 0;
    if (++calls == 1) {
      // There is no handle to announce more input, so the reader wakes its own source to bring
      // about the second call.
      platform::WakeInputSource(keyboard);
      std::memcpy(keys, "a\0;", 3);
      return 3;
    }
    keys[0] = 'k';
    return calls == 2 ? 1 : 0;
  }
  static std::size_t CtrlBreak(char* keys, std::size_t) {
    keys[0] = 3;
    return 1;
  }
  static void Attach(platform::KeyReader read) {
    // The id is stored before the wake because TypedThenKey wakes itself through it.
    keyboard = platform::AttachKeyboard(platform::kNoInputHandle, read);
    platform::WakeInputSource(keyboard);
  }
};

TEST_F(GraphicsStartTest, DetectionReplacesTheDriverAsked) {
  for (int16_t driver : {0, 3}) {
    SCOPED_TRACE(driver);
    GraphRecorder g;
    // A colour and a diagonal through (5, 5) are left behind, so the checks below show that the
    // start clears the pixels and resets the pen.
    platform::SetColor(7);
    platform::Line(0, 0, 10, 10);
    g.ClearTrace();
    StartGraphics(driver, static_cast<int16_t>(driver == 3 ? 1 : 0), "");
    EXPECT_EQ(Graphics().GraphDriver, 9);
    EXPECT_EQ(Graphics().GraphMode, 2);
    EXPECT_STREQ(Graphics().DriverPath, "");
    EXPECT_EQ(Graphics().MaxX, 639);
    EXPECT_EQ(Graphics().MaxY, 479);
    EXPECT_EQ(Graphics().AspectRatio, 1.0L);
    EXPECT_EQ(g.Trace(), "ClearDevice\n");
    EXPECT_EQ(g.Pixel(5, 5), 0);
    platform::LineTo(2, 0);  // InitGraph's start: white from (0, 0)
    EXPECT_EQ(g.Pixel(1, 0), platform::White);
  }
}

TEST_F(GraphicsStartTest, DriverPathKeepsUpTo255Characters) {
  GraphRecorder g;
  StartGraphicsAuto("C:\\TP\\BGI");
  EXPECT_STREQ(Graphics().DriverPath, "C:\\TP\\BGI");
  std::string longer(300, 'p');
  StartGraphicsAuto(longer);
  EXPECT_EQ(std::string(Graphics().DriverPath), longer.substr(0, 255));
}

// The end mark: a 20 by 20 square with both diagonals, 10 pixels in from the corner.
const char kEndMark[] =
    ".......................\n"
    ".#####################.\n"
    ".##.................##.\n"
    ".#.#...............#.#.\n"
    ".#..#.............#..#.\n"
    ".#...#...........#...#.\n"
    ".#....#.........#....#.\n"
    ".#.....#.......#.....#.\n"
    ".#......#.....#......#.\n"
    ".#.......#...#.......#.\n"
    ".#........#.#........#.\n"
    ".#.........#.........#.\n"
    ".#........#.#........#.\n"
    ".#.......#...#.......#.\n"
    ".#......#.....#......#.\n"
    ".#.....#.......#.....#.\n"
    ".#....#.........#....#.\n"
    ".#...#...........#...#.\n"
    ".#..#.............#..#.\n"
    ".#.#...............#.#.\n"
    ".##.................##.\n"
    ".#####################.\n"
    ".......................\n";

TEST_F(GraphicsStartTest, EndPictureDrawsTheMarkWaitsForANewKeyAndCloses) {
  GraphRecorder g;
  StartGraphicsAuto("");
  platform::SetLineStyle(platform::SolidLn, 0, 1);
  g.ClearTrace();
  Attach(TypedThenKey);
  EndPicture();
  EXPECT_EQ(calls, 2) << "the picture ended before the key that came after the end mark";
  // This brings a third call, which yields no bytes, so a key found now could only be one that
  // EndPicture left unread.
  platform::WakeInputSource(keyboard);
  EXPECT_FALSE(platform::KeyAvailable()) << "EndPicture reads exactly one key";
  platform::DetachKeyboard(keyboard);
  EXPECT_EQ(g.Trace(),
            "SetColor 8\n"
            "Line 629 469 629 449\n"
            "Line 629 449 609 449\n"
            "Line 609 449 609 469\n"
            "Line 609 469 629 469\n"
            "Line 629 469 609 449\n"
            "Line 609 469 629 449\n"
            "CloseGraph\n");
  std::string art;
  int outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Columns 608 to 630 and rows 448 to 470 hold the mark, 609 to 629 by 449 to 469, with one
      // blank pixel round it.
      bool in = x >= 608 && x <= 630 && y >= 448 && y <= 470;
      uint8_t p = g.Pixel(x, y);
      if (!in) outside += p != 0;
    }
  for (int y = 448; y <= 470; ++y) {
    for (int x = 608; x <= 630; ++x) art += g.Pixel(x, y) == platform::DarkGray ? '#' : g.Pixel(x, y) == 0 ? '.' : '?';
    art += '\n';
  }
  EXPECT_EQ(art, kEndMark);
  EXPECT_EQ(outside, 0);
}

TEST_F(GraphicsStartTest, TheMarkTakesTheLineStyleLastSet) {
  GraphRecorder g;
  StartGraphicsAuto("");
  platform::SetLineStyle(platform::DottedLn, 0, 1);
  EndPicture();
  std::string right_side;
  // Read upward, the way the side is drawn, so the pattern starts at its first pixel: 21 pixels
  // are five rounds of two on and two off, then one more on.
  for (int y = 469; y >= 449; --y) right_side += g.Pixel(629, y) ? '#' : '.';
  EXPECT_EQ(right_side, "##..##..##..##..##..#");
}

TEST_F(GraphicsStartTest, WithInputEndedAndNoWindowTheWaitEndsAtOnce) {
  GraphRecorder g;
  StartGraphicsAuto("");
  EndPicture();
  EXPECT_EQ(g.Trace().substr(g.Trace().size() - 11), "CloseGraph\n");
}

TEST_F(GraphicsStartTest, CtrlBreakInTheKeyWaitEndsBeforeCloseGraph) {
  GraphRecorder g;
  StartGraphicsAuto("");
  Attach(CtrlBreak);
  // A death test matches standard error, hence the redirection in the child; the anchors admit ^C
  // and a line end and no other output.
  EXPECT_EXIT((testing_support::StdoutToStderr(), EndPicture()), testing::ExitedWithCode(255), "^\\^C\r\n$");
}

TEST_F(GraphicsStartTest, NoGraphicsHardwareStopsAtClearDevice) {
  platform::ResetGraph();
  testing_support::SetTestEnvironment("VIERECK_GRAPHICS", "none");
  EXPECT_EXIT((testing_support::StdoutToStderr(), StartGraphicsAuto("")), testing::ExitedWithCode(1),
              "^BGI Error: Graphics not initialized \\(use InitGraph\\)\r\n$");
  // EXPECT_EXIT does not leave the test when it fails, so the variable is cleared either way and
  // does not reach later tests.
  testing_support::ClearTestEnvironment();
}

}  // namespace
}  // namespace viereck::plot
