// The PNG encoder: the five chunks written here, the image data compressed with zlib,
// opened with dlopen on first use and called through a table of its entry points; the
// header gives their types, the library of the same major version (its soname) the code.
// libpng is not needed for this: it would only frame the chunks, and loading it took
// about 90 us more than zlib alone.
#include <dlfcn.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/core/runtime_error.h"
#include "encoder_png.h"

namespace viereck::platform {
namespace {

static_assert(ZLIB_VER_MAJOR == 1);
constexpr const char* kLibrary = "libz.so.1";

// The entry points used, by their zlib names.
#define VIERECK_ZLIB_CALLS(X) X(deflateInit2_) X(deflateTune) X(deflate) X(deflateEnd) X(crc32)

struct ZLibrary {
  bool Loaded;
#define VIERECK_ZLIB_FIELD(name) decltype(&::name) name;
  VIERECK_ZLIB_CALLS(VIERECK_ZLIB_FIELD)
#undef VIERECK_ZLIB_FIELD
};
constinit ZLibrary lib = {};

// Measured on this picture (mostly black, thin lines, text, 6,000 of its 153,600 bytes
// not black): every row with the sub filter, and zlib's fast matcher (level 2) told to
// hash every string and to follow 32 candidates to a match of up to 258 bytes. That gives
// 4,636 bytes where level 6 in an 8 KiB window gave 4,664, in two thirds of the time;
// levels 1 to 5 as they stand give 4,800 bytes or more. The smaller window and memory
// level (64 KiB of tables, not 256) spare 37 page faults but cost 0.4 million
// instructions in moving the window, and leave 20 bytes of room to 4,802: no faster.
constexpr int kLevel = 2;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kGoodLength = 4, kMaxLazy = 258, kNiceLength = 258, kMaxChain = 32;
// The compressed data goes out in IDAT chunks of at most this size.
constexpr std::size_t kChunk = 8192;
constexpr uint8_t kFilterSub = 1;  // each byte less the byte before it

struct Output {
  PngSink Sink;
  void* Context;
  bool Failed;
};

// PNG numbers are four bytes, the highest first.
void PutNumber(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// One chunk: its length, its name, its data, the CRC-32 of name and data.
void WriteChunk(Output& out, const char* name, const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  PutNumber(head, length);
  std::memcpy(head + 4, name, 4);
  uLong crc = lib.crc32(0, head + 4, 4);
  if (length > 0) crc = lib.crc32(crc, data, length);
  uint8_t tail[4];
  PutNumber(tail, static_cast<uint32_t>(crc));
  if (out.Failed) return;
  out.Failed = !out.Sink(out.Context, head, sizeof head) || (length > 0 && !out.Sink(out.Context, data, length)) ||
               !out.Sink(out.Context, tail, sizeof tail);
}

struct Compression {
  z_stream Stream;
  bool Started;  // Stream holds zlib's memory
  uint8_t Row[1 + kScreenWidth / 2];
  uint8_t Out[kChunk];
};
constinit Compression zip = {};

void EndCompression() {
  if (zip.Started) lib.deflateEnd(&zip.Stream);
  zip.Started = false;
}

// The row as the file holds it: the filter type, then two colour numbers a byte (the
// first in the high half), each byte less the byte before it. Packing first and taking
// the differences in a loop of their own lets the compiler do both 16 bytes at a time;
// one loop carrying the byte before took a fifth of the encoding.
void FilterRow(const uint8_t* pixels) {
  static_assert(kScreenWidth % 2 == 0);
  uint8_t packed[1 + kScreenWidth / 2];
  packed[0] = 0;  // what the first byte is taken from
  for (int x = 0; x < kScreenWidth / 2; ++x)
    packed[1 + x] = static_cast<uint8_t>((pixels[2 * x] & 15) << 4 | (pixels[2 * x + 1] & 15));
  zip.Row[0] = kFilterSub;
  for (int x = 1; x <= kScreenWidth / 2; ++x) zip.Row[x] = static_cast<uint8_t>(packed[x] - packed[x - 1]);
}

// Compresses all rows into IDAT chunks; false when zlib fails.
bool WriteImageData(Output& out, const Surface& screen) {
  z_stream& z = zip.Stream;
  z = {};
  if (lib.deflateInit2_(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                        static_cast<int>(sizeof z)) != Z_OK)
    return false;
  zip.Started = true;
  lib.deflateTune(&z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain);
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
        auto length = static_cast<uint32_t>(kChunk - z.avail_out);
        if (length > 0) WriteChunk(out, "IDAT", zip.Out, length);
        z.next_out = zip.Out;
        z.avail_out = kChunk;
      }
    } while (status == Z_OK && (z.avail_in > 0 || flush == Z_FINISH));
  }
  EndCompression();
  return status == Z_STREAM_END;
}

bool Encode(const Surface& screen, Output& out) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.Failed = !out.Sink(out.Context, kSignature, sizeof kSignature);
  // Width, height, 4 bits a pixel, palette colours; deflate, the five filters, no interlace.
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0, 0, 0};
  PutNumber(header, kScreenWidth);
  PutNumber(header + 4, kScreenHeight);
  WriteChunk(out, "IHDR", header, sizeof header);
  uint8_t palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[3 * i] = kPalette[i].R;
    palette[3 * i + 1] = kPalette[i].G;
    palette[3 * i + 2] = kPalette[i].B;
  }
  WriteChunk(out, "PLTE", palette, sizeof palette);
  if (!WriteImageData(out, screen)) return false;
  WriteChunk(out, "IEND", nullptr, 0);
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
#define VIERECK_ZLIB_LOOKUP(name)                                        \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
  if (lib.name == nullptr && missing == nullptr) missing = #name;
  VIERECK_ZLIB_CALLS(VIERECK_ZLIB_LOOKUP)
#undef VIERECK_ZLIB_LOOKUP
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
