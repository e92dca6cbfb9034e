#include "viereck-plot/stream_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "platform/core/real.h"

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
constexpr Real kUnitsPerMm = 40;
// A pattern shorter than this shows no gaps on paper: a 0.1 mm pen fills them. It is
// drawn solid, rather than as millions of dashes nobody can see.
constexpr Real kFinestPatternMm = 0.1L;
// A character larger than the sheet shows nothing a reader can read: SI asking for it
// is ignored (the font engine refuses such sizes and would lose the whole page).
constexpr Real kLargestCharCm = 30;
// A pen wider than the sheet covers all of it and more; cairo's fixed point does not
// reach the edges of such a stroke and draws nothing.
constexpr Real kWidestPenMm = 300;
// Parameters a command that is not a coordinate list can have; more are counted only.
constexpr size_t kKeptParameters = 22;

struct Pattern {
  std::array<Real, 20> Parts;  // pen down, pen up, ... in parts of the pattern length
  size_t Count;
};
const std::array<Pattern, 8>& DefaultPatterns() {
  static const std::array<Pattern, 8> patterns = {{{{0, 100}, 2},
                                                   {{50, 50}, 2},
                                                   {{70, 30}, 2},
                                                   {{80, 10, 0, 10}, 4},
                                                   {{70, 10, 10, 10}, 4},
                                                   {{50, 10, 10, 10, 10, 10}, 6},
                                                   {{70, 10, 0, 10, 0, 10}, 6},
                                                   {{50, 10, 0, 10, 10, 10, 0, 10}, 8}}};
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

std::string Number(double v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

struct Parameter {
  Real Value;
  size_t Offset;
};

// The parameters of one command that takes a few: the first kKeptParameters of Count.
struct Parameters {
  std::array<Parameter, kKeptParameters> Kept;
  size_t Count = 0;
  const Parameter& operator[](size_t i) const { return Kept[i]; }
  size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
};

// Thrown to stop the reading at the first fault that leaves nothing sound to draw.
struct Fault {
  StreamMessage Message;
};

struct Point {
  double X, Y;
  bool operator==(const Point&) const = default;
};

// The part of the segment a-b inside [0, w] x [0, h], as parameters t0 <= t1 along it;
// false when none of it is inside. Boundaries count as inside.
bool ClipToArea(Point a, Point b, double w, double h, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X, w - a.X, a.Y, h - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

class Reader {
 public:
  Reader(std::string_view bytes, const std::function<void(size_t)>& passed) : s_(bytes), passed_(passed) {}

  StreamReading Read() {
    try {
      if (s_.size() > std::numeric_limits<uint32_t>::max()) throw Fault{{0, "the stream is larger than 4 GiB"}};
      Run();
    } catch (const Fault& fault) {
      out_.Failed = true;
      out_.Error = fault.Message;
    }
    if (!drawn_) out_.PageRotation = rotation_;
    return std::move(out_);
  }

 private:
  using Handler = void (Reader::*)(size_t at, const Parameters& p);
  // A command's handler; one that reads its own parameters (a coordinate list of any
  // length, a label's text) gets none.
  struct Command {
    char Name[3];
    Handler Run;
    bool ReadsOwnParameters;
  };
  static const Command kCommands[15];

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
        NextCommand();
      } else {
        const char c = s_[pos_];
        if (!IsBlank(c) && c != '\f' && !warned_pcl_text_) {
          Warn(pos_, "text outside the HP-GL/2 part ignored");
          warned_pcl_text_ = true;
        }
        ++pos_;
      }
    }
    if (bare_) return;
    if (!saw_entry_) throw Fault{{s_.size(), "no HP-GL/2 part: the stream holds no entry ESC %0B or ESC %1B"}};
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
      const size_t value_start = pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      while (pos_ < s_.size() && (IsDigit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
      if (pos_ >= s_.size()) throw cut();
      const std::string_view value = s_.substr(value_start, pos_ - value_start);
      const char t = s_[pos_++];
      if (t >= 96 && t <= 126) continue;  // a further parameter of the same group
      if (t < 64 || t > 94)
        throw Fault{{pos_ - 1, "an escape sequence that does not parse: " + Shown(t) + " ends no parameter"}};
      if (c == '%' && t == 'B') {
        hpgl_ = true;
        saw_entry_ = true;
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
    if (drawn_) page_ended_ = true;
    Defaults();
  }

  // ---- HP-GL/2

  void NextCommand() {
    const char c = s_[pos_];
    if (IsBlank(c) || c == ';' || c == ',') {
      ++pos_;
      return;
    }
    const size_t start = pos_;
    // Nothing before a command's start is read again.
    if (passed_ && start - reported_ >= kPassedStep) {
      passed_(start);
      reported_ = start;
    }
    if (!IsLetter(c)) throw Fault{{start, Shown(c) + " where a command should begin"}};
    if (pos_ + 1 >= s_.size() || !IsLetter(s_[pos_ + 1]))
      throw Fault{{start, Shown(c) + " begins no two-letter command and no number"}};
    const char name[3] = {Upper(c), Upper(s_[pos_ + 1]), '\0'};
    pos_ += 2;
    for (const Command& command : kCommands) {
      if (command.Name[0] != name[0] || command.Name[1] != name[1]) continue;
      name_ = command.Name;
      Parameters p;
      if (!command.ReadsOwnParameters) {
        Parameter next;
        while (NextParameter(next)) {
          if (p.Count < kKeptParameters) p.Kept[p.Count] = next;
          ++p.Count;
        }
      }
      (this->*command.Run)(start, p);
      return;
    }
    Warn(start, std::string("unknown command ") + name + " ignored");
    SkipUnknown();
  }

  // The next parameter of the command name_: numbers parted by commas or blanks, up to
  // ";", the next command, an escape or the end of the stream.
  bool NextParameter(Parameter& out) {
    while (pos_ < s_.size() && (s_[pos_] == ',' || IsBlank(s_[pos_]))) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] == ESC) return false;
    const char c = s_[pos_];
    if (c == ';') {
      ++pos_;
      return false;
    }
    const size_t start = pos_;
    const std::string_view name = name_;
    if (IsLetter(c)) {
      if (pos_ + 1 < s_.size() && IsLetter(s_[pos_ + 1])) return false;
      throw Fault{{start, "a number of " + std::string(name) + " that does not parse: " + Shown(c)}};
    }
    size_t end = pos_;
    if (end < s_.size() && (s_[end] == '+' || s_[end] == '-')) ++end;
    const size_t digits = end;
    while (end < s_.size() && (IsDigit(s_[end]) || s_[end] == '.')) ++end;
    const std::string_view text = s_.substr(start, end - start);
    const std::string_view unsigned_text = s_.substr(digits, end - digits);
    const auto bad = [&](std::string_view shown) {
      return Fault{
          {start, "a number of " + std::string(name) + " that does not parse: \"" + std::string(shown) + "\""}};
    };
    long double v = 0;
    if (!ParseDecimal(unsigned_text, v)) throw bad(text.substr(0, 24));
    const Real value = (text.front() == '-') ? -v : v;
    if (end < s_.size() && !(s_[end] == ',' || s_[end] == ';' || IsBlank(s_[end]) || IsLetter(s_[end]) ||
                             s_[end] == ESC || s_[end] == '+' || s_[end] == '-'))
      throw bad(std::string(text.substr(0, 24)) + s_[end]);
    if (std::fabs(value) > kLargest)
      throw Fault{{start, "a number of " + std::string(name) + " out of range: " + std::string(text.substr(0, 24))}};
    out = {value, start};
    pos_ = end;
    return true;
  }

  // Digits with at most one point, at least one digit.
  static bool ParseDecimal(std::string_view text, long double& v) {
    // Up to 19 digits are an exact integer, and their value over an exact power of ten
    // is one correctly rounded division: the nearest real, as from_chars gives it.
    uint64_t digits = 0;
    int count = 0, decimals = -1;
    for (char c : text) {
      if (c == '.') {
        if (decimals >= 0) return false;
        decimals = 0;
      } else if (++count > 19) {
        break;
      } else {
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (decimals >= 0) ++decimals;
      }
    }
    if (count == 0) return false;
    if (count <= 19) {
      static constexpr auto kPowers = [] {
        std::array<long double, 20> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
      }();
      v = static_cast<long double>(digits) / kPowers[static_cast<size_t>(decimals < 0 ? 0 : decimals)];
      return true;
    }
    if (text == "." || text.find('.') != text.rfind('.')) return false;
    // from_chars wants a digit before the point and none left after it.
    char buffer[72];
    size_t n = 0;
    if (text.front() == '.') buffer[n++] = '0';
    const std::string_view body = text.back() == '.' ? text.substr(0, text.size() - 1) : text;
    std::string long_text;
    const char* first = buffer;
    if (body.size() + n <= sizeof buffer) {
      std::copy(body.begin(), body.end(), buffer + n);
      n += body.size();
    } else {
      long_text = std::string(n, '0') + std::string(body);
      first = long_text.data();
      n = long_text.size();
    }
#if defined(__cpp_lib_to_chars)
    const auto r = std::from_chars(first, first + n, v, std::chars_format::fixed);
    return r.ec == std::errc{} && r.ptr == first + n;
#else
    // A library without from_chars for reals (emscripten's): strtold rounds as well, in
    // the C locale the program never leaves, on a copy that ends in NUL.
    const std::string terminated(first, n);
    char* end = nullptr;
    v = std::strtold(terminated.c_str(), &end);
    return end == terminated.c_str() + n;
#endif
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

  // The command as it was given, its values as read, and why the page leaves it out.
  void Ignored(size_t at, const Parameters& p, const char* why) {
    std::string shown(name_);
    const size_t kept = std::min(p.size(), kKeptParameters);
    for (size_t i = 0; i < kept; ++i) shown += (i == 0 ? "" : ",") + Number(static_cast<double>(p[i].Value));
    if (p.size() > kept) shown += ",...";
    Warn(at, shown + " ignored: " + why);
  }

  // ---- the commands

  void In(size_t, const Parameters&) { Defaults(); }

  void Ip(size_t at, const Parameters& p) {
    if (p.empty()) {
      p1_ = {0, 0};
      p2_ = {kDefaultP2X, kDefaultP2Y};
    } else if (p.size() == 2 || p.size() == 4) {
      const Point old1 = p1_, old2 = p2_;
      p1_ = {static_cast<double>(p[0].Value), static_cast<double>(p[1].Value)};
      p2_ = p.size() == 4 ? Point{static_cast<double>(p[2].Value), static_cast<double>(p[3].Value)}
                          : Point{p1_.X + old2.X - old1.X, p1_.Y + old2.Y - old1.Y};
    } else {
      Ignored(at, p, "IP takes 0, 2 or 4 numbers");
    }
  }

  void Iw(size_t at, const Parameters& p) {
    if (!p.empty()) Warn(at, "IW with a window is not drawn: the page clips at its drawing area only");
  }

  void Vs(size_t, const Parameters&) {}  // pen speed: nothing on paper

  void Sp(size_t at, const Parameters& p) {
    if (p.empty())
      SetPen(0);
    else if (p.size() > 1)
      Ignored(at, p, "SP takes one pen number");
    else if (p[0].Value < 0)
      Ignored(at, p, "a pen number is 0 or above");
    else
      SetPen(static_cast<int>(p[0].Value));
  }

  void Ro(size_t at, const Parameters& p) {
    const int angle = p.empty() ? 0 : static_cast<int>(p[0].Value);
    if (p.size() > 1 || (p.size() == 1 && (p[0].Value != angle || angle % 90 != 0 || angle < 0 || angle > 270))) {
      Ignored(at, p, "RO turns by 0, 90, 180 or 270 degrees");
    } else if (angle != rotation_) {
      rotation_ = angle;
      StyleChanged();
    }
  }

  void Wu(size_t at, const Parameters& p) {
    if (p.empty() || (p.size() == 1 && (p[0].Value == 0 || p[0].Value == 1))) {
      relative_width_ = p.size() == 1 && p[0].Value == 1;
      SetWidths(kDefaultWidthMm);
    } else {
      Ignored(at, p, "WU takes 0 (millimetres) or 1 (relative)");
    }
  }

  void Pw(size_t at, const Parameters& p) {
    if (p.empty()) {
      SetWidths(kDefaultWidthMm);
    } else if (p.size() <= 2 && p[0].Value >= 0 && (p.size() == 1 || p[1].Value >= 0)) {
      const Real mm = relative_width_ ? p[0].Value / 100 * Diagonal() * 0.025L : p[0].Value;
      if (mm > kWidestPenMm) {
        Warn(at, "PW with a pen wider than the sheet ignored");
        return;
      }
      if (p.size() == 1) {
        SetWidths(mm);
      } else {
        width_of_[static_cast<int>(p[1].Value)] = mm;
        StyleChanged();
      }
    } else if (p.size() > 2) {
      Ignored(at, p, "PW takes a width and a pen");
    } else {
      Ignored(at, p, p[0].Value < 0 ? "a pen width is 0 or above" : "a pen number is 0 or above");
    }
  }

  void Pu(size_t at, const Parameters&) { Coordinates(at, false, true); }
  void Pd(size_t at, const Parameters&) { Coordinates(at, true, true); }
  void Pa(size_t at, const Parameters&) { Coordinates(at, down_, false); }

  // A coordinate list of any length, taken pair by pair as it is read.
  void Coordinates(size_t at, bool down, bool sets_pen) {
    if (sets_pen) down_ = down;
    Parameter x, y;
    while (NextParameter(x)) {
      if (!NextParameter(y)) {
        Warn(x.Offset, std::string(name_) + " with an odd number of coordinates: the last one ignored");
        return;
      }
      To({static_cast<double>(x.Value), static_cast<double>(y.Value)}, at);
    }
  }

  void Ul(size_t at, const Parameters& p) {
    if (p.empty()) {
      patterns_ = DefaultPatterns();
      StyleChanged();
      return;
    }
    const Real index = p[0].Value;
    if (index != std::floor(index) || std::fabs(index) < 1 || std::fabs(index) > 8) {
      Ignored(at, p, "user line types are 1 to 8");
      return;
    }
    if (p.size() > 21) {
      Ignored(at, p, "a user line type has at most 20 gaps");
      return;
    }
    const size_t i = static_cast<size_t>(std::fabs(index)) - 1;
    if (p.size() == 1) {
      patterns_[i] = DefaultPatterns()[i];
      StyleChanged();
      return;
    }
    Pattern gaps{};
    Real sum = 0;
    for (size_t k = 1; k < p.size(); ++k) {
      if (p[k].Value < 0) {
        Ignored(at, p, "a gap of a user line type is 0 or above");
        return;
      }
      gaps.Parts[gaps.Count++] = p[k].Value;
      sum += p[k].Value;
    }
    if (sum <= 0) {
      Warn(at, "UL with a pattern of length 0 ignored");
      return;
    }
    patterns_[i] = gaps;
    StyleChanged();
  }

  void Lt(size_t at, const Parameters& p) {
    if (p.empty()) {
      line_type_ = 0;
      StyleChanged();
      return;
    }
    const Real type = p[0].Value;
    const Real length = p.size() > 1 ? p[1].Value : kDefaultPatternPercent;
    const Real mode = p.size() > 2 ? p[2].Value : 0;
    const char* why = p.size() > 3                                      ? "LT takes a type, a length and a mode"
                      : type != std::floor(type) || std::fabs(type) > 8 ? "line types are -8 to 8"
                      : length <= 0                                     ? "a pattern length is above 0"
                      : mode != 0 && mode != 1                          ? "the mode is 0 (relative) or 1 (millimetres)"
                                                                        : nullptr;
    if (why != nullptr) {
      Ignored(at, p, why);
      return;
    }
    const Real mm = mode == 1 ? length : length / 100 * Diagonal() * 0.025L;
    if (!(mm > 0)) {
      Warn(at, "LT with a pattern of length 0 (P1 and P2 at one point) ignored");
      return;
    }
    if (type == 0) Warn(at, "LT0 (dots at the ends only) is drawn solid");
    line_type_ = static_cast<int>(std::fabs(type));
    pattern_mm_ = mm;
    StyleChanged();
  }

  void Si(size_t at, const Parameters& p) {
    if (p.empty()) {
      char_width_ = kDefaultCharWidthCm;
      char_height_ = kDefaultCharHeightCm;
    } else if (p.size() == 2 && p[0].Value >= 0 && p[1].Value >= 0) {
      if (p[0].Value > kLargestCharCm || p[1].Value > kLargestCharCm) {
        Warn(at, "SI with characters larger than the sheet ignored");
        return;
      }
      char_width_ = p[0].Value;
      char_height_ = p[1].Value;
    } else if (p.size() == 2) {
      // HP-GL/2 mirrors the characters for a negative size; the page draws them upright only.
      Ignored(at, p, "a negative size mirrors the characters, which the page does not draw");
      return;
    } else {
      Ignored(at, p, "SI takes a width and a height");
      return;
    }
    StyleChanged();
  }

  void Lb(size_t start, const Parameters&) {
    const size_t end = s_.find(ETX, pos_);
    if (end == std::string_view::npos)
      throw Fault{{start, "the stream is cut short: the label that begins here has no terminator ETX"}};
    const std::string_view text = s_.substr(pos_, end - pos_);
    pos_ = end + 1;
    run_continues_ = false;
    // A line break inside a label starts a new line below the label's first point.
    const Real advance = char_width_ * 1.5L * 400, line_step = char_height_ * 2 * 400;
    const Point origin = at_;
    Point line_at = origin;
    size_t line_start = 0, line_length = 0;  // in text; only bytes from 32 up count
    const auto flush = [&](size_t upto) {
      LabelLine(start, line_at, text.substr(line_start, upto - line_start), line_length, advance);
      line_at.X += static_cast<double>(advance) * static_cast<double>(line_length);
      line_length = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r' || c == '\n') {
        if (line_length != 0) flush(i);
        if (c == '\r')
          line_at.X = origin.X;
        else
          line_at.Y -= static_cast<double>(line_step);
        line_start = i + 1;
      } else if (static_cast<unsigned char>(c) >= 32) {
        ++line_length;
      }
    }
    if (line_length != 0 || text.empty()) flush(text.size());
    at_ = line_at;
  }

  // One line of a label, `length` characters of `bytes` (control bytes left out), its
  // first at `at`: only the characters whose cells can reach the drawing area are kept.
  void LabelLine(size_t start, Point at, std::string_view bytes, size_t length, Real advance) {
    if (!Drawing(start)) return;
    double w, h;
    AreaSize(w, h);
    const double a = static_cast<double>(advance), height = static_cast<double>(char_height_) * 400;
    // A glyph may reach a cell beyond its own and above or below its line.
    const double margin = a + height;
    if (at.Y + 2 * height < -margin || at.Y - 2 * height > h + margin) return;
    size_t first = 0, last = length;  // kept: characters first to last - 1
    if (a > 0) {
      const double from = std::ceil((-margin - at.X) / a - 1), to = std::floor((w + margin - at.X) / a) + 1;
      first = from <= 0 ? 0 : (from >= static_cast<double>(length) ? length : static_cast<size_t>(from));
      last = to <= 0 ? 0 : (to >= static_cast<double>(length) ? length : static_cast<size_t>(to));
    } else if (at.X < -margin || at.X > w + margin) {
      return;
    }
    if (first >= last && length != 0) return;
    if (length == 0 && (at.X < 0 || at.X > w)) return;
    StreamOp op{};
    op.Kind = StreamOpKind::Label;
    op.Style = CurrentStyle(start);
    op.Offset = static_cast<uint32_t>(start);
    op.First = static_cast<uint32_t>(out_.Texts.size());
    op.At = {static_cast<float>(at.X + a * static_cast<double>(first)), static_cast<float>(at.Y)};
    size_t k = 0;
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 32) continue;
      if (k >= first && k < last) out_.Texts += c;
      ++k;
    }
    op.Count = static_cast<uint32_t>(out_.Texts.size() - op.First);
    out_.Ops.push_back(op);
  }

  void To(Point p, size_t at) {
    const Point from = at_;
    at_ = p;
    if (!down_) {
      run_continues_ = false;
      return;
    }
    if (!Drawing(at)) return;
    if (!run_continues_) run_length_ = 0;
    run_continues_ = true;
    double w, h;
    AreaSize(w, h);
    double t0, t1;
    // The length along the run counts for a dashed line only.
    const double length = line_type_ != 0 ? std::hypot(p.X - from.X, p.Y - from.Y) : 0;
    const double before = run_length_;
    run_length_ += length;
    if (!ClipToArea(from, p, w, h, t0, t1)) return;
    const uint32_t style = CurrentStyle(at);
    const auto along = [&](double t) {
      return StreamPoint{static_cast<float>(from.X + (p.X - from.X) * t),
                         static_cast<float>(from.Y + (p.Y - from.Y) * t)};
    };
    const StreamPoint a = along(t0),
                      b = t1 == 1 ? StreamPoint{static_cast<float>(p.X), static_cast<float>(p.Y)} : along(t1);
    if (!out_.Ops.empty()) {
      StreamOp& last = out_.Ops.back();
      if (last.Kind == StreamOpKind::Line && last.Style == style && out_.Points.back() == a && t0 == 0) {
        out_.Points.push_back(b);
        ++last.Count;
        return;
      }
    }
    StreamOp op{};
    op.Kind = StreamOpKind::Line;
    op.Style = style;
    op.Offset = static_cast<uint32_t>(at);
    op.First = static_cast<uint32_t>(out_.Points.size());
    op.Count = 2;
    const StreamStyle& s = out_.Styles[style];
    if (s.DashCount != 0) {
      double period = 0;
      for (uint32_t i = 0; i < s.DashCount; ++i) period += out_.DashMm[s.DashFirst + i];
      period *= static_cast<double>(kUnitsPerMm);
      op.DashPhase = static_cast<float>(std::fmod(before + length * t0, period));
    }
    out_.Points.push_back(a);
    out_.Points.push_back(b);
    out_.Ops.push_back(op);
  }

  // One page: what is drawn after the page was printed is left out.
  bool Drawing(size_t at) {
    if (page_ended_) {
      if (!warned_second_page_) Warn(at, "drawing after the page was printed (ESC E) left out: one page only");
      warned_second_page_ = true;
      return false;
    }
    if (!drawn_) out_.PageRotation = rotation_;
    drawn_ = true;
    return true;
  }

  void AreaSize(double& w, double& h) const {
    const bool turned = rotation_ == 90 || rotation_ == 270;
    w = turned ? kAreaHeightUnits : kAreaWidthUnits;
    h = turned ? kAreaWidthUnits : kAreaHeightUnits;
  }

  // The style in force, as an index into the reading's styles: a new one after any
  // change of pen, width, line type, character size or rotation.
  uint32_t CurrentStyle(size_t at) {
    if (style_ != kNoStyle) return style_;
    StreamStyle s{};
    s.Pen = pen_;
    s.Rotation = rotation_;
    const Real width = WidthOf(pen_);
    s.WidthMm = static_cast<float>(width);
    s.CharWidthCm = static_cast<float>(char_width_);
    s.CharHeightCm = static_cast<float>(char_height_);
    if (line_type_ != 0) {
      const Pattern& pattern = patterns_[static_cast<size_t>(line_type_) - 1];
      const Real pen_mm = width > 0 ? width : kFinestPatternMm;
      if (pattern_mm_ < std::max(kFinestPatternMm, pen_mm)) {
        Warn(at, "a line type of " + Number(static_cast<double>(pattern_mm_)) +
                     " mm, finer than the pen can show, is drawn solid");
      } else {
        Real sum = 0;
        for (size_t i = 0; i < pattern.Count; ++i) sum += pattern.Parts[i];
        s.DashFirst = static_cast<uint32_t>(out_.DashMm.size());
        for (size_t i = 0; i < pattern.Count; ++i)
          out_.DashMm.push_back(static_cast<float>(pattern.Parts[i] / sum * pattern_mm_));
        if (pattern.Count % 2 != 0) out_.DashMm.push_back(0);
        s.DashCount = static_cast<uint32_t>(out_.DashMm.size() - s.DashFirst);
      }
    }
    // The same style as the last one, as after an SP that selects the pen in use, is
    // that one; its dash pattern is not kept twice.
    if (!out_.Styles.empty()) {
      const StreamStyle& last = out_.Styles.back();
      if (SameStyle(last, s, s.DashFirst)) {
        out_.DashMm.resize(s.DashCount != 0 ? s.DashFirst : out_.DashMm.size());
        style_ = static_cast<uint32_t>(out_.Styles.size() - 1);
        return style_;
      }
    }
    out_.Styles.push_back(s);
    style_ = static_cast<uint32_t>(out_.Styles.size() - 1);
    return style_;
  }

  bool SameStyle(const StreamStyle& a, const StreamStyle& b, uint32_t b_first) const {
    if (a.Pen != b.Pen || a.Rotation != b.Rotation || a.WidthMm != b.WidthMm || a.CharWidthCm != b.CharWidthCm ||
        a.CharHeightCm != b.CharHeightCm || a.DashCount != b.DashCount)
      return false;
    for (uint32_t i = 0; i < a.DashCount; ++i)
      if (out_.DashMm[a.DashFirst + i] != out_.DashMm[b_first + i]) return false;
    return true;
  }

  void StyleChanged() {
    style_ = kNoStyle;
    run_continues_ = false;
  }

  void SetPen(int pen) {
    if (pen == pen_) return;
    pen_ = pen;
    StyleChanged();
  }

  void SetWidths(Real mm) {
    width_all_ = mm;
    width_of_.clear();
    StyleChanged();
  }

  Real WidthOf(int pen) const {
    const auto width = width_of_.find(pen);
    return width != width_of_.end() ? width->second : width_all_;
  }

  Real Diagonal() const { return std::hypot(p2_.X - p1_.X, p2_.Y - p1_.Y); }

  void Defaults() {
    pen_ = 1;
    down_ = false;
    at_ = {0, 0};
    rotation_ = 0;
    relative_width_ = false;
    SetWidths(kDefaultWidthMm);
    patterns_ = DefaultPatterns();
    line_type_ = 0;
    pattern_mm_ = kDefaultPatternPercent / 100 * std::hypot(kDefaultP2X, kDefaultP2Y) * 0.025L;
    char_width_ = kDefaultCharWidthCm;
    char_height_ = kDefaultCharHeightCm;
    p1_ = {0, 0};
    p2_ = {static_cast<double>(kDefaultP2X), static_cast<double>(kDefaultP2Y)};
    StyleChanged();
  }

  void Warn(size_t at, std::string text) {
    if (out_.Warnings.size() < kMaxWarnings) out_.Warnings.push_back({at, std::move(text)});
    ++out_.WarningCount;
  }

  static constexpr uint32_t kNoStyle = std::numeric_limits<uint32_t>::max();

  static constexpr size_t kPassedStep = size_t{1} << 20;

  std::string_view s_;
  const std::function<void(size_t)>& passed_;
  size_t reported_ = 0;  // the offset passed_ learnt last
  size_t pos_ = 0;
  const char* name_ = "";  // the command being read, for its messages
  StreamReading out_;
  bool bare_ = false, hpgl_ = false, saw_entry_ = false, drawn_ = false, page_ended_ = false;
  bool warned_pcl_text_ = false, warned_second_page_ = false;

  int pen_ = 1;
  bool down_ = false;
  Point at_{0, 0};
  int rotation_ = 0;
  bool relative_width_ = false;
  Real width_all_ = kDefaultWidthMm;
  std::map<int, Real> width_of_;  // PW given for one pen
  std::array<Pattern, 8> patterns_{};
  int line_type_ = 0;
  Real pattern_mm_ = 0;
  Real char_width_ = kDefaultCharWidthCm, char_height_ = kDefaultCharHeightCm;
  Point p1_{0, 0}, p2_{static_cast<double>(kDefaultP2X), static_cast<double>(kDefaultP2Y)};

  uint32_t style_ = kNoStyle;   // the index of the style in force, once a drawing needed it
  bool run_continues_ = false;  // the next line continues the last one's pen-down run
  double run_length_ = 0;       // plotter units drawn in that run, for its dash pattern
};

