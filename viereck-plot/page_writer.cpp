#include "viereck-plot/page_writer.h"

#if VIERECK_PAGE_PNG
#include <cairo.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "viereck-plot/page_canvas.h"
#include "viereck-plot/vector_page.h"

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
PenColor Ink(int pen) {
  const uint32_t rgb = pen >= 0 && pen < 16 ? kPenColors[static_cast<size_t>(pen)] : 0x000000;
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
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

  Affine PlotterMatrix(int rotation) const {
    double x0, y0, x1, y1, x2, y2;
    PlotterToPage(rotation, 0, 0, x0, y0);
    PlotterToPage(rotation, 1, 0, x1, y1);
    PlotterToPage(rotation, 0, 1, x2, y2);
    return {x1 - x0, y1 - y0, x2 - x0, y2 - y0, x0, y0};
  }

  // Millimetres of the upright sheet from its lower left corner.
  Affine SheetMatrix() const {
    double x0, y0, x1, y1, x2, y2;
    SheetToPage(0, 0, x0, y0);
    SheetToPage(1, 0, x1, y1);
    SheetToPage(0, 1, x2, y2);
    return {x1 - x0, y1 - y0, x2 - x0, y2 - y0, x0, y0};
  }
};

double DrawnWidthMm(const StreamStyle& style) {
  return style.WidthMm > 0 ? static_cast<double>(style.WidthMm) : kThinnestMm;
}

void SetLineStyle(PageCanvas& canvas, const StreamReading& reading, const StreamStyle& style) {
  const double mm = 1 / kPlotterUnit;  // plotter units per mm
  double dashes[24];
  bool dot = false;
  for (uint32_t i = 0; i < style.DashCount; ++i) {
    const float part = reading.DashMm[style.DashFirst + i];
    dashes[i] = static_cast<double>(part) * mm;
    if (i % 2 == 0 && part == 0) dot = true;
  }
  // A pen-down part of length 0 is a dot.
  canvas.SetPen(Ink(style.Pen), DrawnWidthMm(style) * mm, dashes, style.DashCount, dot);
}

void DrawLabel(PageCanvas& canvas, const StreamReading& reading, const StreamOp& op, const StreamStyle& style) {
  if (op.Count == 0) return;
  // SI: cap height and character width in cm; a character cell is one and a half
  // widths wide, and the pen position is on the baseline at its left.
  const double plotter_per_cm = 10 / kPlotterUnit;
  const double height = static_cast<double>(style.CharHeightCm) * plotter_per_cm;
  const double advance = static_cast<double>(style.CharWidthCm) * 1.5 * plotter_per_cm;
  if (!(height > 0) || !(advance > 0)) return;
  canvas.Label(static_cast<double>(op.At.X), static_cast<double>(op.At.Y), advance, height, Ink(style.Pen),
               std::string_view(reading.Texts).substr(op.First, op.Count));
}

// The distance of the corners the stream labels A and B, in cm; negative when it labels
// no such corners. A corner's label starts at the corner itself.
double LabelledSideCm(const StreamReading& reading) {
  const StreamOp* corner[2] = {nullptr, nullptr};
  for (const StreamOp& op : reading.Ops) {
    if (op.Kind != StreamOpKind::Label) continue;
    std::string_view text = std::string_view(reading.Texts).substr(op.First, op.Count);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() == 1 && (text[0] == 'A' || text[0] == 'B') && corner[text[0] - 'A'] == nullptr)
      corner[text[0] - 'A'] = &op;
  }
  if (corner[0] == nullptr || corner[1] == nullptr) return -1;
  const double dx = static_cast<double>(corner[1]->At.X) - static_cast<double>(corner[0]->At.X);
  const double dy = static_cast<double>(corner[1]->At.Y) - static_cast<double>(corner[0]->At.Y);
  return std::hypot(dx, dy) * kPlotterUnit / 10;
}

// "21.12"
std::string Centimetres(double cm) {
  const long long hundredths = std::llround(cm * 100);
  std::string two = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (two.size() < 2 ? "0" : "") + two;
}

