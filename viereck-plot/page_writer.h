// The page a PCL 5 printer in HP-GL/2 mode puts on an A4 sheet, as PDF, SVG or PNG:
// plotter unit 0.025 mm, the drawing area where the printer has it, pens in colours that
// print, labels as text, and in the margin a 10 cm line and the length of side AB to
// check the printed scale with a ruler. PDF and SVG are written by viereck-plot itself
// (vector_page.h); the PNG's pixels come from cairo, in a build that has it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "viereck-plot/stream_reader.h"

namespace viereck::plot {

enum class PageFormat { Pdf, Svg, Png };

// By the file name's extension, in any case: .pdf, .svg, .png.
std::optional<PageFormat> PageFormatOf(std::string_view path);

// False for PNG in a build without cairo.
bool CanWrite(PageFormat format);

class PageOutput;
// The page's bytes to `out` as they are made. False, with the reason in `error`, when
// it could not be drawn or a write failed.
bool RenderPage(const StreamReading& reading, PageFormat format, int dpi, PageOutput& out, std::string& error);

// Writes the page as a file that takes the name `path` only when complete, so that
// `path` never holds half a page; a link at `path` keeps its place and the old page's
// mode stays (platform/files/placed_file.h). `dpi` is the PNG's resolution.
// False, with the reason in `error`, when the page could not be written.
bool WritePage(const StreamReading& reading, const std::string& path, PageFormat format, int dpi, std::string& error);

// The same page written to an open descriptor (standard output), as it is made.
bool WritePageTo(const StreamReading& reading, int fd, PageFormat format, int dpi, std::string& error);

}  // namespace viereck::plot
