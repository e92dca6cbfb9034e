#include "viereck-plot/page_writer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "viereck-plot/stream_reader.h"

namespace viereck::plot {
namespace {

// At the end, as viereck-plot's main does: the font caches of cairo and fontconfig go,
// so that the leak checker sees the page writer's own memory only.
class FontCaches : public testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
const testing::Environment* const kFontCaches = testing::AddGlobalTestEnvironment(new FontCaches);

// A page at 254 dpi: 10 pixels per mm, a plotter unit is a quarter pixel. Under RO 0 the
// page is upright, 2100 by 2970 pixels, and plotter (0, 0) lies 6.011 mm from the left
// and 12.774 mm from the bottom.
constexpr double kOriginX = 60.11, kOriginY = 2970 - 127.74;
int PixelX(double x) { return static_cast<int>(std::lround(kOriginX + x / 4)); }
int PixelY(double y) { return static_cast<int>(std::lround(kOriginY - y / 4)); }

struct Pixels {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
  int Ink(int x, int y) const {  // 0 for white paper, 255 for black
    const unsigned char* p = &Rgb[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3];
    return 255 - std::min({p[0], p[1], p[2]});
  }
  std::vector<int> InkedColumns(int y) const {
    std::vector<int> columns;
    for (int x = 0; x < Width; ++x)
      if (Ink(x, y) > 128) columns.push_back(x);
    return columns;
  }
};

// The stream through the page writer into a PNG file, read back by libpng.
Pixels Draw(const std::string& hpgl) {
  const StreamReading reading = ReadPlotStream(
      "\x1b"
      "E\x1b%0B" +
      hpgl +
      "\x1b"
      "E");
  EXPECT_FALSE(reading.Failed) << DescribeMessage(reading.Error);
  testing_support::TempFolder folder("page");
  const std::string path = folder.Path("page.png");
  std::string error;
  EXPECT_TRUE(WritePage(reading, path, PageFormat::Png, 254, error)) << error;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Pixels pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "libpng cannot read the page: " << image.message;
    return pixels;
  }
  image.format = PNG_FORMAT_RGB;
  pixels.Width = static_cast<int>(image.width);
  pixels.Height = static_cast<int>(image.height);
  pixels.Rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.Rgb.data(), 0, nullptr)) << image.message;
  return pixels;
}

TEST(PageWriter, PutsPlotterUnitsWhereThePrinterHasThem) {
  // A 1 mm line along y = 4000, from x = 2000 to 6000: 100 mm on the page, 10 pixels
  // wide, butt ends.
  const Pixels page = Draw("IN;PW1;PU2000,4000;PD6000,4000;");
  ASSERT_EQ(page.Width, 2100);
  ASSERT_EQ(page.Height, 2970);
  const std::vector<int> row = page.InkedColumns(PixelY(4000));
  ASSERT_FALSE(row.empty());
  EXPECT_NEAR(row.front(), PixelX(2000), 1);
  EXPECT_NEAR(row.back(), PixelX(6000), 1);
  int rows = 0;
  for (int y = PixelY(4000) - 10; y <= PixelY(4000) + 10; ++y) rows += page.Ink(PixelX(4000), y) > 128;
  EXPECT_NEAR(rows, 10, 1);
}

TEST(PageWriter, PrintsALineOnTheAreasEdgeWhole) {
  // The line's centre lies on the left limit of the drawing area: both halves of the
  // 0.5 mm pen print, 5 pixels, not the inner 2.5.
  const Pixels page = Draw("IN;PW0.5;PU0,4000;PD0,6000;");
  const std::vector<int> row = page.InkedColumns(PixelY(5000));
  ASSERT_FALSE(row.empty());
  EXPECT_NEAR(static_cast<int>(row.size()), 5, 1);
  EXPECT_NEAR((row.front() + row.back()) / 2.0, kOriginX, 1);
}

