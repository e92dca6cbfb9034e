// viereck-plot INPUT OUTPUT: a plot stream of viereck's plotting build as the A4 page a
// PCL 5 printer would print, written as PDF, SVG or PNG by OUTPUT's extension, or to
// standard output.
#if VIERECK_PAGE_PNG
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#endif
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/placed_file.h"
#include "viereck-plot/page_io.h"
#include "viereck-plot/page_writer.h"
#include "viereck-plot/stream_reader.h"

namespace {

using viereck::plot::CloseInput;
using viereck::plot::IsTerminal;
using viereck::plot::OpenInput;
using viereck::plot::OpenStandardDescriptors;
using viereck::plot::OutputIsStream;

// Exit codes.
constexpr int kPageWritten = 0;
constexpr int kStreamUnusable = 1;  // unreadable input or a stream that cannot be drawn
constexpr int kUsage = 2;
constexpr int kPageNotWritten = 3;    // no folder, no room on the disk or in memory
constexpr int kPageWithWarnings = 4;  // page written, but parts of the stream were left out

#if VIERECK_PAGE_PNG
const char kUsageText[] =
    "usage: viereck-plot [--dpi N] [--format F] INPUT OUTPUT\n"
    "  INPUT       a plot stream (HP-GL/2 inside PCL 5), or - for standard input\n"
    "  OUTPUT      the A4 page: NAME.pdf, NAME.svg or NAME.png, or - for standard output\n"
    "  --dpi N     resolution of a PNG page, 50 to 600 (default 254, 100 pixels per cm)\n"
    "  --format F  pdf, svg or png, whatever OUTPUT's name (default for -: pdf)\n"
    "  --version   the program's version\n"
    "Print the page at 100 % (no \"fit to page\"): its check line then measures 10 cm.\n";
#else
const char kUsageText[] =
    "usage: viereck-plot [--format F] INPUT OUTPUT\n"
    "  INPUT       a plot stream (HP-GL/2 inside PCL 5), or - for standard input\n"
    "  OUTPUT      the A4 page: NAME.pdf or NAME.svg, or - for standard output\n"
    "  --format F  pdf or svg, whatever OUTPUT's name (default for -: pdf)\n"
    "  --version   the program's version\n"
    "Print the page at 100 % (no \"fit to page\"): its check line then measures 10 cm.\n";
#endif

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "viereck-plot: %s\n", message);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Standard output was closed when the program started: what goes there would be lost.
bool output_closed = false;

int OutputClosed() {
  std::fputs("viereck-plot: cannot write standard output: it is closed\n", stderr);
  return kPageNotWritten;
}

// Text for standard output, checked to its end: a full disk is a failure, not a page.
int Say(const char* text) {
  if (output_closed) return OutputClosed();
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "viereck-plot: cannot write standard output: %s\n", std::strerror(errno));
    return kPageNotWritten;
  }
  return kPageWritten;
}

// pdf, svg or png, in any case, as the page's extension is read.
std::optional<viereck::plot::PageFormat> FormatNamed(std::string_view name) {
  if (name.find('.') != std::string_view::npos) return std::nullopt;
  return viereck::plot::PageFormatOf("page." + std::string(name));
}

