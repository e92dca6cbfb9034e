/*
 * Turns the command line's eight coordinates into a quadrilateral the measures can use, or into
 * one line saying why not. TakeCornersOption picks the list, ReadCorners splits and parses it, and
 * CheckCorners tests the resulting shape. The first failing step fills the CornersRefusal and ends
 * the work, so later steps may rely on what earlier ones established. The small geometry helpers
 * rest on the sign and size of one cross product.
 */
#include "study/corners.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace viereck::study {
namespace {

constexpr const char* kNames = "ABCD";
constexpr const char* kEightNumbers = "--corners wants 8 numbers, AX,AY,BX,BY,CX,CY,DX,DY,";

[[gnu::format(printf, 2, 3)]] void Say(CornersRefusal& why, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(why.Text, sizeof why.Text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a cut message is counted as the
  // 199 characters that were stored.
  why.Length = n < 0 ? 0 : (n < static_cast<int>(sizeof why.Text) ? n : static_cast<int>(sizeof why.Text) - 1);
}

Real Power10(int n) {
  Real p = 1;
  for (int i = 0; i < n; ++i) p *= 10;  // exact up to 10^27
  return p;
}

// One number: an optional sign, digits with at most one point, at least one digit. The
// value is digits * 10^-decimals; `too_big` when beyond the coordinate limit.
struct DecimalText {
  // When false, the other two fields carry no information; a number that is too big still has Ok
  // true.
  bool Ok;
  bool TooBig;
  Real Value;
};

// The caller must limit the length first, since nothing here stops the digits from overflowing.
// "-10.8" gives digits 108 and decimals 1, hence -(108 / 10); "5." and ".5" pass, a second point
// does not.
DecimalText ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = digits * 10 + (c - '0');
      ++count;
      if (point) ++decimals;
    } else {
      return {false, false, 0};
    }
  }
  // Catches a lone sign or point, which the loop lets through.
  if (count == 0) return {false, false, 0};
  // digits / 10^decimals > limit, in whole numbers: at most 12 characters keep both exact.
  bool too_big = digits > kCoordinateLimit * static_cast<int64_t>(std::llround(Power10(decimals)));
  // The limit was tested without the sign, so it holds both ways: 1000.0 passes as 10000 against
  // 10000, 1000.1 fails as 10001.
  Real value = NearestReal(digits, -decimals);
  return {true, too_big, negative ? -value : value};
}

Point& CornerOf(Corners& c, int i) { return i == 0 ? c.A : i == 1 ? c.B : i == 2 ? c.C : c.D; }
Point CornerOf(const Corners& c, int i) { return i == 0 ? c.A : i == 1 ? c.B : i == 2 ? c.C : c.D; }

// Twice the signed area of the triangle P Q R, positive when it turns counter-clockwise.
Real Cross(Point p, Point q, Point r) { return (q.X - p.X) * (r.Y - p.Y) - (q.Y - p.Y) * (r.X - p.X); }

Real Distance(Point p, Point q) { return std::hypot(q.X - p.X, q.Y - p.Y); }

// The smallest height of the triangle P Q R: the width of the narrowest strip that
// holds all three.
Real SmallestHeight(Point p, Point q, Point r) {
  // Twice the area divided by a side is the height on that side, so the longest side gives the
  // smallest height: sides 3, 4, 5 give 12 / 5 = 2.4. Three coinciding points would divide zero by
  // zero, so distances are checked beforehand.
  Real longest = std::fmax(Distance(p, q), std::fmax(Distance(q, r), Distance(r, p)));
  return std::fabs(Cross(p, q, r)) / longest;
}

// Whether the segments PQ and RS cross; no three of the points lie on one line.
bool Crossing(Point p, Point q, Point r, Point s) {
  // Each segment must have its ends on opposite sides of the other's line. A zero cross product
  // would count as the negative side, hence the precondition.
  return (Cross(p, q, r) > 0) != (Cross(p, q, s) > 0) && (Cross(r, s, p) > 0) != (Cross(r, s, q) > 0);
}

}  // namespace

Real NearestReal(int64_t digits, int exponent) {
  Real n = static_cast<Real>(digits);
  // Dividing by 10 stays exact up to the one rounding; multiplying by 0.1, which binary cannot
  // hold, would round twice.
  return exponent >= 0 ? n * Power10(exponent) : n / Power10(-exponent);
}