TEST(PageWriter, EndsAFarLineAtTheAreasEdge) {
  // To x = 10^9, 25 km to the right: the line ends where the drawing area does, at
  // 6.011 + 197.95 mm, and nothing of it wraps round to the left.
  const Pixels page = Draw("IN;PW1;PU3000,3000;PD1000000000,3000;");
  const std::vector<int> row = page.InkedColumns(PixelY(3000));
  ASSERT_FALSE(row.empty());
  EXPECT_NEAR(row.front(), PixelX(3000), 1);
  EXPECT_NEAR(row.back(), PixelX(kAreaWidthUnits), 1);
  EXPECT_EQ(static_cast<int>(row.size()), row.back() - row.front() + 1);
}

// The ink runs along one row: where each begins and how long it is.
std::vector<std::pair<int, int>> Runs(const Pixels& page, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < page.Width; ++x) {
    const bool ink = page.Ink(x, y) > 128;
    if (ink && (x == 0 || page.Ink(x - 1, y) <= 128)) runs.push_back({x, 0});
    if (ink) ++runs.back().second;
  }
  return runs;
}

TEST(PageWriter, DashesByThePatternLength) {
  // Line type 2 (half on, half off) with a 4 mm pattern: 20 pixels of ink, 20 of paper,
  // from the line's start.
  const Pixels page = Draw("IN;PW0.3;LT2,4,1;PU0,1000;PD4000,1000;");
  const auto runs = Runs(page, PixelY(1000));
  ASSERT_EQ(runs.size(), 25u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].first, PixelX(0) + 40 * static_cast<int>(i), 1) << i;
    EXPECT_NEAR(runs[i].second, 20, 1) << i;
  }
}

TEST(PageWriter, KeepsThePatternOfALineThatEntersTheArea) {
  // From 1 mm left of the area: the first dash has 1 mm left inside it, the next begins
  // 2 mm of paper later.
  const Pixels page = Draw("IN;PW0.3;LT2,4,1;PU-40,1000;PD4000,1000;");
  const auto runs = Runs(page, PixelY(1000));
  ASSERT_GE(runs.size(), 3u);
  EXPECT_NEAR(runs[0].first, PixelX(0), 1);
  EXPECT_NEAR(runs[0].second, 10, 1);
  EXPECT_NEAR(runs[1].first, PixelX(0) + 30, 1);
  EXPECT_NEAR(runs[1].second, 20, 1);
}

TEST(PageWriter, PrintsPensInTheirColorsAndPenZeroNotAtAll) {
  const Pixels page = Draw("IN;PW2;SP4;PU1000,1000;PD2000,1000;SP0;PU1000,2000;PD2000,2000;");
  const unsigned char* red = &page.Rgb[(static_cast<size_t>(PixelY(1000)) * 2100 + PixelX(1500)) * 3];
  EXPECT_EQ(red[0], 0xAA);
  EXPECT_EQ(red[1], 0x00);
  EXPECT_EQ(red[2], 0x00);
  EXPECT_TRUE(page.InkedColumns(PixelY(2000)).empty());
}

TEST(PageWriter, SetsLabelsByTheCharacterSize) {
  // SI1,1: capital height 1 cm, 100 pixels above the baseline; a character cell is
  // 1.5 cm wide, and "HH" spans nearly two of them from the pen position. (Below the
  // drawing area, the margin holds the check line.)
  const Pixels page = Draw("IN;SI1,1;PU2000,2000;LBHH\x03;");
  int top = page.Height, bottom = 0, left = page.Width, right = 0;
  for (int y = 0; y < PixelY(0); ++y)
    for (int x = 0; x < page.Width; ++x)
      if (page.Ink(x, y) > 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR(bottom, PixelY(2000), 2);
  EXPECT_NEAR(bottom - top + 1, 100, 3);
  EXPECT_GE(left, PixelX(2000));
  EXPECT_LE(right, PixelX(2000) + 300);
  EXPECT_GE(right, PixelX(2000) + 200);
}

TEST(PageWriter, TurnsThePageForRo90) {
  const Pixels page = Draw("IN;RO90;PW1;PU0,0;PD100,0;");
  EXPECT_EQ(page.Width, 2970);
  EXPECT_EQ(page.Height, 2100);
}

}  // namespace
}  // namespace viereck::plot
