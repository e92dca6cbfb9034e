#include "viereck-plot/stream_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace viereck::plot {
namespace {

constexpr char ESC = 27;
constexpr char ETX = 3;

// HP-GL/2's number range; a coordinate beyond it is no coordinate at all.
constexpr Real kLargest = 1073741823.0L;
constexpr Real kDefaultWidthMm = 0.35L;
constexpr Real kDefaultCharWidthCm = 0.285L, kDefaultCharHeightCm = 0.375L;
constexpr Real kDefaultPatternPercent = 4.0L;
// P1 and P2 at their defaults: the corners of the A4 drawing area of a PCL 5 printer.
constexpr Real kDefaultP2X = 7918.0L, kDefaultP2Y = 10861.0L;

using Pattern = std::vector<Real>;  // pen down, pen up, ... in parts of the pattern length
const std::array<Pattern, 8>& DefaultPatterns() {
  static const std::array<Pattern, 8> patterns = {{{0, 100},
                                                   {50, 50},
                                                   {70, 30},
                                                   {80, 10, 0, 10},
                                                   {70, 10, 10, 10},
                                                   {50, 10, 10, 10, 10, 10},
                                                   {70, 10, 0, 10, 0, 10},
                                                   {50, 10, 0, 10, 10, 10, 0, 10}}};
  return patterns;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Shown(char c) {
  char buffer[16];
  const auto u = static_cast<unsigned char>(c);
  if (u >= 33 && u < 127)
    std::snprintf(buffer, sizeof buffer, "'%c'", c);
  else
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", u);
  return buffer;
}

std::string Number(Real v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.6Lg", v);
  return buffer;
}

struct Parameter {
  Real Value;
  size_t Offset;
};

// Thrown to stop the reading at the first fault that leaves nothing sound to draw.
struct Fault {
  StreamMessage Message;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : s_(bytes) {}

  StreamReading Read() {
    try {
      Run();
    } catch (const Fault& fault) {
      out_.Failed = true;
      out_.Error = fault.Message;
    }
    if (!drawn_) out_.PageRotation = rotation_;
    return std::move(out_);
  }

 private:
  void Run() {
    Defaults();
    // A stream that starts with IN is HP-GL/2 throughout, without PCL around it.
    size_t first = 0;
    while (first < s_.size() && IsBlank(s_[first])) ++first;
    bare_ = first + 1 < s_.size() && Upper(s_[first]) == 'I' && Upper(s_[first + 1]) == 'N';
    hpgl_ = bare_;
    pos_ = first;
    while (pos_ < s_.size()) {
      if (s_[pos_] == ESC) {
        Escape();
      } else if (hpgl_) {
        Command();
      } else {
        const char c = s_[pos_];
        if (!IsBlank(c) && c != '\f' && !warnedPclText_) {
          Warn(pos_, "text outside the HP-GL/2 part ignored");
          warnedPclText_ = true;
        }
        ++pos_;
      }
    }
    if (bare_) return;
    if (!sawEntry_) throw Fault{{s_.size(), "no HP-GL/2 part: the stream holds no entry ESC %0B or ESC %1B"}};
    if (hpgl_)
      throw Fault{{s_.size(),
                   "the stream is cut short: it ends within the HP-GL/2 part, without the closing "
                   "reset ESC E"}};
  }

  // ---- PCL around the HP-GL/2 part

  void Escape() {
    const size_t start = pos_;
    const auto cut = [&] { return Fault{{start, "the stream is cut short within an escape sequence"}}; };
    if (pos_ + 1 >= s_.size()) throw cut();
    const char c = s_[pos_ + 1];
    pos_ += 2;
    if (c >= 48 && c <= 126) {  // two characters
      if (c == 'E') Reset();
      return;
    }
    if (c < 33 || c > 47) throw Fault{{start, "an escape sequence that does not parse: ESC followed by " + Shown(c)}};
    if (pos_ < s_.size() && s_[pos_] >= 96 && s_[pos_] <= 126) ++pos_;  // group character
    for (;;) {
      const size_t valueStart = pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      while (pos_ < s_.size() && (IsDigit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
      if (pos_ >= s_.size()) throw cut();
      const std::string_view value = s_.substr(valueStart, pos_ - valueStart);
      const char t = s_[pos_++];
      if (t >= 96 && t <= 126) continue;  // a further parameter of the same group
      if (t < 64 || t > 94)
        throw Fault{{pos_ - 1, "an escape sequence that does not parse: " + Shown(t) + " ends no parameter"}};
      if (c == '%' && t == 'B') {
        hpgl_ = true;
        sawEntry_ = true;
      } else if (c == '%' && t == 'A') {
        hpgl_ = false;
      } else if (t == 'W') {  // binary data of the given length follows
        long n = 0;
        std::from_chars(value.data(), value.data() + value.size(), n);
        if (n < 0 || static_cast<size_t>(n) > s_.size() - pos_) throw cut();
        pos_ += static_cast<size_t>(n);
      }
      return;
    }
  }

  // ESC E: the printer resets; a page that holds a drawing is printed.
  void Reset() {
    hpgl_ = false;
    if (drawn_) pageEnded_ = true;
    Defaults();
  }

  // ---- HP-GL/2

  void Command() {
    const char c = s_[pos_];
    if (IsBlank(c) || c == ';' || c == ',') {
      ++pos_;
      return;
    }
    const size_t start = pos_;
    if (!IsLetter(c)) throw Fault{{start, Shown(c) + " where a command should begin"}};
    if (pos_ + 1 >= s_.size() || !IsLetter(s_[pos_ + 1]))
      throw Fault{{start, Shown(c) + " begins no two-letter command and no number"}};
    const std::string name{Upper(c), Upper(s_[pos_ + 1])};
    pos_ += 2;
    if (name == "LB") {
      Label(start);
      return;
    }
    if (!Known(name)) {
      Warn(start, "unknown command " + name + " ignored");
      SkipUnknown();
      return;
    }
    const std::vector<Parameter> p = Parameters(name);
    Execute(name, start, p);
  }

  static bool Known(const std::string& n) {
    static const char* const names[] = {"IN", "IP", "IW", "VS", "SP", "RO", "PW",
                                        "WU", "PU", "PD", "PA", "UL", "LT", "SI"};
    for (const char* k : names)
      if (n == k) return true;
    return false;
  }

  // The parameters of a command: numbers parted by commas or blanks, up to ";", the next
  // command, an escape or the end of the stream.
  std::vector<Parameter> Parameters(const std::string& name) {
    std::vector<Parameter> p;
    for (;;) {
      while (pos_ < s_.size() && (s_[pos_] == ',' || IsBlank(s_[pos_]))) ++pos_;
      if (pos_ >= s_.size() || s_[pos_] == ESC) return p;
      const char c = s_[pos_];
      if (c == ';') {
        ++pos_;
        return p;
      }
      const size_t start = pos_;
      if (IsLetter(c)) {
        if (pos_ + 1 < s_.size() && IsLetter(s_[pos_ + 1])) return p;
        throw Fault{{start, "a number of " + name + " that does not parse: " + Shown(c)}};
      }
      size_t end = pos_;
      if (end < s_.size() && (s_[end] == '+' || s_[end] == '-')) ++end;
      const size_t digits = end;
      while (end < s_.size() && (IsDigit(s_[end]) || s_[end] == '.')) ++end;
      const std::string_view text = s_.substr(start, end - start);
      std::string_view unsigned_text = s_.substr(digits, end - digits);
      Real value = 0;
      bool ok = !unsigned_text.empty() && unsigned_text != "." && unsigned_text.find('.') == unsigned_text.rfind('.');
      if (ok) {
        // from_chars takes no sign and no point at the very end or start alone.
        std::string plain(unsigned_text);
        if (plain.front() == '.') plain.insert(plain.begin(), '0');
        if (plain.back() == '.') plain.pop_back();
        long double v = 0;
        const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
        ok = r.ec == std::errc{} && r.ptr == plain.data() + plain.size();
        value = (text.front() == '-') ? -v : v;
      }
      if (!ok)
        throw Fault{
            {start, "a number of " + name + " that does not parse: \"" + std::string(text.substr(0, 24)) + "\""}};
      if (end < s_.size() && !(s_[end] == ',' || s_[end] == ';' || IsBlank(s_[end]) || IsLetter(s_[end]) ||
                               s_[end] == ESC || s_[end] == '+' || s_[end] == '-'))
        throw Fault{{start, "a number of " + name + " that does not parse: \"" + std::string(text.substr(0, 24)) +
                                std::string(1, s_[end]) + "\""}};
      if (std::fabs(value) > kLargest)
        throw Fault{{start, "a number of " + name + " out of range: " + std::string(text.substr(0, 24))}};
      p.push_back({value, start});
      pos_ = end;
    }
  }

  // An unknown command's parameters: anything up to ";", the next command or an escape;
  // a quoted text is passed over whole.
  void SkipUnknown() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == ';') {
        ++pos_;
        return;
      }
      if (c == ESC) return;
      if (IsLetter(c) && pos_ + 1 < s_.size() && IsLetter(s_[pos_ + 1])) return;
      if (c == '"') {
        const size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) throw Fault{{pos_, "the stream is cut short within a quoted text"}};
        pos_ = close + 1;
        continue;
      }
      ++pos_;
    }
  }

