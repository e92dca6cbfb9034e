// The PNG encoder over libpng, opened with dlopen on first use. libpng is called through
// a table of its entry points; the header gives their types, the library of the same
// major version (its soname) gives the code. libpng writes the chunks; the image data is
// compressed here with zlib, which comes with libpng, tuned for this kind of picture.
#include <dlfcn.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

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
  X(png_set_write_fn) X(png_set_IHDR) X(png_set_PLTE) X(png_write_info) X(png_write_chunk) X(png_get_io_ptr)

// zlib's, found through libpng's handle, which searches the libraries libpng needs.
#define VIERECK_ZLIB_CALLS(X) X(deflateInit2_) X(deflateTune) X(deflate) X(deflateEnd)

struct PngLibrary {
  bool Loaded;
#define VIERECK_PNG_FIELD(name) decltype(&::name) name;
  VIERECK_PNG_CALLS(VIERECK_PNG_FIELD)
  VIERECK_ZLIB_CALLS(VIERECK_PNG_FIELD)
#undef VIERECK_PNG_FIELD
};
constinit PngLibrary lib = {};

// Measured on this picture (mostly black, thin lines, text, 6,000 of its 153,600 bytes
// not black): every row with the sub filter, and zlib's fast matcher (level 2) told to
// hash every string and to follow 32 candidates to a match of up to 258 bytes. That gives
// 4,636 bytes where level 6 in an 8 KiB window gave 4,664, in two thirds of the time;
// levels 1 to 5 as they stand give 4,800 bytes or more.
constexpr int kLevel = 2;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kGoodLength = 4, kMaxLazy = 258, kNiceLength = 258, kMaxChain = 32;
// The compressed data goes out in IDAT chunks of this size, as libpng's own.
constexpr std::size_t kChunk = 8192;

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

struct Compression {
  z_stream Stream;
  bool Started;  // Stream holds zlib's memory
  png_byte Row[1 + kScreenWidth / 2];
  png_byte Out[kChunk];
};
constinit Compression zip = {};

void EndCompression() {
  if (zip.Started) lib.deflateEnd(&zip.Stream);
  zip.Started = false;
}

// The row as the file holds it: the filter type, then two colour numbers a byte (the
// first in the high half), each byte less the byte before it. Eight pixels are packed at
// a time, in a 64-bit word: a byte at a time this took a fifth of the encoding.
void FilterRow(const uint8_t* pixels) {
  static_assert(kScreenWidth % 8 == 0);
  png_byte packed[1 + kScreenWidth / 2];
  packed[0] = 0;  // what the first byte is taken from
  for (int x = 0; x < kScreenWidth; x += 8) {
    uint64_t eight;
    std::memcpy(&eight, pixels + x, sizeof eight);
    eight &= 0x0F0F0F0F0F0F0F0Full;
    // Each even byte takes its pixel in the high half and the next one in the low half.
    uint64_t pairs = (eight << 4 | eight >> 8) & 0x00FF00FF00FF00FFull;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
    auto four = static_cast<uint32_t>(pairs | pairs >> 16);
    std::memcpy(packed + 1 + x / 2, &four, sizeof four);
  }
  zip.Row[0] = PNG_FILTER_VALUE_SUB;
  for (int x = 1; x <= kScreenWidth / 2; ++x) zip.Row[x] = static_cast<png_byte>(packed[x] - packed[x - 1]);
}

// Compresses all rows into IDAT chunks; false when zlib fails.
bool WriteImageData(png_structp writer, const Surface& screen) {
  z_stream& z = zip.Stream;
  z = {};
  if (lib.deflateInit2_(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                        static_cast<int>(sizeof z)) != Z_OK)
    return false;
  zip.Started = true;
  lib.deflateTune(&z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain);
  static constexpr png_byte kIdat[5] = "IDAT";
  z.next_out = zip.Out;
  z.avail_out = kChunk;
  int status = Z_OK;
  for (int y = 0; y < kScreenHeight && status == Z_OK; ++y) {
    FilterRow(screen.Pixels[y]);
    z.next_in = zip.Row;
    z.avail_in = sizeof zip.Row;
    int flush = y + 1 < kScreenHeight ? Z_NO_FLUSH : Z_FINISH;
    do {
      status = lib.deflate(&z, flush);
      if (z.avail_out == 0 || status == Z_STREAM_END) {
        if (kChunk - z.avail_out > 0) lib.png_write_chunk(writer, kIdat, zip.Out, kChunk - z.avail_out);
        z.next_out = zip.Out;
        z.avail_out = kChunk;
      }
    } while (status == Z_OK && (z.avail_in > 0 || flush == Z_FINISH));
  }
  EndCompression();
  return status == Z_STREAM_END;
}

// libpng leaves by longjmp on failure, so nothing here has a destructor.
bool Encode(const Surface& screen, Output& out) {
  png_structp writer = lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = lib.png_create_info_struct(writer);
  if (info == nullptr || setjmp(*lib.png_set_longjmp_fn(writer, longjmp, sizeof(jmp_buf)))) {
    EndCompression();
    lib.png_destroy_write_struct(&writer, &info);
    return false;
  }
  lib.png_set_write_fn(writer, &out, Write, Flush);
  lib.png_set_IHDR(writer, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i].R, kPalette[i].G, kPalette[i].B};
  lib.png_set_PLTE(writer, info, palette, 16);
  lib.png_write_info(writer, info);  // signature, IHDR, PLTE
  bool compressed = WriteImageData(writer, screen);
  static constexpr png_byte kIend[5] = "IEND";
  if (compressed) lib.png_write_chunk(writer, kIend, nullptr, 0);
  lib.png_destroy_write_struct(&writer, &info);
  return compressed;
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
  VIERECK_ZLIB_CALLS(VIERECK_PNG_LOOKUP)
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
