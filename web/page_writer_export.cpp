// The page writer for the web page: the plotting program's stream in, the A4 page out as
// SVG or PDF, the same bytes viereck-plot writes. A module of its own, with no runtime
// of emscripten's around it: the page instantiates it directly.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "viereck-plot/page_canvas.h"
#include "viereck-plot/page_writer.h"
#include "viereck-plot/stream_reader.h"

namespace {

class StringOutput final : public viereck::plot::PageOutput {
 public:
  explicit StringOutput(std::string& bytes) : bytes_(bytes) {}
  bool Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }

 private:
  std::string& bytes_;
};

std::string page;

}  // namespace

extern "C" {

// Format 0 is PDF, 1 SVG. The page, or the reason there is none, waits at
// viereck_page_bytes(); 0 when drawn, 1 when the stream cannot be drawn.
EMSCRIPTEN_KEEPALIVE int viereck_page(const char* stream, size_t size, int format) {
  using namespace viereck::plot;
  page.clear();
  const StreamReading reading = ReadPlotStream(std::string_view(stream, size));
  if (reading.Failed) {
    page = DescribeMessage(reading.Error);
    return 1;
  }
  std::string error;
  StringOutput out(page);
  if (!RenderPage(reading, format == 1 ? PageFormat::Svg : PageFormat::Pdf, 254, out, error)) {
    page = error;
    return 1;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* viereck_page_bytes() { return page.data(); }
EMSCRIPTEN_KEEPALIVE size_t viereck_page_size() { return page.size(); }
EMSCRIPTEN_KEEPALIVE void* viereck_page_alloc(size_t size) { return std::malloc(size); }
EMSCRIPTEN_KEEPALIVE void viereck_page_free(void* p) { std::free(p); }
}