  void Execute(const std::string& n, size_t at, const std::vector<Parameter>& p) {
    const size_t count = p.size();
    const auto ignored = [&] { Warn(at, n + " with " + std::to_string(count) + " parameters ignored"); };
    if (n == "IN") {
      Defaults();
    } else if (n == "IP") {
      if (count == 0) {
        p1_ = {0, 0};
        p2_ = {kDefaultP2X, kDefaultP2Y};
      } else if (count == 2 || count == 4) {
        const StreamPoint old1 = p1_, old2 = p2_;
        p1_ = {p[0].Value, p[1].Value};
        p2_ = count == 4 ? StreamPoint{p[2].Value, p[3].Value}
                         : StreamPoint{p1_.X + old2.X - old1.X, p1_.Y + old2.Y - old1.Y};
      } else {
        ignored();
      }
    } else if (n == "IW") {
      if (count != 0) Warn(at, "IW with a window is not drawn: the page clips at its drawing area only");
    } else if (n == "VS") {
      // pen speed: nothing on paper
    } else if (n == "SP") {
      if (count == 0)
        pen_ = 0;
      else if (count == 1 && p[0].Value >= 0)
        pen_ = static_cast<int>(p[0].Value);
      else
        ignored();
    } else if (n == "RO") {
      const int angle = count == 0 ? 0 : static_cast<int>(p[0].Value);
      if (count > 1 || (count == 1 && (p[0].Value != angle || angle % 90 != 0 || angle < 0 || angle > 270))) {
        ignored();
      } else {
        rotation_ = angle;
      }
    } else if (n == "WU") {
      if (count == 0 || (count == 1 && (p[0].Value == 0 || p[0].Value == 1))) {
        relativeWidth_ = count == 1 && p[0].Value == 1;
        widthAll_ = kDefaultWidthMm;
        widthOf_.clear();
      } else {
        ignored();
      }
    } else if (n == "PW") {
      if (count == 0) {
        widthAll_ = kDefaultWidthMm;
        widthOf_.clear();
      } else if (count <= 2 && p[0].Value >= 0 && (count == 1 || p[1].Value >= 0)) {
        const Real mm = relativeWidth_ ? p[0].Value / 100 * Diagonal() * 0.025L : p[0].Value;
        if (count == 1) {
          widthAll_ = mm;
          widthOf_.clear();
        } else {
          widthOf_[static_cast<int>(p[1].Value)] = mm;
        }
      } else {
        ignored();
      }
    } else if (n == "PU" || n == "PD" || n == "PA") {
      if (n != "PA") down_ = n == "PD";
      if (count % 2 != 0) Warn(p.back().Offset, n + " with an odd number of coordinates: the last one ignored");
      for (size_t i = 0; i + 1 < count; i += 2) To({p[i].Value, p[i + 1].Value}, at);
    } else if (n == "UL") {
      DefineLineType(at, p, ignored);
    } else if (n == "LT") {
      SelectLineType(at, p, ignored);
    } else if (n == "SI") {
      if (count == 0) {
        charWidth_ = kDefaultCharWidthCm;
        charHeight_ = kDefaultCharHeightCm;
      } else if (count == 2 && p[0].Value >= 0 && p[1].Value >= 0) {
        charWidth_ = p[0].Value;
        charHeight_ = p[1].Value;
      } else {
        ignored();
      }
    }
  }

