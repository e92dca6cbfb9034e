// The PNG encoder over libpng, opened with dlopen on first use. libpng is called through
// a table of its entry points; the header gives their types, the library of the same
// major version (its soname) gives the code.
#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "png_encoder.h"
#include "runtime_error.h"

namespace viereck::platform {
namespace {

#define VIERECK_TEXT(x) #x
#define VIERECK_NUMBER_TEXT(x) VIERECK_TEXT(x)
constexpr const char* kLibrary = "libpng" VIERECK_NUMBER_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." VIERECK_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM);

// The entry points used, by their libpng names.
#define VIERECK_PNG_CALLS(X)                                                                              \
  X(png_create_write_struct) X(png_create_info_struct) X(png_destroy_write_struct) X(png_set_longjmp_fn) \
  X(png_set_write_fn) X(png_set_IHDR) X(png_set_PLTE) X(png_set_filter) X(png_set_compression_level)    \
  X(png_set_compression_window_bits) X(png_set_compression_mem_level) X(png_write_info) X(png_write_row) \
  X(png_write_end) X(png_get_io_ptr)

struct PngLibrary {
  bool Loaded;
#define VIERECK_PNG_FIELD(name) decltype(&::name) name;
  VIERECK_PNG_CALLS(VIERECK_PNG_FIELD)
#undef VIERECK_PNG_FIELD
};
constinit PngLibrary lib = {};

// Measured on this picture (mostly black, thin lines, text): the sub filter with zlib's
// level 6 in an 8 KiB window gives a smaller file than libpng's defaults (no filter, a
// 32 KiB window) in three quarters of the time, and zlib's tables are a quarter of the
// size, which a single run pays for in first touches of their pages.
constexpr int kFilter = PNG_FILTER_SUB;
constexpr int kLevel = 6;
constexpr int kWindowBits = 13;
constexpr int kMemLevel = 6;

struct Output {
  PngSink Sink;
  void* Context;
  bool Failed;
};

void Write(png_structp writer, png_bytep bytes, std::size_t length) {
  auto* out = static_cast<Output*>(lib.png_get_io_ptr(writer));
  if (!out->Failed && !out->Sink(out->Context, bytes, length)) out->Failed = true;
}

void Flush(png_structp) {}

// libpng leaves by longjmp on failure, so nothing here has a destructor.
bool Encode(const Surface& screen, Output& out) {
  png_structp writer = lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = lib.png_create_info_struct(writer);
  if (info == nullptr || setjmp(*lib.png_set_longjmp_fn(writer, longjmp, sizeof(jmp_buf)))) {
    lib.png_destroy_write_struct(&writer, &info);
    return false;
  }
  lib.png_set_write_fn(writer, &out, Write, Flush);
  lib.png_set_IHDR(writer, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i].R, kPalette[i].G, kPalette[i].B};
  lib.png_set_PLTE(writer, info, palette, 16);
  lib.png_set_filter(writer, PNG_FILTER_TYPE_BASE, kFilter);
  lib.png_set_compression_level(writer, kLevel);
  lib.png_set_compression_window_bits(writer, kWindowBits);
  lib.png_set_compression_mem_level(writer, kMemLevel);
  lib.png_write_info(writer, info);
  // Two colour numbers a byte, the first in the high half: the row as the file holds it.
  static_assert(kScreenWidth % 2 == 0);
  png_byte row[kScreenWidth / 2];
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* pixels = screen.Pixels[y];
    for (int x = 0; x < kScreenWidth / 2; ++x)
      row[x] = static_cast<png_byte>((pixels[2 * x] & 15) << 4 | (pixels[2 * x + 1] & 15));
    lib.png_write_row(writer, row);
  }
  lib.png_write_end(writer, nullptr);
  lib.png_destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace

bool LoadPngLibrary(DriverFailure& why) {
  if (lib.Loaded) return true;
  void* handle = nullptr;
  {
    QuietArithmetic quiet;
    handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    Explain(why, "png: %s", dlerror());
    return false;
  }
  const char* missing = nullptr;
#define VIERECK_PNG_LOOKUP(name)                                     \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
  if (lib.name == nullptr && missing == nullptr) missing = #name;
  VIERECK_PNG_CALLS(VIERECK_PNG_LOOKUP)
#undef VIERECK_PNG_LOOKUP
  if (missing != nullptr) {
    Explain(why, "png: %s lacks %s", kLibrary, missing);
    dlclose(handle);
    return false;
  }
  lib.Loaded = true;
  return true;
}

bool EncodePng(const Surface& screen, PngSink sink, void* context) {
  Output out = {sink, context, false};
  bool encoded = Encode(screen, out);
  return encoded && !out.Failed;
}

}  // namespace viereck::platform