// In the sheet's bottom margin, below the drawing area (on a turned page its left
// margin): a line of 10 cm between two ticks, and the length of side AB as the stream
// has it, so that a ruler on the paper shows whether the printer kept the scale.
void DrawScaleCheck(PageCanvas& canvas, const Page& page, const StreamReading& reading) {
  canvas.SetTransform(page.SheetMatrix());
  constexpr PenColor kBlack{0, 0, 0};
  canvas.SetPen(kBlack, 0.2, nullptr, 0, false);
  constexpr float kLeft = 20, kRight = 120, kY = 10, kTick = 1.2f;
  const StreamPoint line[] = {{kLeft, kY}, {kRight, kY}};
  const StreamPoint left_tick[] = {{kLeft, kY - kTick}, {kLeft, kY + kTick}};
  const StreamPoint right_tick[] = {{kRight, kY - kTick}, {kRight, kY + kTick}};
  canvas.Stroke(line, 2, 0);
  canvas.Stroke(left_tick, 2, 0);
  canvas.Stroke(right_tick, 2, 0);
  constexpr double kCap = 2.2, kAdvance = 1.8;
  canvas.Label((kLeft + kRight) / 2 - 2.5 * kAdvance, 5.5, kAdvance, kCap, kBlack, "10 cm");
  const double ab = LabelledSideCm(reading);
  if (ab >= 0) canvas.Label(kRight + 10, kY - kCap / 2, kAdvance, kCap, kBlack, "AB = " + Centimetres(ab) + " cm");
}

void Draw(PageCanvas& canvas, const Page& page, const StreamReading& reading) {
  canvas.Begin();
  DrawScaleCheck(canvas, page, reading);

  // The printer draws nothing outside its drawing area. The reader has clipped the
  // lines' centres to it; a line on its edge still prints its whole width, so the
  // clip lies half the widest pen outside the area.
  double half = 0;
  for (const StreamStyle& style : reading.Styles) half = std::fmax(half, DrawnWidthMm(style) / 2);
  half = std::fmin(half, kSheetWidth);
  double ax, ay, bx, by;
  page.SheetToPage(kAreaLeft - half, kAreaBottom - half, ax, ay);
  page.SheetToPage(kAreaLeft + kAreaWidth + half, kAreaBottom + kAreaHeight + half, bx, by);
  canvas.Clip(std::fmin(ax, bx), std::fmin(ay, by), std::fabs(bx - ax), std::fabs(by - ay));

  int rotation = -1;
  uint32_t line_style = UINT32_MAX;
  for (const StreamOp& op : reading.Ops) {
    const StreamStyle& style = reading.Styles[op.Style];
    if (style.Pen == 0) continue;  // no pen: no ink
    if (style.Rotation != rotation) {
      rotation = style.Rotation;
      canvas.SetTransform(page.PlotterMatrix(rotation));
    }
    if (op.Kind == StreamOpKind::Label) {
      DrawLabel(canvas, reading, op, style);
      continue;
    }
    if (op.Style != line_style) {
      SetLineStyle(canvas, reading, style);
      line_style = op.Style;
    }
    canvas.Stroke(&reading.Points[op.First], op.Count, static_cast<double>(op.DashPhase));
  }
}

#if VIERECK_PAGE_PNG
// The page's pixels as a PNG, through libpng. No row filter: on a page of white paper
// and thin lines the filters save 7 % of the file and cost half the encoding time. The
// page's dpi goes into a pHYs chunk, so that a viewer or printer knows its size. libpng
// reports a failure by a long jump: nothing with a destructor lives in this function.
struct PngOutput {
  PageOutput* Target;
  bool Failed;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (!out->Target->Write(std::string_view(reinterpret_cast<const char*>(data), length))) {
    out->Failed = true;
    png_error(png, "write");
  }
}

void PngFlush(png_structp) {}

void PngWarning(png_structp, png_const_charp) {}