  void DefineLineType(size_t at, const std::vector<Parameter>& p, const auto& ignored) {
    if (p.empty()) {
      patterns_ = DefaultPatterns();
      return;
    }
    const Real index = p[0].Value;
    if (index != std::floor(index) || std::fabs(index) < 1 || std::fabs(index) > 8 || p.size() > 21) {
      ignored();
      return;
    }
    const size_t i = static_cast<size_t>(std::fabs(index)) - 1;
    if (p.size() == 1) {
      patterns_[i] = DefaultPatterns()[i];
      return;
    }
    Pattern gaps;
    Real sum = 0;
    for (size_t k = 1; k < p.size(); ++k) {
      if (p[k].Value < 0) {
        ignored();
        return;
      }
      gaps.push_back(p[k].Value);
      sum += p[k].Value;
    }
    if (sum <= 0) {
      Warn(at, "UL with a pattern of length 0 ignored");
      return;
    }
    patterns_[i] = gaps;
  }

  void SelectLineType(size_t at, const std::vector<Parameter>& p, const auto& ignored) {
    if (p.empty()) {
      lineType_ = 0;
      return;
    }
    const Real type = p[0].Value;
    const Real length = p.size() > 1 ? p[1].Value : kDefaultPatternPercent;
    const Real mode = p.size() > 2 ? p[2].Value : 0;
    if (p.size() > 3 || type != std::floor(type) || std::fabs(type) > 8 || length <= 0 || (mode != 0 && mode != 1)) {
      ignored();
      return;
    }
    if (type == 0) Warn(at, "LT0 (dots at the ends only) is drawn solid");
    lineType_ = static_cast<int>(std::fabs(type));
    patternMm_ = mode == 1 ? length : length / 100 * Diagonal() * 0.025L;
  }

