// The icon files installed beside the scalable icon are the window's drawings, pixel for
// pixel, transparency included (docs/make-pictures makes them).
#include "platform/graphics/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if VIERECK_HAVE_PNG
#include <png.h>
#endif

namespace viereck::window {
namespace {

#if VIERECK_HAVE_PNG
TEST(WindowIconTest, InstalledFilesAreTheDrawings) {
  for (const IconArt& art : kIcons) {
    const std::string path = VIERECK_GOLDEN_DIR "/../../docs/viereck-" + std::to_string(art.Size) + ".png";
    SCOPED_TRACE(path);
    png_image image{};
    // Four bytes a pixel, in memory as A, R, G, B whatever the machine's byte order, which the
    // shifts below put together as 0xAARRGGBB.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_ARGB;
    // The buffer takes its size from the file but the loops run to art.Size, so a smaller picture
    // has to end the test here, or the reads would pass the buffer's end.
    ASSERT_EQ(image.width, static_cast<png_uint_32>(art.Size));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(art.Size));
    std::vector<uint8_t> argb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) << image.message;
    int wrong = 0;
    for (int y = 0; y < art.Size; ++y)
      for (int x = 0; x < art.Size; ++x) {
        const uint8_t* p = &argb[static_cast<std::size_t>(4 * (y * art.Size + x))];
        const uint32_t got = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        // The count goes up only on a mismatch, since && skips it otherwise: the first five are
        // shown, the rest still count.
        if (got != IconPixel(art, x, y) && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", drawn "
                        << IconPixel(art, x, y);
      }
    EXPECT_EQ(wrong, 0);
  }
}
#endif

}  // namespace
}  // namespace viereck::window
