// The PNG encoder: the five chunks written here, the image data compressed with
// libdeflate where it is installed, else with zlib; either is opened on first
// use and called through a table of its entry points (the header gives their types, the
// library of the same major version, its soname, the code), so that a run without a PNG
// loads neither. libpng is not needed for this: it would only frame the chunks, and
// loading it took about 90 us more than zlib alone.
#include <zlib.h>
#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
#define VIERECK_HAVE_LIBDEFLATE 1
#else
#define VIERECK_HAVE_LIBDEFLATE 0
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "encoder_png.h"
#include "platform/core/runtime_error.h"
#include "platform/core/shared_library.h"

namespace viereck::platform {
namespace {

static_assert(ZLIB_VER_MAJOR == 1);

// The entry points used, by their library's names.
#define VIERECK_ZLIB_CALLS(X) X(deflateInit2_) X(deflateTune) X(deflate) X(deflateEnd) X(crc32)
#if VIERECK_HAVE_LIBDEFLATE
#define VIERECK_LIBDEFLATE_CALLS(X) \
  X(libdeflate_alloc_compressor)    \
  X(libdeflate_zlib_compress) X(libdeflate_zlib_compress_bound) X(libdeflate_free_compressor) X(libdeflate_crc32)
#else
#define VIERECK_LIBDEFLATE_CALLS(X)
#endif

#define VIERECK_CALL_FIELD(name) decltype(&::name) name;
struct ZLibrary {
  bool Loaded;
  VIERECK_ZLIB_CALLS(VIERECK_CALL_FIELD)
};
struct DeflateLibrary {
  bool Loaded;
  VIERECK_LIBDEFLATE_CALLS(VIERECK_CALL_FIELD)
};
#undef VIERECK_CALL_FIELD
constinit ZLibrary zlib = {};
constinit DeflateLibrary deflater = {};

// libdeflate, measured on this picture (mostly black, thin lines, text; 6,000 of its
// 153,600 bytes not black) with bench/png_deflate.c, the rows unfiltered: level 6 gives
// 4,184 bytes of zlib data in about 0.5 ms; levels 1 to 5 give 4,514 bytes or more,
// 7 only 37 fewer in 1.6 times the time, 8 and up take 2 ms or more. The sub filter,
// best for zlib, costs libdeflate 200 to 300 bytes at every level.
constexpr int kDeflateLevel = 6;

// zlib, where libdeflate is missing: every row with the sub filter, and zlib's fast
// matcher (level 2) told to hash every string and to follow 32 candidates to a match of
// up to 258 bytes. That gives 4,636 bytes where level 6 in an 8 KiB window gave 4,664, in
// two thirds of the time; levels 1 to 5 as they stand give 4,800 bytes or more. The
// smaller window and memory level (64 KiB of tables, not 256) spare 37 page faults but
// cost 0.4 million instructions in moving the window: no faster.
constexpr int kZlibLevel = 2;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kGoodLength = 4, kMaxLazy = 258, kNiceLength = 258, kMaxChain = 32;
// The compressed data goes out in IDAT chunks of at most this size.
constexpr std::size_t kChunk = 8192;
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterSub = 1;  // each byte less the byte before it
constexpr std::size_t kRowBytes = 1 + kScreenWidth / 2;

struct PngStream {
  PngSink Sink;
  void* Context;
  bool Failed;
};

uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t length) {
#if VIERECK_HAVE_LIBDEFLATE
  if (deflater.Loaded) return deflater.libdeflate_crc32(crc, data, length);
#endif
  return static_cast<uint32_t>(zlib.crc32(crc, data, static_cast<uInt>(length)));
}

// PNG numbers are four bytes, the highest first.
void PutNumber(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// One chunk: its length, its name, its data, the CRC-32 of name and data.
void WriteChunk(PngStream& out, const char* name, const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  PutNumber(head, length);
  std::memcpy(head + 4, name, 4);
  uint32_t crc = Crc32(0, head + 4, 4);
  if (length > 0) crc = Crc32(crc, data, length);
  uint8_t tail[4];
  PutNumber(tail, crc);
  if (out.Failed) return;
  out.Failed = !out.Sink(out.Context, head, sizeof head) || (length > 0 && !out.Sink(out.Context, data, length)) ||
               !out.Sink(out.Context, tail, sizeof tail);
}

// The compressed data in IDAT chunks of at most kChunk bytes.
void WriteImageChunks(PngStream& out, const uint8_t* data, std::size_t length) {
  for (std::size_t at = 0; at < length; at += kChunk) {
    std::size_t part = length - at < kChunk ? length - at : kChunk;
    WriteChunk(out, "IDAT", data + at, static_cast<uint32_t>(part));
  }
}

// The row as the file holds it: the filter type, then two colour numbers a byte (the
// first in the high half), with the sub filter each byte less the byte before it.
// Packing first and taking the differences in a loop of their own lets the compiler do
// both 16 bytes at a time; one loop carrying the byte before took a fifth of the encoding.
void FilterRow(const uint8_t* pixels, uint8_t filter, uint8_t* row) {
  static_assert(kScreenWidth % 2 == 0);
  row[0] = filter;
  if (filter == kFilterNone) {
    for (int x = 0; x < kScreenWidth / 2; ++x)
      row[1 + x] = static_cast<uint8_t>((pixels[2 * x] & 15) << 4 | (pixels[2 * x + 1] & 15));
    return;
  }
  uint8_t packed[kRowBytes];
  packed[0] = 0;  // what the first byte is taken from
  for (int x = 0; x < kScreenWidth / 2; ++x)
    packed[1 + x] = static_cast<uint8_t>((pixels[2 * x] & 15) << 4 | (pixels[2 * x + 1] & 15));
  for (std::size_t x = 1; x < kRowBytes; ++x) row[x] = static_cast<uint8_t>(packed[x] - packed[x - 1]);
}

#if VIERECK_HAVE_LIBDEFLATE
// libdeflate compresses the whole image data at once: the rows are laid out first.
// Its buffers are taken from the heap for this one picture (151 KiB of rows, the
// compressor's tables, the bound of the output), and the pages of the output that are
// never written are never touched.
bool WriteImageDataWhole(PngStream& out, const Surface& screen) {
  constexpr std::size_t kRawBytes = kRowBytes * kScreenHeight;
  auto* rows = static_cast<uint8_t*>(std::malloc(kRawBytes));
  libdeflate_compressor* compressor = deflater.libdeflate_alloc_compressor(kDeflateLevel);
  std::size_t bound = compressor != nullptr ? deflater.libdeflate_zlib_compress_bound(compressor, kRawBytes) : 0;
  auto* data = static_cast<uint8_t*>(bound > 0 ? std::malloc(bound) : nullptr);
  std::size_t length = 0;
  if (rows != nullptr && data != nullptr) {
    for (int y = 0; y < kScreenHeight; ++y) FilterRow(screen.Pixels[y], kFilterNone, rows + y * kRowBytes);
    length = deflater.libdeflate_zlib_compress(compressor, rows, kRawBytes, data, bound);
  }
  if (length > 0) WriteImageChunks(out, data, length);
  std::free(data);
  if (compressor != nullptr) deflater.libdeflate_free_compressor(compressor);
  std::free(rows);
  return length > 0;
}
#endif

struct Compression {
  z_stream Stream;
  bool Started;  // Stream holds zlib's memory
  uint8_t Row[kRowBytes];
  uint8_t Out[kChunk];
};
constinit Compression zip = {};

void EndCompression() {
  if (zip.Started) zlib.deflateEnd(&zip.Stream);
  zip.Started = false;
}

// zlib compresses row by row into IDAT chunks; false when it fails.
bool WriteImageDataByRows(PngStream& out, const Surface& screen) {
  z_stream& z = zip.Stream;
  z = {};
  if (zlib.deflateInit2_(&z, kZlibLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                         static_cast<int>(sizeof z)) != Z_OK)
    return false;
  zip.Started = true;
  zlib.deflateTune(&z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain);
  z.next_out = zip.Out;
  z.avail_out = kChunk;
  int status = Z_OK;
  for (int y = 0; y < kScreenHeight && status == Z_OK; ++y) {
    FilterRow(screen.Pixels[y], kFilterSub, zip.Row);
    z.next_in = zip.Row;
    z.avail_in = sizeof zip.Row;
    int flush = y + 1 < kScreenHeight ? Z_NO_FLUSH : Z_FINISH;
    do {
      status = zlib.deflate(&z, flush);
      if (z.avail_out == 0 || status == Z_STREAM_END) {
        WriteImageChunks(out, zip.Out, kChunk - z.avail_out);
        z.next_out = zip.Out;
        z.avail_out = kChunk;
      }
    } while (status == Z_OK && (z.avail_in > 0 || flush == Z_FINISH));
  }
  EndCompression();
  return status == Z_STREAM_END;
}

bool WriteImageData(PngStream& out, const Surface& screen) {
#if VIERECK_HAVE_LIBDEFLATE
  if (deflater.Loaded) return WriteImageDataWhole(out, screen);
#endif
  return WriteImageDataByRows(out, screen);
}

bool Encode(const Surface& screen, PngStream& out) {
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

void* OpenQuietly(const char* soname, DriverFailure& why) {
  QuietArithmetic quiet;
  char reason[200] = "";
  void* handle = OpenLibrary(soname, reason, sizeof reason);
  if (handle == nullptr) Explain(why, "png: %s", reason);
  return handle;
}

// Opens `soname` and fills `table`'s entry points; false, saying why in `why`, when the
// library is not there or lacks one of them.
#define VIERECK_CALL_LOOKUP(name)                                                   \
  table.name = reinterpret_cast<decltype(table.name)>(LibraryEntry(handle, #name)); \
  if (table.name == nullptr && missing == nullptr) missing = #name;

bool Open(const char* soname, ZLibrary& table, DriverFailure& why) {
  void* handle = OpenQuietly(soname, why);
  if (handle == nullptr) return false;
  const char* missing = nullptr;
  VIERECK_ZLIB_CALLS(VIERECK_CALL_LOOKUP)
  if (missing != nullptr) {
    Explain(why, "png: %s lacks %s", soname, missing);
    CloseLibrary(handle);
    return false;
  }
  return table.Loaded = true;
}

#if VIERECK_HAVE_LIBDEFLATE
bool Open(const char* soname, DeflateLibrary& table, DriverFailure& why) {
  void* handle = OpenQuietly(soname, why);
  if (handle == nullptr) return false;
  const char* missing = nullptr;
  VIERECK_LIBDEFLATE_CALLS(VIERECK_CALL_LOOKUP)
  if (missing != nullptr) {
    Explain(why, "png: %s lacks %s", soname, missing);
    CloseLibrary(handle);
    return false;
  }
  return table.Loaded = true;
}
#endif
#undef VIERECK_CALL_LOOKUP

}  // namespace

bool LoadPngLibrary(DriverFailure& why) {
  if (deflater.Loaded || zlib.Loaded) return true;
#if VIERECK_HAVE_LIBDEFLATE
  // libdeflate is the faster of the two, but optional: where it is missing or unfit,
  // zlib does the work, and only zlib's failure stops the picture.
  DriverFailure unused{};
  if (Open(kDeflateLibrary, deflater, unused)) return true;
#endif
  return Open(kZlibLibrary, zlib, why);
}

bool EncodePng(const Surface& screen, PngSink sink, void* context) {
  PngStream out = {sink, context, false};
  bool encoded = Encode(screen, out);
  return encoded && !out.Failed;
}

}  // namespace viereck::platform