  void Label(size_t start) {
    const size_t end = s_.find(ETX, pos_);
    if (end == std::string_view::npos)
      throw Fault{{start, "the stream is cut short: the label that begins here has no terminator ETX"}};
    const std::string_view text = s_.substr(pos_, end - pos_);
    pos_ = end + 1;
    // A line break inside a label starts a new line below the label's first point.
    const Real advance = charWidth_ * 1.5L * 400, lineStep = charHeight_ * 2 * 400;
    const StreamPoint origin = at_;
    std::string line;
    Real lineX = origin.X, lineY = origin.Y;
    const auto flush = [&] {
      StreamOp op = Base(StreamOpKind::Label, start);
      op.From = {lineX, lineY};
      op.To = op.From;
      op.Text = line;
      if (Keep(op)) out_.Ops.push_back(std::move(op));
      lineX += advance * static_cast<Real>(line.size());
      line.clear();
    };
    for (char c : text) {
      if (c == '\r') {
        if (!line.empty()) flush();
        lineX = origin.X;
      } else if (c == '\n') {
        if (!line.empty()) flush();
        lineY -= lineStep;
      } else if (static_cast<unsigned char>(c) >= 32) {
        line += c;
      }
    }
    if (!line.empty() || text.empty()) flush();
    at_ = {lineX, lineY};
  }

  void To(StreamPoint p, size_t at) {
    if (down_) {
      StreamOp op = Base(StreamOpKind::Line, at);
      op.From = at_;
      op.To = p;
      if (Keep(op)) out_.Ops.push_back(std::move(op));
    }
    at_ = p;
  }