int Run(int argc, char** argv) {
  int dpi = 254;
  std::string input, output;
  std::optional<viereck::plot::PageFormat> format;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Say(kUsageText);
    if (arg == "--version") return Say("viereck-plot " VIERECK_VERSION "\n");
    if (arg == "--dpi") {
      if (i + 1 >= argc) return Usage("--dpi needs a number");
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || v < 50 || v > 600) return Usage("--dpi takes a number from 50 to 600");
      dpi = static_cast<int>(v);
    } else if (arg == "--format") {
      if (i + 1 >= argc) return Usage("--format needs pdf, svg or png");
      format = FormatNamed(argv[++i]);
      if (!format) return Usage("--format takes pdf, svg or png");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + std::string(arg)).c_str());
    } else if (positional == 0) {
      input = arg;
      ++positional;
    } else if (positional == 1) {
      output = arg;
      ++positional;
    } else {
      return Usage("too many arguments");
    }
  }
  if (positional != 2) return Usage(nullptr);
  const bool to_stdout = output == "-";
  if (!format) format = to_stdout ? viereck::plot::PageFormat::Pdf : viereck::plot::PageFormatOf(output);
  if (!format) return Usage((output + ": the page is written as .pdf, .svg or .png").c_str());
  if (!viereck::plot::CanWrite(*format))
    return Usage("this viereck-plot writes PDF and SVG pages; PNG needs a build with cairo (libcairo2-dev)");
  if (to_stdout && output_closed) return OutputClosed();
  if (to_stdout && IsTerminal(1)) return Usage("standard output is a terminal: name a page file or pipe the page on");

  const std::string shown = input == "-" ? "standard input" : input;
  viereck::plot::StreamInput bytes;
  const int fd = input == "-" ? 0 : OpenInput(input.c_str());
  // Placing the page over the stream it is drawn from (the same name, a link to it, or
  // standard input read from it) would lose the stream.
  if (fd >= 0 && !to_stdout && viereck::platform::NamesOpenFile(output.c_str(), fd)) {
    std::fprintf(stderr, "viereck-plot: %s is the stream itself; name another file for the page\n", output.c_str());
    if (fd > 0) CloseInput(fd);
    return kUsage;
  }
  // Standard output appending to the stream's own file would draw the page into it.
  if (fd >= 0 && to_stdout && OutputIsStream(fd)) {
    std::fputs("viereck-plot: standard output is the stream itself; name another file for the page\n", stderr);
    if (fd > 0) CloseInput(fd);
    return kUsage;
  }
  const bool read = fd >= 0 && bytes.ReadAll(fd);
  const int read_errno = errno;
  if (fd > 0) CloseInput(fd);
  if (!read) {
    std::fprintf(stderr, "viereck-plot: cannot read %s: %s\n", shown.c_str(), std::strerror(read_errno));
    return read_errno == ENOMEM ? kPageNotWritten : kStreamUnusable;
  }

  viereck::plot::StreamReading reading =
      viereck::plot::ReadPlotStream(bytes.Bytes(), [&bytes](size_t offset) { bytes.Passed(offset); });
  bytes.Free();  // the records hold what the page shows; the bytes are done with
  for (const auto& w : reading.Warnings)
    std::fprintf(stderr, "viereck-plot: %s: warning: %s\n", shown.c_str(), DescribeMessage(w).c_str());
  if (reading.WarningCount > reading.Warnings.size())
    std::fprintf(stderr, "viereck-plot: %s: %zu more warnings\n", shown.c_str(),
                 reading.WarningCount - reading.Warnings.size());
  if (reading.Failed) {
    std::fprintf(stderr, "viereck-plot: %s: %s; no page written\n", shown.c_str(),
                 DescribeMessage(reading.Error).c_str());
    return kStreamUnusable;
  }

  std::string error;
  const bool written = to_stdout ? viereck::plot::WritePageTo(reading, 1, *format, dpi, error)
                                 : viereck::plot::WritePage(reading, output, *format, dpi, error);
  if (!written) {
    std::fprintf(stderr, "viereck-plot: cannot write %s: %s\n", to_stdout ? "standard output" : output.c_str(),
                 error.c_str());
    return kPageNotWritten;
  }
  return reading.WarningCount > 0 ? kPageWithWarnings : kPageWritten;
}

}  // namespace

int main(int argc, char** argv) {
  argv = viereck::plot::ProgramArguments(argc, argv);
  output_closed = OpenStandardDescriptors();
  // Ctrl-C or a signal while the page is written leaves no temporary file; a file size
  // limit is a failed write (exit 3), not the end of the process.
  viereck::platform::DiscardOnTerminatingSignals();
  // A reader that goes away (`viereck-plot plot.plt - | head`) is a failed write, exit 3.
#ifdef SIGPIPE
  ::signal(SIGPIPE, SIG_IGN);
#endif
  int code;
  try {
    code = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("viereck-plot: out of memory; no page written\n", stderr);
    code = kPageNotWritten;
  }
#if VIERECK_PAGE_PNG
  // One page per run: the font caches of cairo and fontconfig go with it, so that a
  // leak checker sees only what the program itself leaves.
  cairo_debug_reset_static_data();
  FcFini();
#endif
  return code;
}