const Reader::Command Reader::kCommands[15] = {
    {"IN", &Reader::In, false}, {"IP", &Reader::Ip, false}, {"IW", &Reader::Iw, false}, {"VS", &Reader::Vs, false},
    {"SP", &Reader::Sp, false}, {"RO", &Reader::Ro, false}, {"PW", &Reader::Pw, false}, {"WU", &Reader::Wu, false},
    {"PU", &Reader::Pu, true},  {"PD", &Reader::Pd, true},  {"PA", &Reader::Pa, true},  {"UL", &Reader::Ul, false},
    {"LT", &Reader::Lt, false}, {"SI", &Reader::Si, false}, {"LB", &Reader::Lb, true},
};

std::string Shown(StreamPoint p) { return Number(p.X) + "," + Number(p.Y); }

}  // namespace

StreamReading ReadPlotStream(std::string_view bytes, const std::function<void(size_t)>& passed) {
  return Reader(bytes, passed).Read();
}

std::string DescribeOp(const StreamReading& reading, const StreamOp& op) {
  const StreamStyle& style = reading.Styles[op.Style];
  std::string text = op.Kind == StreamOpKind::Line ? "line" : "label";
  text += " pen " + std::to_string(style.Pen);
  if (op.Kind == StreamOpKind::Line) {
    text += " width " + Number(style.WidthMm);
    if (style.DashCount == 0) {
      text += " solid";
    } else {
      text += " dash ";
      for (uint32_t i = 0; i < style.DashCount; ++i) {
        if (i != 0) text += ',';
        text += Number(reading.DashMm[style.DashFirst + i]);
      }
      if (op.DashPhase != 0) text += " phase " + Number(op.DashPhase);
    }
  } else {
    text += " size " + Number(style.CharWidthCm) + "," + Number(style.CharHeightCm);
  }
  text += " ro" + std::to_string(style.Rotation);
  if (op.Kind == StreamOpKind::Line) {
    for (uint32_t i = 0; i < op.Count; ++i) {
      text += ' ';
      text += Shown(reading.Points[op.First + i]);
    }
  } else {
    text += ' ';
    text += Shown(op.At);
    text += " \"";
    text.append(reading.Texts, op.First, op.Count);
    text += '"';
  }
  return text;
}

std::string DescribeMessage(const StreamMessage& m) { return "byte " + std::to_string(m.Offset) + ": " + m.Text; }

}  // namespace viereck::plot
