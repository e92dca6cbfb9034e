// The surface as it stands at CloseGraph, as an indexed-colour PNG of 640 by 480 pixels
// in the 16-colour palette. The file is created when graphics start, so that a file that
// cannot be written stops nothing but the graphics start.
#include <unistd.h>

#include <cstdio>

#include "encoder_png.h"
#include "file_sink.h"
#include "graph_driver.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

struct PngState {
  std::FILE* File;  // open from the start of graphics to CloseGraph
};
constinit PngState png = {};

bool Open(std::string_view path, DriverFailure& why) {
  if (!LoadPngLibrary(why)) return false;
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

bool ToFile(void* file, const uint8_t* bytes, std::size_t length) {
  return std::fwrite(bytes, 1, length, static_cast<std::FILE*>(file)) == length;
}

bool WritePicture(std::FILE* file, const Surface& screen) { return EncodePng(screen, ToFile, file); }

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

const GraphDriver kPngDriver = {.Name = "png", .Open = Open, .Close = Close};

}  // namespace viereck::platform
