/*
 * Fills fixed-capacity text lines and shows a block of them from the top left, on the screen and,
 * when it is on, the plotter.
 */
#include "plot/text_block.h"

#include <cstring>

#include "platform/graphics/graph.h"
#include "plot/plotter.h"

namespace viereck::plot {
namespace {

constexpr int16_t kScreenStep = 10;    // pixels, one 8 by 8 line and two blank rows
constexpr int16_t kPlotterStep = 140;  // plotter units, 3.5 mm

}  // namespace

void TextLine::Assign(std::string_view text) {
  Length = 0;
  Append(text);
}

// Text beyond the capacity is cut silently: with room for 3, "abcde" adds "abc".
void TextLine::Append(std::string_view text) {
  std::size_t room = kCapacity - Length;
  std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(Chars + Length, text.data(), n);
  Length = static_cast<uint8_t>(Length + n);
}

void ShowTextBlock(const TextBlock& lines, int16_t count) {
  bool on = PlotterIsOn();
  int16_t screen_y = 0;
  int16_t plotter_y = 0;
  if (on) {
    // PlotterSetup must have set PaperMaxY by now. Plotter y points up, so lines step downwards
    // from the limit: 7910 gives 7770, 7630 and so on.
    plotter_y = static_cast<int16_t>(Plotter().PaperMaxY - kPlotterStep);
    PlotterCharacterSize();
  }
  platform::SetColor(platform::White);
  for (int i = 0; i < count && i < 10; ++i) {
    platform::OutTextXY(1, screen_y, lines.Lines[i].View());
    screen_y = static_cast<int16_t>(screen_y + kScreenStep);
    if (on) {
      PlotterMoveTo({20, plotter_y});
      PlotterLabel(lines.Lines[i].View());
      plotter_y = static_cast<int16_t>(plotter_y - kPlotterStep);
    }
  }
}

}  // namespace viereck::plot
