// The surface as it stands at CloseGraph, as an indexed-colour PNG of 640 by 480 pixels
// in the 16-colour palette, through libpng. The file is created when graphics start, so
// that a file that cannot be written stops nothing but the graphics start.
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include "file_sink.h"
#include "graph_driver.h"
#include "runtime_error.h"

namespace viereck::platform {
namespace {

struct PngState {
  std::FILE* File;  // open from the start of graphics to CloseGraph
};
constinit PngState png = {};

bool Open(std::string_view path, DriverFailure& why) {
  int fd = CreateDriverFile("png", path, why);
  if (fd < 0) return false;
  png.File = fdopen(fd, "wb");
  if (png.File == nullptr) {
    close(fd);
    Explain(why, "png: cannot use the file");
    return false;
  }
  return true;
}

// libpng leaves by longjmp on failure, so nothing here has a destructor.
bool WritePicture(std::FILE* file, const Surface& screen) {
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr || setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    return false;
  }
  png_init_io(writer, file);
  png_set_IHDR(writer, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i].R, kPalette[i].G, kPalette[i].B};
  png_set_PLTE(writer, info, palette, 16);
  png_write_info(writer, info);
  png_set_packing(writer);  // one colour number a byte in, two a byte in the file
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(writer, screen.Pixels[y]);
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &info);
  return true;
}

void Close(const Surface& screen) {
  std::FILE* file = png.File;
  png.File = nullptr;
  bool written = false;
  {
    QuietArithmetic quiet;
    written = WritePicture(file, screen);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
  }
  if (!written || !PlaceDriverFile()) RunError(101, "CloseGraph");
}

}  // namespace

const GraphDriver kPngDriver = {"png", Open, nullptr, 0, nullptr, nullptr, Close};

}  // namespace viereck::platform
