// icon-png SIZE FILE: writes the window's icon drawn at SIZE pixels as an RGBA PNG, the
// file installed beside the scalable icon (docs/make-pictures makes docs/viereck-SIZE.png).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/graphics/window_icon.h"

int main(int argc, char** argv) {
  using viereck::window::IconArt;
  const IconArt* art = nullptr;
  // The count is checked before argv is read. atoi gives 0 for text that is no number, which then
  // ends in the usage message unless an icon has that size.
  if (argc == 3)
    for (const IconArt& each : viereck::window::kIcons)
      if (each.Size == std::atoi(argv[1])) art = &each;
  if (art == nullptr) {
    std::fprintf(stderr, "usage: icon-png 16|32 FILE\n");
    return 2;
  }
  std::vector<png_byte> rgba(static_cast<std::size_t>(4 * art->Size * art->Size));
  for (int y = 0; y < art->Size; ++y)
    for (int x = 0; x < art->Size; ++x) {
      const uint32_t argb = viereck::window::IconPixel(*art, x, y);
      // Rows follow each other without padding, 4 bytes a pixel: at size 16, pixel (1, 1) starts
      // at 4 * (16 + 1) = 68.
      png_byte* p = &rgba[static_cast<std::size_t>(4 * (y * art->Size + x))];
      // Alpha is the top byte of argb but the last in the PNG's order; each cast keeps the low 8
      // bits.
      p[0] = static_cast<png_byte>(argb >> 16);
      p[1] = static_cast<png_byte>(argb >> 8);
      p[2] = static_cast<png_byte>(argb);
      p[3] = static_cast<png_byte>(argb >> 24);
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(art->Size);
  image.height = static_cast<png_uint_32>(art->Size);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are tightly packed; a result of 0 is failure.
  if (png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "icon-png: %s: %s\n", argv[2], image.message);
    return 1;
  }
  return 0;
}
