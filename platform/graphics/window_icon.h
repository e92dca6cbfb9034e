// The window's icon: the quadrilateral ABCD as docs/viereck.svg shows it, white sides and
// the broken diagonal DB on black with the axes, drawn pixel by pixel for the small sizes
// where the scalable icon blurs. The same drawings are installed beside the SVG
// (docs/viereck-16.png, docs/viereck-32.png).
#pragma once

#include <cstdint>

struct SDL_Window;

namespace viereck::window {

// One character a pixel, row by row from the top, in the picture's colour numbers:
// '.' black, '8' dark grey (the axes), '7' light grey (the diagonal), 'f' white (the
// sides); ' ' lies outside the rounded square and is transparent.
// clang-format off
inline constexpr const char* kIcon16[] = {
    " .......8...... ",
    "........8.......",
    "........8.......",
    "........8.......",
    ".ffffff.8.......",
    ".f.7...fffff....",
    ".f...7..8...f...",
    "8f8888878888f888",
    "..f.....87...f..",
    "..f.....8..7.f..",
    "..f.....fffffff.",
    "..ffffff8.......",
    "........8.......",
    "........8.......",
    "........8.......",
    " .......8...... ",
};

inline constexpr const char* kIcon32[] = {
    "  ..............8.............  ",
    " ...............8.............. ",
    "................8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    "..ffffff........8...............",
    "..ffffffffffffffff..............",
    "..ff..7.fffffffffffffffff.......",
    "..ff....77......8.ffffffff......",
    "..ff.......7....8.......ff......",
    "..ff........7...8.......ff......",
    "88ff888888888877888888888ff88888",
    "..ff............877.......ff....",
    "...ff...........8...7.....ff....",
    "...ff...........8....7....ff....",
    "...ff...........8......77..ff...",
    "...ff...........8.........7.ff..",
    "...ff...........8.......ffffff..",
    "...ff...........fffffffffffff...",
    "...ff...ffffffffffffffff........",
    "...fffffffffffff8...............",
    "...fffff........8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    "................8...............",
    " ...............8.............. ",
    "  ..............8.............  ",
};
// clang-format on

struct IconArt {
  int Size;  // pixels across and down
  const char* const* Rows;
};

// Smallest first, as _NET_WM_ICON lists them.
inline constexpr IconArt kIcons[] = {{16, kIcon16}, {32, kIcon32}};

// The pixel (x, y) as 0xAARRGGBB: what _NET_WM_ICON holds and SDL's ARGB8888.
constexpr uint32_t IconPixel(const IconArt& art, int x, int y) {
  switch (art.Rows[y][x]) {
    case '.': return 0xff000000;
    case '8': return 0xff555555;
    case '7': return 0xffaaaaaa;
    case 'f': return 0xffffffff;
    default: return 0x00000000;
  }
}

// Every row as long as the icon is wide and of the colours above only.
constexpr bool WellDrawn(const IconArt& art, int rows) {
  if (rows != art.Size) return false;
  for (int y = 0; y < art.Size; ++y) {
    int x = 0;
    for (; art.Rows[y][x] != '\0'; ++x)
      if (IconPixel(art, x, y) == 0 && art.Rows[y][x] != ' ') return false;
    if (x != art.Size) return false;
  }
  return true;
}
static_assert(WellDrawn(kIcons[0], sizeof kIcon16 / sizeof kIcon16[0]));
static_assert(WellDrawn(kIcons[1], sizeof kIcon32 / sizeof kIcon32[0]));

// Gives the window its icon: every size where the window manager picks one (X), else the
// largest. Talks to the display: the caller guards it, and a connection that breaks
// inside leaves it by longjmp, past frames that hold nothing to undo.
void SetWindowIcon(SDL_Window* window);

}  // namespace viereck::window
