// The page a PCL 5 printer in HP-GL/2 mode puts on an A4 sheet, drawn through cairo as
// PDF, SVG or PNG: plotter unit 0.025 mm, the drawing area where the printer has it,
// pens in colours that print, labels as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "viereck-plot/stream_reader.h"

namespace viereck::plot {

enum class PageFormat { Pdf, Svg, Png };

// By the file name's extension, in any case: .pdf, .svg, .png.
std::optional<PageFormat> PageFormatOf(std::string_view path);

// Writes the page as a file that takes the name `path` only when complete, so that
// `path` never holds half a page; a link at `path` keeps its place and the old page's
// mode stays (platform/files/placed_file.h). `dpi` is the PNG's resolution.
// False, with the reason in `error`, when the page could not be written.
bool WritePage(const StreamReading& reading, const std::string& path, PageFormat format, int dpi, std::string& error);

// The same page written to an open descriptor (standard output), as it is made.
bool WritePageTo(const StreamReading& reading, int fd, PageFormat format, int dpi, std::string& error);

}  // namespace viereck::plot
