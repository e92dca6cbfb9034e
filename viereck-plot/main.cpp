// viereck-plot INPUT OUTPUT: a plot stream of viereck's plotting build as the A4 page a
// PCL 5 printer would print, written as PDF, SVG or PNG by OUTPUT's extension.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/placed_file.h"
#include "viereck-plot/page_writer.h"
#include "viereck-plot/stream_reader.h"

namespace {

// Exit codes.
constexpr int kPageWritten = 0;
constexpr int kStreamUnusable = 1;  // unreadable input or a stream that cannot be drawn
constexpr int kUsage = 2;
constexpr int kPageNotWritten = 3;
constexpr int kPageWithWarnings = 4;  // page written, but parts of the stream were left out

// A plot of viereck is a few kilobytes; this only keeps a wrong file from filling memory.
constexpr size_t kLargestStream = size_t{256} << 20;

const char kUsageText[] =
    "usage: viereck-plot [--dpi N] INPUT OUTPUT\n"
    "  INPUT   a plot stream (HP-GL/2 inside PCL 5), or - for standard input\n"
    "  OUTPUT  the A4 page: NAME.pdf, NAME.svg or NAME.png\n"
    "  --dpi N resolution of a PNG page, 50 to 600 (default 254, 100 pixels per cm)\n";

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "viereck-plot: %s\n", message);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

bool ReadAll(std::FILE* in, std::string& bytes) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    bytes.append(buffer, n);
    if (bytes.size() > kLargestStream) {
      errno = EFBIG;
      return false;
    }
  }
  return !std::ferror(in);
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C or a signal while the page is written leaves no temporary file; a file size
  // limit is a failed write (exit 3), not the end of the process.
  viereck::platform::DiscardOnTerminatingSignals();
  int dpi = 254;
  std::string input, output;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText, stdout);
      return kPageWritten;
    }
    if (arg == "--dpi") {
      if (i + 1 >= argc) return Usage("--dpi needs a number");
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || v < 50 || v > 600) return Usage("--dpi takes a number from 50 to 600");
      dpi = static_cast<int>(v);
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
  const auto format = viereck::plot::PageFormatOf(output);
  if (!format) return Usage((output + ": the page is written as .pdf, .svg or .png").c_str());

  const std::string shown = input == "-" ? "standard input" : input;
  std::string bytes;
  std::FILE* in = input == "-" ? stdin : std::fopen(input.c_str(), "rb");
  const bool read = in != nullptr && ReadAll(in, bytes);
  const int readErrno = errno;
  if (in != nullptr && in != stdin) std::fclose(in);
  if (!read) {
    std::fprintf(stderr, "viereck-plot: cannot read %s: %s\n", shown.c_str(), std::strerror(readErrno));
    return kStreamUnusable;
  }

  const viereck::plot::StreamReading reading = viereck::plot::ReadPlotStream(bytes);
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
  if (!viereck::plot::WritePage(reading, output, *format, dpi, error)) {
    std::fprintf(stderr, "viereck-plot: cannot write %s: %s\n", output.c_str(), error.c_str());
    return kPageNotWritten;
  }
  return reading.WarningCount > 0 ? kPageWithWarnings : kPageWritten;
}
