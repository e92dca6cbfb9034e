// icon-png SIZE FILE: writes the window's icon drawn at SIZE pixels as an RGBA PNG, the
// file installed beside the scalable icon (docs/make-pictures makes docs/viereck-SIZE.png).
// icon-png ico FILE: every size in one Windows icon file, the icon resource of the
// Windows programs (docs/viereck.ico), as 32-bit bitmaps with their masks, which every
// Windows reads.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/graphics/window_icon.h"

namespace {

using viereck::window::IconArt;

void Put16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image of the icon file: a bitmap header (twice the height: colours and mask), the
// colours bottom row first as BGRA, and the mask, one bit a pixel, rows of 4 bytes.
std::vector<uint8_t> IconImage(const IconArt& art) {
  const int size = art.Size;
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(2 * size));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) Put32(out, viereck::window::IconPixel(art, x, y));
  const int row_bytes = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<std::size_t>(row_bytes), 0);
    for (int x = 0; x < size; ++x)
      if (viereck::window::IconPixel(art, x, y) >> 24 == 0) row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

int WriteIcoFile(const char* path) {
  const std::size_t count = sizeof viereck::window::kIcons / sizeof viereck::window::kIcons[0];
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, static_cast<unsigned>(count));
  std::vector<std::vector<uint8_t>> images;
  uint32_t offset = static_cast<uint32_t>(6 + 16 * count);
  for (const IconArt& art : viereck::window::kIcons) {
    images.push_back(IconImage(art));
    out.push_back(static_cast<uint8_t>(art.Size));
    out.push_back(static_cast<uint8_t>(art.Size));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(images.back().size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(images.back().size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "icon-png: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "ico") == 0) return WriteIcoFile(argv[2]);
  const IconArt* art = nullptr;
  if (argc == 3)
    for (const IconArt& each : viereck::window::kIcons)
      if (each.Size == std::atoi(argv[1])) art = &each;
  if (art == nullptr) {
    std::fprintf(stderr, "usage: icon-png 16|32|ico FILE\n");
    return 2;
  }
  std::vector<png_byte> rgba(static_cast<std::size_t>(4 * art->Size * art->Size));
  for (int y = 0; y < art->Size; ++y)
    for (int x = 0; x < art->Size; ++x) {
      const uint32_t argb = viereck::window::IconPixel(*art, x, y);
      png_byte* p = &rgba[static_cast<std::size_t>(4 * (y * art->Size + x))];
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
  if (png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "icon-png: %s: %s\n", argv[2], image.message);
    return 1;
  }
  return 0;
}