// libpng's own handler would print "libpng error: ..." before the program's own line.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// 0 when written; otherwise why not: -1 for a write fault, 1 when libpng ran out of
// memory or failed otherwise.
int EncodePng(cairo_surface_t* surface, int dpi, PageOutput& target) {
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  PngOutput out{&target, false};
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

// The PNG page: the same drawing through cairo's image surface, then libpng.
class PngCanvas final : public PageCanvas {
 public:
  PngCanvas(PageOutput& out, int width, int height, int dpi)
      : out_(out),
        dpi_(dpi),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
        cr_(cairo_create(surface_)) {}
  ~PngCanvas() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  PngCanvas(const PngCanvas&) = delete;
  PngCanvas& operator=(const PngCanvas&) = delete;

  void Begin() override {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_select_font_face(cr_, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  }

  void Clip(double x, double y, double w, double h) override {
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
  }

  void SetTransform(const Affine& a) override {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.XX, a.YX, a.XY, a.YY, a.X0, a.Y0);
    cairo_set_matrix(cr_, &m);
  }

  void SetPen(PenColor color, double width, const double* dashes, uint32_t count, bool round) override {
    color_ = color;
    cairo_set_line_width(cr_, width);
    std::copy(dashes, dashes + count, dashes_);
    dash_count_ = count;
    cairo_set_dash(cr_, dashes_, static_cast<int>(count), 0);
    cairo_set_line_cap(cr_, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  }

  // cairo strokes a path as one polygon, in memory and time that grow faster than its
  // points (a path of 10^6 points takes 500 MB), so a long line is stroked in parts of
  // kPathPoints. Each part begins with the last segment of the one before, so that the
  // corner between them is joined as within a part, and the dash pattern goes on where
  // the part before left it.
  void Stroke(const StreamPoint* p, uint32_t count, double along) override {
    Source(color_);
    for (uint32_t first = 0; first + 1 < count;) {
      const uint32_t last = std::min(first + kPathPoints - 1, count - 1);
      if (dash_count_ != 0) cairo_set_dash(cr_, dashes_, static_cast<int>(dash_count_), along);
      cairo_move_to(cr_, static_cast<double>(p[first].X), static_cast<double>(p[first].Y));
      for (uint32_t i = first + 1; i <= last; ++i)
        cairo_line_to(cr_, static_cast<double>(p[i].X), static_cast<double>(p[i].Y));
      cairo_stroke(cr_);
      if (last == count - 1) break;
      for (uint32_t i = first; dash_count_ != 0 && i + 1 < last; ++i)
        along += std::hypot(static_cast<double>(p[i + 1].X) - static_cast<double>(p[i].X),
                            static_cast<double>(p[i + 1].Y) - static_cast<double>(p[i].Y));
      first = last - 1;
    }
  }

  void Label(double x, double y, double advance, double cap, PenColor color, std::string_view text) override {
    // The font is measured at the first label: a page of lines alone never loads it.
    if (!font_measured_) Measure();
    Source(color);
    cairo_matrix_t f;
    cairo_matrix_init(&f, advance / advance_, 0, 0, -cap / cap_height_, 0, 0);
    cairo_set_font_matrix(cr_, &f);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, Utf8(text).c_str());
    cairo_new_path(cr_);
  }

  bool Finish(std::string& error) override {
    cairo_status_t status = cairo_status(cr_);
    int png = 0;
    if (status == CAIRO_STATUS_SUCCESS) png = EncodePng(surface_, dpi_, out_);
    cairo_surface_finish(surface_);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) {
      error = std::string("cairo: ") + cairo_status_to_string(status);
      return false;
    }
    if (png != 0) {
      error = png > 0 ? "libpng: cannot encode the page" : "the page could not be written";
      return false;
    }
    return true;
  }

 private:
  static constexpr uint32_t kPathPoints = 1024;

  void Source(PenColor c) { cairo_set_source_rgb(cr_, c.R / 255.0, c.G / 255.0, c.B / 255.0); }

  void Measure() {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_font_size(cr_, 1000);
    cairo_text_extents_t h;
    cairo_text_extents(cr_, "H", &h);
    cairo_restore(cr_);
    cap_height_ = h.height / 1000 > 0 ? h.height / 1000 : 0.73;
    advance_ = h.x_advance / 1000 > 0 ? h.x_advance / 1000 : 0.6;
    font_measured_ = true;
  }

  // Label bytes are Latin-1.
  static std::string Utf8(std::string_view bytes) {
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

  PageOutput& out_;
  int dpi_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  PenColor color_{0, 0, 0};
  double dashes_[24] = {};
  uint32_t dash_count_ = 0;
  bool font_measured_ = false;
  double cap_height_ = 0.73, advance_ = 0.6;
};
#endif

}  // namespace

bool CanWrite(PageFormat format) { return format != PageFormat::Png || VIERECK_PAGE_PNG; }

bool RenderPage(const StreamReading& reading, PageFormat format, int dpi, PageOutput& out, std::string& error) {
  const Page page{reading.PageRotation, format == PageFormat::Png ? dpi / 25.4 : 72 / 25.4};
  std::unique_ptr<PageCanvas> canvas;
  try {
    if (format == PageFormat::Pdf) {
      canvas = MakePdfCanvas(out, page.Width(), page.Height());
    } else if (format == PageFormat::Svg) {
      canvas = MakeSvgCanvas(out, page.Width(), page.Height());
    } else {
#if VIERECK_PAGE_PNG
      canvas = std::make_unique<PngCanvas>(out, static_cast<int>(std::lround(page.Width())),
                                           static_cast<int>(std::lround(page.Height())), dpi);
#else
      error = "this viereck-plot writes no PNG (built without cairo)";
      return false;
#endif
    }
    Draw(*canvas, page, reading);
    return canvas->Finish(error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}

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

}  // namespace viereck::plot
