// The 8 by 8 font of the graphics screen: printable ASCII, one byte a row, the highest
// bit the leftmost pixel. Other characters are blank cells.
#pragma once

#include <cstdint>

namespace viereck::platform {

constexpr int kGlyphSize = 8;

uint8_t GlyphRow(unsigned char c, int row);

}  // namespace viereck::platform
