// The page writer on any stream the reader accepts: the page is written (PDF, SVG or PNG
// by the first byte, to /dev/null) or refused with a reason, never a crash, and within
// the memory limit fuzz/run sets. Far coordinates, huge characters and fine patterns
// are the reader's to tame; this shows that what it keeps, the page writer can draw.
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "viereck-plot/page_writer.h"
#include "viereck-plot/stream_reader.h"

namespace {

std::string_view current;
std::string error;

// At the end, as viereck-plot's main does: the libraries' font caches go, so that the
// leak check sees the page writer's own memory only.
void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

void FailureDetails() { std::fprintf(stderr, "  input of %zu bytes, error '%s'\n", current.size(), error.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace viereck::plot;
  if (size == 0) return 0;
  static const int null = [] {
    std::atexit(ReleaseFontCaches);
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
  }();
  const PageFormat format = data[0] % 3 == 0 ? PageFormat::Pdf : data[0] % 3 == 1 ? PageFormat::Svg : PageFormat::Png;
  current = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
  const StreamReading reading = ReadPlotStream(current);
  if (reading.Failed) return 0;
  error.clear();
  const bool written = WritePageTo(reading, null, format, 50, error);
  // /dev/null takes every byte: a page refused is a drawing that could not be made.
  FUZZ_CHECK(written, "the page was not written: %s", error.c_str());
  return 0;
}
