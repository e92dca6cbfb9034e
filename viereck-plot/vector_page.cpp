/*
 * Writes one page of strokes and labels as PDF or as SVG, behind one canvas interface. Begin comes
 * first and Finish last; in between, Clip works in page units and SetTransform sets the units that
 * strokes and labels then use. Numbers are formatted by AppendNumber into a text buffer that goes
 * to the output in pieces, so a failed write shows only in the result of Finish. The PDF canvas
 * tracks which pen and fill settings are still in force, while the SVG canvas repeats them on each
 * element.
 */
#include "viereck-plot/vector_page.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace viereck::plot {

// Fixed-point text without exponent, which PDF numbers do not allow, and without trailing zeros.
// With three decimals, 2.5 becomes 2500 and prints as "2.5"; -0.0625 becomes -63 and prints as
// "-0.063".
void AppendNumber(std::string& out, double v, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Nothing on a page lies beyond 10^9 of its units; a larger value would not round.
  if (!std::isfinite(v)) v = 0;
  // With the eight places of a matrix the largest scaled value is 1e17, which still fits a long
  // long.
  v = std::fmax(-1e9, std::fmin(1e9, v));
  const long long scaled = std::llround(v * scale);
  unsigned long long magnitude =
      scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  const auto whole_scale = static_cast<unsigned long long>(scale);
  // The sign comes from the rounded value, so -0.0001 at three places prints as "0", not "-0".
  if (scaled < 0) out += '-';
  out += std::to_string(magnitude / whole_scale);
  unsigned long long fraction = magnitude % whole_scale;
  if (fraction == 0) return;
  int places = decimals;
  // Ends because the fraction is not zero here; places falls along with the digits dropped, so it
  // stays the true count of decimals.
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  std::string digits = std::to_string(fraction);
  out += '.';
  // Puts back the zeros an integer loses in front: a fraction of 63 with three places needs one,
  // giving ".063".
  out.append(static_cast<size_t>(places) - digits.size(), '0');
  out += digits;
}

namespace {

// Bytes collected and handed on in pieces; the first failed write stops the rest.
class Buffered {
 public:
  // Keeps a reference, so the output must outlive the buffer and the canvas that holds it.
  explicit Buffered(PageOutput& out) : out_(out) {}
  std::string Text;
  // Position in the whole output, pending text included; the PDF cross-reference table and stream
  // length are built from it.
  uint64_t Offset() const { return written_ + Text.size(); }
  // Called after points and labels, so that a long line cannot grow the buffer much beyond one
  // piece.
  void Maybe() {
    if (Text.size() >= kPiece) Flush();
  }
  // After a failure the text is still counted and dropped, so memory stays bounded. Clearing keeps
  // the same string object, so references to Text held by callers remain valid.
  bool Flush() {
    if (!failed_ && !Text.empty()) failed_ = !out_.Write(Text);
    written_ += Text.size();
    Text.clear();
    return !failed_;
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kPiece = 1 << 16;
  PageOutput& out_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

void Num(std::string& out, double v, int decimals = 3) { AppendNumber(out, v, decimals); }

// Numbers parted by blanks.
void Nums(std::string& out, std::initializer_list<double> values, int decimals = 3) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ' ';
    first = false;
    AppendNumber(out, v, decimals);
  }
}

// A unit is a plotter unit or a millimetre; three places are 25 nm at most. A transform
// carries the points per unit, which need more.
constexpr int kMatrixPlaces = 8;

// The pen as last set, kept until a stroke needs it; width and dashes are in the units of the
// current transform.
struct Pen {
  PenColor Color{0, 0, 0};
  double Width = 1;
  std::vector<double> Dashes;
  bool Round = false;
};

// PDF: labels in Courier, a capital 0.562 and an advance 0.6 of the font size.
constexpr double kCourierCap = 0.562, kCourierAdvance = 0.6;

class PdfCanvas final : public PageCanvas {
 public:
  PdfCanvas(PageOutput& out, double width, double height) : out_(out), width_(width), height_(height) {}

