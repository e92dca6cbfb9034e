#include "viereck-plot/page_writer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "platform/files/placed_file.h"

namespace viereck::plot {
namespace {

// The A4 sheet, upright, in mm. A PCL 5 printer's HP-GL/2 drawing area (its default
// picture frame) on it: the logical page's width, 2338 dots of 1/300 inch with 71 dots
// of the sheet left over on each side, and the page length less the top and bottom
// margins of 1/2 inch each, 3207 dots. Plotter (0, 0) is its lower left corner.
constexpr double kSheetWidth = 210.0, kSheetHeight = 297.0;
constexpr double kDot = 25.4 / 300;
constexpr double kAreaLeft = 71 * kDot, kAreaWidth = 2338 * kDot;
constexpr double kAreaTop = 150 * kDot, kAreaHeight = 3207 * kDot;
constexpr double kAreaBottom = kSheetHeight - kAreaTop - kAreaHeight;
constexpr double kPlotterUnit = 0.025;  // mm
// What "the thinnest line the device can draw" (PW0) is on this page.
constexpr double kThinnestMm = 0.1;

struct Color {
  double R, G, B;
};
// The palette's 16 colours as they print on white paper: white and light grey, which
// show on the black screen, print black and dark grey; the light colours are darkened
// so that they stay visible. Pen 0 draws nothing, pens above 15 print black.
constexpr std::array<uint32_t, 16> kPenColors = {
    0xFFFFFF,  // 0  black on the screen: no pen
    0x0000AA,  // 1  blue
    0x008000,  // 2  green: dark green, so that a thin dashed line shows
    0x00AAAA,  // 3  cyan
    0xAA0000,  // 4  red
    0xAA00AA,  // 5  magenta
    0xAA5500,  // 6  brown
    0x505050,  // 7  light grey: dark grey
    0x808080,  // 8  dark grey: middle grey
    0x3333FF,  // 9  light blue
    0x00CC00,  // 10 light green
    0x00AAAA,  // 11 light cyan
    0xEE3333,  // 12 light red
    0xCC33CC,  // 13 light magenta
    0xB09000,  // 14 yellow: dark yellow
    0x000000,  // 15 white: black
};
Color PenColor(int pen) {
  const uint32_t rgb = pen >= 0 && pen < 16 ? kPenColors[static_cast<size_t>(pen)] : 0x000000;
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

bool Landscape(int rotation) { return rotation == 90 || rotation == 270; }

// Where the drawing of one rotation lies on the page: plotter units to the page's units
// (points, or pixels for PNG), y downward. The page is the sheet as the reader holds it:
// upright for RO 0 and 180, turned a quarter for RO 90 and 270 so that the drawing's x
// axis runs to the right.
struct Page {
  int Rotation;       // of the page
  double UnitsPerMm;  // 72/25.4 for PDF and SVG, dpi/25.4 for PNG
  double Width() const { return (Landscape(Rotation) ? kSheetHeight : kSheetWidth) * UnitsPerMm; }
  double Height() const { return (Landscape(Rotation) ? kSheetWidth : kSheetHeight) * UnitsPerMm; }

  // A point of the upright sheet, mm from its lower left corner, on the page.
  void SheetToPage(double x, double y, double& px, double& py) const {
    double vx = x, vy = y;
    if (Rotation == 90) {  // turned clockwise
      vx = y;
      vy = kSheetWidth - x;
    } else if (Rotation == 270) {
      vx = kSheetHeight - y;
      vy = x;
    }
    px = vx * UnitsPerMm;
    py = Height() - vy * UnitsPerMm;
  }

  // A point in plotter units under RO `rotation`: the printer turns the coordinate
  // system counterclockwise and moves the origin to the corner that keeps the drawing
  // area positive.
  void PlotterToPage(int rotation, double x, double y, double& px, double& py) const {
    const double u = kPlotterUnit;
    double sx = kAreaLeft + x * u, sy = kAreaBottom + y * u;
    if (rotation == 90) {
      sx = kAreaLeft + kAreaWidth - y * u;
      sy = kAreaBottom + x * u;
    } else if (rotation == 180) {
      sx = kAreaLeft + kAreaWidth - x * u;
      sy = kAreaBottom + kAreaHeight - y * u;
    } else if (rotation == 270) {
      sx = kAreaLeft + y * u;
      sy = kAreaBottom + kAreaHeight - x * u;
    }
    SheetToPage(sx, sy, px, py);
  }

  cairo_matrix_t PlotterMatrix(int rotation) const {
    double x0, y0, x1, y1, x2, y2;
    PlotterToPage(rotation, 0, 0, x0, y0);
    PlotterToPage(rotation, 1, 0, x1, y1);
    PlotterToPage(rotation, 0, 1, x2, y2);
    cairo_matrix_t m;
    cairo_matrix_init(&m, x1 - x0, y1 - y0, x2 - x0, y2 - y0, x0, y0);
    return m;
  }
};

// Label bytes are Latin-1.
std::string Utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

double DrawnWidthMm(const StreamStyle& style) {
  return style.WidthMm > 0 ? static_cast<double>(style.WidthMm) : kThinnestMm;
}

void SetLineStyle(cairo_t* cr, const StreamReading& reading, const StreamStyle& style) {
  const Color c = PenColor(style.Pen);
  cairo_set_source_rgb(cr, c.R, c.G, c.B);
  const double mm = 1 / kPlotterUnit;  // plotter units per mm
  cairo_set_line_width(cr, DrawnWidthMm(style) * mm);
  double dashes[24];
  bool dot = false;
  for (uint32_t i = 0; i < style.DashCount; ++i) {
    const float part = reading.DashMm[style.DashFirst + i];
    dashes[i] = static_cast<double>(part) * mm;
    if (i % 2 == 0 && part == 0) dot = true;
  }
  cairo_set_dash(cr, dashes, static_cast<int>(style.DashCount), 0);
  // A pen-down part of length 0 is a dot.
  cairo_set_line_cap(cr, dot ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

struct FontMetrics {
  double CapHeight;  // per unit of font size
  double Advance;
};

FontMetrics MeasureFont(cairo_t* cr) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_font_size(cr, 1000);
  cairo_text_extents_t h;
  cairo_text_extents(cr, "H", &h);
  cairo_restore(cr);
  FontMetrics m{h.height / 1000, h.x_advance / 1000};
  if (!(m.CapHeight > 0)) m.CapHeight = 0.73;
  if (!(m.Advance > 0)) m.Advance = 0.6;
  return m;
}

void DrawLabel(cairo_t* cr, const StreamReading& reading, const StreamOp& op, const StreamStyle& style,
               const FontMetrics& font) {
  if (op.Count == 0) return;
  const Color c = PenColor(style.Pen);
  cairo_set_source_rgb(cr, c.R, c.G, c.B);
  // SI: cap height and character width in cm; a character cell is one and a half
  // widths wide, and the pen position is on the baseline at its left.
  const double plotter_per_cm = 10 / kPlotterUnit;
  const double height = static_cast<double>(style.CharHeightCm) * plotter_per_cm;
  const double advance = static_cast<double>(style.CharWidthCm) * 1.5 * plotter_per_cm;
  if (!(height > 0) || !(advance > 0)) return;
  cairo_matrix_t f;
  cairo_matrix_init(&f, advance / font.Advance, 0, 0, -height / font.CapHeight, 0, 0);
  cairo_set_font_matrix(cr, &f);
  cairo_move_to(cr, static_cast<double>(op.At.X), static_cast<double>(op.At.Y));
  cairo_show_text(cr, Utf8(std::string_view(reading.Texts).substr(op.First, op.Count)).c_str());
  cairo_new_path(cr);
}

// Points a path of cairo holds at most. cairo strokes a path as one polygon, in memory
// and time that grow faster than its points (a path of 10^6 points takes 500 MB for a
// PNG page), so a long line is stroked in parts of this many points. Each part begins
// with the last segment of the one before, so that the corner between them is joined
// as within a part, and the dash pattern goes on where the part before left it.
constexpr uint32_t kPathPoints = 1024;

// One record is one line: the dash pattern runs on round its corners, which are joined,
// and starts where the line entered the drawing area.
void StrokeLine(cairo_t* cr, const StreamReading& reading, const StreamOp& op, const StreamStyle& style) {
  double dashes[24];
  for (uint32_t i = 0; i < style.DashCount; ++i)
    dashes[i] = static_cast<double>(reading.DashMm[style.DashFirst + i]) / kPlotterUnit;
  const StreamPoint* p = &reading.Points[op.First];
  double along = static_cast<double>(op.DashPhase);  // pattern used up before p[first]
  for (uint32_t first = 0; first + 1 < op.Count;) {
    const uint32_t last = std::min(first + kPathPoints - 1, op.Count - 1);
    if (style.DashCount != 0) cairo_set_dash(cr, dashes, static_cast<int>(style.DashCount), along);
    cairo_move_to(cr, static_cast<double>(p[first].X), static_cast<double>(p[first].Y));
    for (uint32_t i = first + 1; i <= last; ++i)
      cairo_line_to(cr, static_cast<double>(p[i].X), static_cast<double>(p[i].Y));
    cairo_stroke(cr);
    if (last == op.Count - 1) break;
    for (uint32_t i = first; style.DashCount != 0 && i + 1 < last; ++i)
      along += std::hypot(static_cast<double>(p[i + 1].X) - static_cast<double>(p[i].X),
                          static_cast<double>(p[i + 1].Y) - static_cast<double>(p[i].Y));
    first = last - 1;
  }
}

void Draw(cairo_t* cr, const Page& page, const StreamReading& reading) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // The printer draws nothing outside its drawing area. The reader has clipped the
  // lines' centres to it; a line on its edge still prints its whole width, so the
  // clip lies half the widest pen outside the area.
  double half = 0;
  for (const StreamStyle& style : reading.Styles) half = std::fmax(half, DrawnWidthMm(style) / 2);
  half = std::fmin(half, kSheetWidth);
  double ax, ay, bx, by;
  page.SheetToPage(kAreaLeft - half, kAreaBottom - half, ax, ay);
  page.SheetToPage(kAreaLeft + kAreaWidth + half, kAreaBottom + kAreaHeight + half, bx, by);
  cairo_rectangle(cr, std::fmin(ax, bx), std::fmin(ay, by), std::fabs(bx - ax), std::fabs(by - ay));
  cairo_clip(cr);

  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // The font is measured at the first label: a page of lines alone never loads it.
  std::optional<FontMetrics> font;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

  int rotation = -1;
  uint32_t line_style = UINT32_MAX;
  for (const StreamOp& op : reading.Ops) {
    const StreamStyle& style = reading.Styles[op.Style];
    if (style.Pen == 0) continue;  // no pen: no ink
    if (style.Rotation != rotation) {
      rotation = style.Rotation;
      const cairo_matrix_t m = page.PlotterMatrix(rotation);
      cairo_set_matrix(cr, &m);
    }
    if (op.Kind == StreamOpKind::Label) {
      if (!font) font = MeasureFont(cr);
      DrawLabel(cr, reading, op, style, *font);
      line_style = UINT32_MAX;  // the label set its own colour
      continue;
    }
    if (op.Style != line_style) {
      SetLineStyle(cr, reading, style);
      line_style = op.Style;
    }
    StrokeLine(cr, reading, op, style);
  }
}

// The file the page is written to, and what went wrong writing it.
struct Sink {
  int Fd = -1;
  int Errno = 0;
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  while (length > 0) {
    const ssize_t n = write(sink->Fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink->Errno = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// The page's pixels as a PNG, through libpng. No row filter: on a page of white paper
// and thin lines the filters save 7 % of the file and cost half the encoding time. The
// page's dpi goes into a pHYs chunk, so that a viewer or printer knows its size. libpng
// reports a failure by a long jump: nothing with a destructor lives in this function.
struct PngOutput {
  Sink* Target;
  bool Failed;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  while (length > 0) {
    const unsigned int part = length > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(length);
    if (WriteToSink(out->Target, data, part) != CAIRO_STATUS_SUCCESS) {
      out->Failed = true;
      png_error(png, "write");
    }
    data += part;
    length -= part;
  }
}

void PngFlush(png_structp) {}

void PngWarning(png_structp, png_const_charp) {}

// libpng's own handler would print "libpng error: ..." before the program's own line.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// 0 when written; otherwise why not: -1 for a write fault (the sink holds its errno),
// 1 when libpng ran out of memory or failed otherwise.
int EncodePng(cairo_surface_t* surface, int dpi, Sink& sink) {
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  PngOutput out{&sink, false};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return 1;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return out.Failed ? -1 : 1;
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // cairo's RGB24 is a native 32-bit word per pixel, 0x00RRGGBB: B, G, R, unused in memory
  // on a little-endian machine, unused, R, G, B on a big-endian one.
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<ptrdiff_t>(y) * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 0;
}

bool Render(const StreamReading& reading, PageFormat format, int dpi, Sink& sink, std::string& error) {
  Page page{reading.PageRotation, format == PageFormat::Png ? dpi / 25.4 : 72 / 25.4};
  cairo_surface_t* surface = nullptr;
  if (format == PageFormat::Pdf) {
    surface = cairo_pdf_surface_create_for_stream(WriteToSink, &sink, page.Width(), page.Height());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "viereck plot");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "viereck-plot");
  } else if (format == PageFormat::Svg) {
    surface = cairo_svg_surface_create_for_stream(WriteToSink, &sink, page.Width(), page.Height());
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(page.Width())),
                                         static_cast<int>(std::lround(page.Height())));
  }
  cairo_t* cr = cairo_create(surface);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  try {
    Draw(cr, page, reading);
  } catch (const std::bad_alloc&) {  // a label's text; the page is not written
    status = CAIRO_STATUS_NO_MEMORY;
  }
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr);
  cairo_destroy(cr);
  int png = 0;
  if (status == CAIRO_STATUS_SUCCESS && format == PageFormat::Png) png = EncodePng(surface, dpi, sink);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (png < 0) status = CAIRO_STATUS_WRITE_ERROR;
  if (status != CAIRO_STATUS_SUCCESS || png > 0) {
    error = sink.Errno != 0 ? Reason("write", sink.Errno)
            : png > 0       ? std::string("libpng: cannot encode the page")
                            : std::string("cairo: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace

std::optional<PageFormat> PageFormatOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string ext;
  for (char c : path.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "pdf") return PageFormat::Pdf;
  if (ext == "svg") return PageFormat::Svg;
  if (ext == "png") return PageFormat::Png;
  return std::nullopt;
}

bool WritePage(const StreamReading& reading, const std::string& path, PageFormat format, int dpi, std::string& error) {
  platform::PlacedFile file;
  if (!platform::CreatePlacedFile(path.c_str(), file)) {
    const char* reason = platform::PlacedFileReason();
    error = reason != nullptr ? reason : std::strerror(errno);
    return false;
  }
  Sink sink;
  sink.Fd = file.Fd;
  bool ok = Render(reading, format, dpi, sink, error);
  // A device or a FIFO takes no fsync; a file's page is on the disk before it is placed.
  if (ok && fsync(sink.Fd) != 0 && errno != EINVAL && errno != EROFS) {
    error = Reason("write", errno);
    ok = false;
  }
  if (close(sink.Fd) != 0 && ok) {
    error = Reason("write", errno);
    ok = false;
  }
  if (!ok) {
    platform::DiscardFile(file);
    return false;
  }
  switch (platform::PlaceFile(file)) {
    case platform::PlaceResult::Placed: return true;
    case platform::PlaceResult::Refused: error = Reason("the page there may not be replaced", errno); break;
    case platform::PlaceResult::FolderGone: error = "its folder was moved or removed while the page was written"; break;
    case platform::PlaceResult::Failed: error = Reason("write", errno); break;
  }
  return false;
}

}  // namespace viereck::plot

namespace viereck::plot {

bool WritePageTo(const StreamReading& reading, int fd, PageFormat format, int dpi, std::string& error) {
  Sink sink;
  sink.Fd = fd;
  return Render(reading, format, dpi, sink, error);
}

}  // namespace viereck::plot
