// The page as PDF and as SVG, written as text by viereck-plot itself: the same bytes on
// every platform, with no library beneath (the web page and Windows have no cairo).
// Lines are the readers' own strokes, with their widths, dashes, caps and mitred
// corners; labels are text in a monospaced font, selectable and found by search.
#pragma once

#include <memory>

#include "viereck-plot/page_canvas.h"

namespace viereck::plot {

// A PDF 1.7 page of `width` by `height` points (1/72 inch) that asks viewers to print it
// at its size, not fitted to the paper. Its labels are in Courier, one of the fonts
// every PDF reader has, so that no font is embedded.
std::unique_ptr<PageCanvas> MakePdfCanvas(PageOutput& out, double width, double height);

// An SVG page of `width` by `height` points, sized in millimetres, so that a browser or
// rsvg-convert shows and prints it at its size. Labels ask for DejaVu Sans Mono (the
// font of the PNG page), else the reader's monospaced font.
std::unique_ptr<PageCanvas> MakeSvgCanvas(PageOutput& out, double width, double height);

}  // namespace viereck::plot