  void Begin() override {
    std::string& t = out_.Text;
    t += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Objects must be opened in rising order from 1 without gaps, because the cross-reference
    // table takes each number from its place in offsets_.
    Object(1);
    t += "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /PrintScaling /None >> >>\nendobj\n";
    Object(2);
    t += "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    Object(3);
    t += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Nums(t, {width_, height_});
    t += "] /Resources << /Font << /F1 4 0 R >> >> /Contents 6 0 R >>\nendobj\n";
    Object(4);
    t += "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n";
    Object(5);
    t += "<< /Title (viereck plot) /Creator (viereck-plot) /Producer (viereck-plot) >>\nendobj\n";
    Object(6);
    // The length is not known yet and this text may be gone before it is, so it refers to object
    // 7, which Finish writes.
    t += "<< /Length 7 0 R >>\nstream\n";
    // Must be taken right after the stream keyword's line end, since the length counts from the
    // first content byte.
    stream_start_ = out_.Offset();
    // Page units with y downward, as the page writer gives them.
    t += "q 1 0 0 -1 0 ";
    // Maps y to height - y: on a page 842 high, y = 100 lands at 742 in PDF's upward axis. The q
    // before it is closed by the last Q in Finish.
    Num(t, height_);
    t += " cm\n";
  }

  void Clip(double x, double y, double w, double h) override {
    std::string& t = out_.Text;
    // The rectangle is in page units, and a clip set inside the transform's q would be lost at its
    // Q.
    if (in_transform_) t += "Q\n";
    in_transform_ = false;
    stroke_set_ = fill_set_ = false;
    Nums(t, {x, y, w, h});
    t += " re W n\n";
  }

  void SetTransform(const Affine& m) override {
    std::string& t = out_.Text;
    // Transforms replace each other rather than nest: going back to the page state first keeps the
    // clip but drops the former matrix.
    if (in_transform_) t += "Q\n";
    t += "q ";
    Nums(t, {m.XX, m.YX, m.XY, m.YY, m.X0, m.Y0}, kMatrixPlaces);
    t += " cm\n";
    in_transform_ = true;
    stroke_set_ = fill_set_ = false;  // Q took them back
  }

  // Copies the dashes, so the caller's array need not last, and writes nothing; the next Stroke
  // does.
  void SetPen(PenColor color, double width, const double* dashes, uint32_t count, bool round) override {
    pen_.Color = color;
    pen_.Width = width;
    pen_.Dashes.assign(dashes, dashes + count);
    pen_.Round = round;
    stroke_set_ = false;
  }

  void Stroke(const StreamPoint* p, uint32_t count, double phase) override {
    if (count < 2) return;
    std::string& t = out_.Text;
    if (!stroke_set_) {
      Color(pen_.Color);
      t += " RG ";
      Num(t, pen_.Width);
      t += pen_.Round ? " w 1 J 0 j 10 M\n" : " w 0 J 0 j 10 M\n";
      // Clears the pattern a former dashed pen may have left in the graphics state.
      if (pen_.Dashes.empty()) t += "[] 0 d\n";
      stroke_set_ = true;
    }
    // Written for every dashed stroke, even with an unchanged pen, because the phase belongs to
    // the line and not to the pen.
    if (!pen_.Dashes.empty()) {
      t += '[';
      for (size_t i = 0; i < pen_.Dashes.size(); ++i) {
        if (i) t += ' ';
        Num(t, pen_.Dashes[i]);
      }
      t += "] ";
      Num(t, phase);
      t += " d\n";
    }
    for (uint32_t i = 0; i < count; ++i) {
      Nums(t, {static_cast<double>(p[i].X), static_cast<double>(p[i].Y)});
      t += i == 0 ? " m" : " l";
      t += (i % 8 == 7 || i + 1 == count) ? '\n' : ' ';
      out_.Maybe();
    }
    t += "S\n";
  }