  StreamOp Base(StreamOpKind kind, size_t at) const {
    StreamOp op{};
    op.Kind = kind;
    op.Offset = at;
    op.Rotation = rotation_;
    op.Pen = pen_;
    const auto width = widthOf_.find(pen_);
    op.WidthMm = width != widthOf_.end() ? width->second : widthAll_;
    if (lineType_ != 0) {
      const Pattern& pattern = patterns_[static_cast<size_t>(lineType_) - 1];
      Real sum = 0;
      for (Real g : pattern) sum += g;
      for (Real g : pattern) op.DashMm.push_back(g / sum * patternMm_);
      if (op.DashMm.size() % 2 != 0) op.DashMm.push_back(0);
    }
    op.CharWidthCm = charWidth_;
    op.CharHeightCm = charHeight_;
    return op;
  }

  // One page: what is drawn after the page was printed is left out.
  bool Keep(const StreamOp& op) {
    if (pageEnded_) {
      if (!warnedSecondPage_) Warn(op.Offset, "drawing after the page was printed (ESC E) left out: one page only");
      warnedSecondPage_ = true;
      return false;
    }
    if (!drawn_) out_.PageRotation = op.Rotation;
    drawn_ = true;
    return true;
  }

  Real Diagonal() const { return std::hypot(p2_.X - p1_.X, p2_.Y - p1_.Y); }

  void Defaults() {
    pen_ = 1;
    down_ = false;
    at_ = {0, 0};
    rotation_ = 0;
    relativeWidth_ = false;
    widthAll_ = kDefaultWidthMm;
    widthOf_.clear();
    patterns_ = DefaultPatterns();
    lineType_ = 0;
    patternMm_ = kDefaultPatternPercent / 100 * std::hypot(kDefaultP2X, kDefaultP2Y) * 0.025L;
    charWidth_ = kDefaultCharWidthCm;
    charHeight_ = kDefaultCharHeightCm;
    p1_ = {0, 0};
    p2_ = {kDefaultP2X, kDefaultP2Y};
  }

  void Warn(size_t at, std::string text) {
    if (out_.Warnings.size() < kMaxWarnings) out_.Warnings.push_back({at, std::move(text)});
    ++out_.WarningCount;
  }

  std::string_view s_;
  size_t pos_ = 0;
  StreamReading out_;
  bool bare_ = false, hpgl_ = false, sawEntry_ = false, drawn_ = false, pageEnded_ = false;
  bool warnedPclText_ = false, warnedSecondPage_ = false;

  int pen_ = 1;
  bool down_ = false;
  StreamPoint at_{0, 0};
  int rotation_ = 0;
  bool relativeWidth_ = false;
  Real widthAll_ = kDefaultWidthMm;
  std::map<int, Real> widthOf_;
  std::array<Pattern, 8> patterns_;
  int lineType_ = 0;
  Real patternMm_ = 0;
  Real charWidth_ = kDefaultCharWidthCm, charHeight_ = kDefaultCharHeightCm;
  StreamPoint p1_{0, 0}, p2_{kDefaultP2X, kDefaultP2Y};
};

std::string Point(StreamPoint p) { return Number(p.X) + "," + Number(p.Y); }

}  // namespace

StreamReading ReadPlotStream(std::string_view bytes) { return Reader(bytes).Read(); }

std::string DescribeOp(const StreamOp& op) {
  std::string text = op.Kind == StreamOpKind::Line ? "line" : "label";
  text += " pen " + std::to_string(op.Pen);
  if (op.Kind == StreamOpKind::Line) {
    text += " width " + Number(op.WidthMm);
    if (op.DashMm.empty()) {
      text += " solid";
    } else {
      text += " dash ";
      for (size_t i = 0; i < op.DashMm.size(); ++i) text += (i ? "," : "") + Number(op.DashMm[i]);
    }
  } else {
    text += " size " + Number(op.CharWidthCm) + "," + Number(op.CharHeightCm);
  }
  text += " ro" + std::to_string(op.Rotation) + " " + Point(op.From);
  if (op.Kind == StreamOpKind::Line)
    text += " " + Point(op.To);
  else
    text += " \"" + op.Text + "\"";
  return text;
}

std::string DescribeMessage(const StreamMessage& m) { return "byte " + std::to_string(m.Offset) + ": " + m.Text; }

}  // namespace viereck::plot