bool ReadCorners(std::string_view list, Corners& corners, CornersRefusal& why) {
  int count = list.empty() ? 0 : 1;
  // Commas are counted, not numbers, so "1,,2" has three entries and the gap is reported later by
  // its coordinate's name.
  for (char c : list) count += c == ',';
  if (count == 0) {
    Say(why, "%s and has none", kEightNumbers);
    return false;
  }
  if (count > 8) {
    Say(why, "%s and has %d: there is no corner after D", kEightNumbers, count);
    return false;
  }
  if (count < 8) {
    // "corner C has no Y, D is missing", "corners C and D are missing"
    int whole = count / 2, first_missing = whole + count % 2;
    char missing[24] = "";
    const char* joins[] = {"", " and ", ", "};
    for (int i = first_missing, n = 0; i < 4; ++i, ++n) {
      std::size_t at = std::strlen(missing);
      int left = 3 - i;  // corners after this one
      std::snprintf(missing + at, sizeof missing - at, "%s%c", n == 0 ? "" : joins[left == 0 ? 1 : 2], kNames[i]);
    }
    int missing_count = 4 - first_missing;
    const char* verb = missing_count == 1 ? "is" : "are";
    if (count % 2 == 1 && missing_count == 0)
      Say(why, "%s and has %d: corner %c has no Y", kEightNumbers, count, kNames[whole]);
    else if (count % 2 == 1)
      Say(why, "%s and has %d: corner %c has no Y, %s %s missing", kEightNumbers, count, kNames[whole], missing, verb);
    else
      Say(why, "%s and has %d: corner%s %s %s missing", kEightNumbers, count, missing_count == 1 ? "" : "s", missing,
          verb);
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    std::size_t end = list.find(',');
    std::string_view text = list.substr(0, end);
    // The last number has no comma after it, so the rest of the list is used up.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    char corner = kNames[i / 2], axis = "XY"[i % 2];
    // The view has no terminating zero, so printing needs an explicit length; the cap of 40 leaves
    // room for the reason in the message.
    int shown = static_cast<int>(text.size() > 40 ? 40 : text.size());
    if (text.empty()) {
      Say(why, "--corners: %c%c is empty", corner, axis);
      return false;
    }
    // Must come before ReadDecimal, whose whole-number arithmetic depends on this limit.
    if (text.size() > static_cast<std::size_t>(kNumberCharacters)) {
      Say(why, "--corners: %c%c \"%.*s%s\" has more than %d characters", corner, axis, shown, text.data(),
          shown < static_cast<int>(text.size()) ? "..." : "", kNumberCharacters);
      return false;
    }
    DecimalText number = ReadDecimal(text);
    if (!number.Ok) {
      Say(why, "--corners: %c%c is \"%.*s\", not a decimal number (digits with at most one point, as -10.8)", corner,
          axis, shown, text.data());
      return false;
    }
    if (number.TooBig) {
      Say(why, "--corners: %c%c %.*s lies beyond +-%d", corner, axis, shown, text.data(), kCoordinateLimit);
      return false;
    }
    // Corners are filled as they are read, so a refusal further on leaves them partly changed.
    Point& p = CornerOf(corners, i / 2);
    (i % 2 == 0 ? p.X : p.Y) = number.Value;
  }
  return true;
}

bool CheckCorners(const Corners& c, CornersRefusal& why) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (Distance(CornerOf(c, i), CornerOf(c, j)) < kOnOneLine) {
        Say(why, "--corners: corners %c and %c are the same point", kNames[i], kNames[j]);
        return false;
      }
  // Any three of the four corners are one corner and its two neighbours.
  for (int i = 0; i < 4; ++i) {
    // Adding 3 steps back one corner without going negative: for A the neighbours are D and B.
    int before = (i + 3) % 4, after = (i + 1) % 4;
    if (SmallestHeight(CornerOf(c, before), CornerOf(c, i), CornerOf(c, after)) < kOnOneLine) {
      Say(why, "--corners: corners %c, %c and %c lie on one line", kNames[before], kNames[i], kNames[after]);
      return false;
    }
  }
  // Only opposite sides need testing, because neighbouring sides already share a corner and are
  // not in line.
  if (Crossing(c.A, c.B, c.C, c.D)) {
    Say(why, "--corners: sides AB and CD cross: A, B, C, D is not the order around the figure");
    return false;
  }
  if (Crossing(c.B, c.C, c.D, c.A)) {
    Say(why, "--corners: sides BC and DA cross: A, B, C, D is not the order around the figure");
    return false;
  }
  // The angles and areas are measured counter-clockwise.
  if (Cross(c.A, c.B, c.C) + Cross(c.A, c.C, c.D) < 0) {
    // The sum is twice the signed area, split along AC, and stays right when a dent at B or D
    // makes one triangle negative. Swapping B and D reverses the turn and keeps A first.
    Say(why, "--corners: A, B, C, D turn clockwise: give them as A, D, C, B");
    return false;
  }
  return true;
}

int TakeCornersOption(int argc, const char* const* argv, const char* program, Corners& corners) {
  const char* list = nullptr;
  constexpr std::string_view kOption = "--corners";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The separate form takes the next argument as the list whatever it looks like; a later option
    // replaces an earlier one.
    if (arg == kOption)
      list = i + 1 < argc ? argv[++i] : "";
    else if (arg.size() > kOption.size() && arg.substr(0, kOption.size() + 1) == "--corners=")
      list = argv[i] + kOption.size() + 1;
  }
  if (list == nullptr) return -1;
  CornersRefusal why{};
  // Read into a local copy, so the caller's corners stay as they were unless both steps succeed.
  Corners given{};
  if (!ReadCorners(list, given, why) || !CheckCorners(given, why)) {
    std::fprintf(stderr, "%s: %.*s\n", program, why.Length, why.Text);
    std::fflush(stderr);
    return kCornersRefused;
  }
  corners = given;
  return -1;
}

}  // namespace viereck::study