  void Label(double x, double y, double advance, double cap, PenColor color, std::string_view text) override {
    std::string& t = out_.Text;
    if (!fill_set_ || color.R != fill_.R || color.G != fill_.G || color.B != fill_.B) {
      Color(color);
      t += " rg\n";
      fill_ = color;
      fill_set_ = true;
    }
    t += "BT /F1 1 Tf ";
    // The font is set at size 1 and the matrix scales each axis on its own: an advance of 6 gives
    // 10 across, a cap height of 5.62 gives 10 up.
    Nums(t, {advance / kCourierAdvance, 0, 0, cap / kCourierCap}, 4);
    t += ' ';
    Nums(t, {x, y});
    t += " Tm (";
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '(' || b == ')' || b == '\\') {
        t += '\\';
        t += c;
      } else if (b < 0x20 || b > 0x7E) {
        // Three octal digits each time, so a digit that follows in the text is not read as part of
        // the escape; 0xE9 becomes \351.
        const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                              static_cast<char>('0' + (b & 7))};
        t.append(octal, 4);
      } else {
        t += c;
      }
    }
    t += ") Tj ET\n";
    out_.Maybe();
  }

  bool Finish(std::string& error) override {
    std::string& t = out_.Text;
    if (in_transform_) t += "Q\n";
    t += "Q\n";
    // Counts the closing Q lines too, and must be taken before endstream is added.
    const uint64_t length = out_.Offset() - stream_start_;
    t += "endstream\nendobj\n";
    Object(7);
    t += std::to_string(length) + "\nendobj\n";
    const uint64_t xref = out_.Offset();
    t += "xref\n0 8\n0000000000 65535 f \n";
    for (uint64_t offset : offsets_) {
      std::string number = std::to_string(offset);
      // Readers find entries by position, so each is exactly 20 bytes: ten digits padded with
      // zeros, then ten fixed characters.
      t += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    t += "trailer\n<< /Size 8 /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (!out_.Flush()) {
      error = "the page could not be written";
      return false;
    }
    return true;
  }

 private:
  void Object(int number) {
    offsets_.push_back(out_.Offset());
    out_.Text += std::to_string(number) + " 0 obj\n";
  }
  // Scales bytes to 0..1; 128 becomes 0.502. Four places keep neighbouring levels, 0.0039 apart,
  // distinct.
  void Color(PenColor c) { Nums(out_.Text, {c.R / 255.0, c.G / 255.0, c.B / 255.0}, 4); }

  Buffered out_;
  double width_, height_;
  std::vector<uint64_t> offsets_;
  uint64_t stream_start_ = 0;
  bool in_transform_ = false;
  Pen pen_;
  bool stroke_set_ = false;
  PenColor fill_{0, 0, 0};
  bool fill_set_ = false;
};

// SVG: labels in DejaVu Sans Mono, a capital 0.729 and an advance 0.602 of the font size.
constexpr double kDejaVuCap = 0.729, kDejaVuAdvance = 0.602;

class SvgCanvas final : public PageCanvas {
 public:
  SvgCanvas(PageOutput& out, double width, double height) : out_(out), width_(width), height_(height) {}

  void Begin() override {
    std::string& t = out_.Text;
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    // The page size is in points, so 72 gives 25.4 mm; the viewBox keeps points as the drawing
    // unit.
    Num(t, width_ * 25.4 / 72);
    t += "mm\" height=\"";
    Num(t, height_ * 25.4 / 72);
    t += "mm\" viewBox=\"0 0 ";
    Nums(t, {width_, height_});
    t += "\">\n<title>viereck plot</title>\n<rect width=\"";
    Num(t, width_);
    t += "\" height=\"";
    Num(t, height_);
    t += "\" fill=\"#fff\"/>\n<g fill=\"none\" stroke-linejoin=\"miter\" stroke-miterlimit=\"10\" "
         "font-family=\"DejaVu Sans Mono, Courier New, monospace\">\n";
  }

  void Clip(double x, double y, double w, double h) override {
    std::string& t = out_.Text;
    if (in_transform_) t += "</g>\n";
    in_transform_ = false;
    t += "<clipPath id=\"area\"><rect x=\"";
    Num(t, x);
    t += "\" y=\"";
    Num(t, y);
    t += "\" width=\"";
    Num(t, w);
    t += "\" height=\"";
    Num(t, h);
    t += "\"/></clipPath>\n<g clip-path=\"url(#area)\">\n";
    // The clip group stays open around all later transform groups, and this tells Finish to close
    // it.
    clipped_ = true;
  }

  void SetTransform(const Affine& m) override {
    std::string& t = out_.Text;
    if (in_transform_) t += "</g>\n";
    t += "<g transform=\"matrix(";
    Nums(t, {m.XX, m.YX, m.XY, m.YY, m.X0, m.Y0}, kMatrixPlaces);
    t += ")\">\n";
    in_transform_ = true;
  }

