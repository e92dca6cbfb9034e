// A block of up to ten text lines at the top left of the screen and of the plotter page.
#pragma once

#include <cstdint>
#include <string_view>

namespace viereck::plot {

struct TextLine {
  static constexpr int kCapacity = 80;
  char Chars[kCapacity];
  uint8_t Length;
  std::string_view View() const { return {Chars, Length}; }
  // Keeps the first 80 characters.
  void Assign(std::string_view text);
  void Append(std::string_view text);
};

struct TextBlock {
  TextLine Lines[10];  // lines 1 to 10 are Lines[0] to Lines[9]
};

// Line i at screen (1, 10 (i - 1)) in colour 15 and, when PlotterOn, at plotter
// (20, PaperMaxY - 140 i) after the character size SI,0.09,0.2.
void ShowTextBlock(const TextBlock& lines, int16_t count);

}  // namespace viereck::plot