  // Builds the attributes once as text, which Stroke appends to each path. Without a SetPen a path
  // has no stroke colour and stays invisible, as the outer group sets no fill.
  void SetPen(PenColor color, double width, const double* dashes, uint32_t count, bool round) override {
    std::string& a = pen_;
    a = " stroke=\"";
    Color(a, color);
    a += "\" stroke-width=\"";
    Num(a, width);
    a += '"';
    if (count != 0) {
      a += " stroke-dasharray=\"";
      for (uint32_t i = 0; i < count; ++i) {
        if (i) a += ' ';
        Num(a, dashes[i]);
      }
      a += '"';
    }
    if (round) a += " stroke-linecap=\"round\"";
    dashed_ = count != 0;
  }

  void Stroke(const StreamPoint* p, uint32_t count, double phase) override {
    if (count < 2) return;
    std::string& t = out_.Text;
    t += "<path d=\"";
    for (uint32_t i = 0; i < count; ++i) {
      t += i == 0 ? "M" : (i % 8 == 0 ? "\nL" : " L");
      Nums(t, {static_cast<double>(p[i].X), static_cast<double>(p[i].Y)});
      out_.Maybe();
    }
    t += '"';
    t += pen_;
    if (dashed_ && phase != 0) {
      t += " stroke-dashoffset=\"";
      Num(t, phase);
      t += '"';
    }
    t += "/>\n";
  }

  void Label(double x, double y, double advance, double cap, PenColor color, std::string_view text) override {
    std::string& t = out_.Text;
    const double size = cap / kDejaVuCap;
    t += "<text xml:space=\"preserve\" transform=\"matrix(";
    // With cap 7.29 the size is 10 and the natural advance 6.02, so an advance of 12.04 stretches
    // by 2. The -1 after it turns the glyphs upright where the transform has y upward.
    Num(t, advance / (kDejaVuAdvance * size), 4);
    t += " 0 0 -1 ";
    Nums(t, {x, y});
    t += ")\" font-size=\"";
    Num(t, size);
    t += "\" fill=\"";
    Color(t, color);
    t += "\">";
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '&') {
        t += "&amp;";
      } else if (b == '<') {
        t += "&lt;";
      } else if (b == '>') {
        t += "&gt;";
      } else if (b < 0x20 || b == 0x7F) {
        t += "\xEF\xBF\xBD";  // no character XML can carry
      } else if (b < 0x80) {
        t += c;
      } else {  // Latin-1 as UTF-8
        // Two bytes for each code from 0x80 to 0xFF: 0xE9 becomes C3 A9.
        t += static_cast<char>(0xC0 | (b >> 6));
        t += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    t += "</text>\n";
    out_.Maybe();
  }

  bool Finish(std::string& error) override {
    std::string& t = out_.Text;
    // Groups close from the inside out: transform, clip, then the one Begin opened.
    if (in_transform_) t += "</g>\n";
    if (clipped_) t += "</g>\n";
    t += "</g>\n</svg>\n";
    if (!out_.Flush()) {
      error = "the page could not be written";
      return false;
    }
    return true;
  }

 private:
  static void Color(std::string& t, PenColor c) {
    static const char kHex[] = "0123456789abcdef";
    t += '#';
    for (uint8_t v : {c.R, c.G, c.B}) {
      t += kHex[v >> 4];
      t += kHex[v & 15];
    }
  }

  Buffered out_;
  double width_, height_;
  bool in_transform_ = false, clipped_ = false;
  std::string pen_;
  bool dashed_ = false;
};

}  // namespace

// Nothing is written before Begin, and destroying the canvas does not flush it: without Finish the
// buffered tail is lost.
std::unique_ptr<PageCanvas> MakePdfCanvas(PageOutput& out, double width, double height) {
  return std::make_unique<PdfCanvas>(out, width, height);
}

std::unique_ptr<PageCanvas> MakeSvgCanvas(PageOutput& out, double width, double height) {
  return std::make_unique<SvgCanvas>(out, width, height);
}

}  // namespace viereck::plot
