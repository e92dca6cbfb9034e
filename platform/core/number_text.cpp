/*
 * Turns numbers into text held in fixed buffers. The C library takes a real once to decimal digits
 * and an exponent, and all later rounding and layout work on those digits alone. FormatFixed
 * settles NaN, the sign and infinity first, then writes the digits place by place or in scientific
 * form. TextBuilder collects the characters, and the blanks go in front only when the text is
 * complete.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "runtime_error.h"

namespace viereck::platform {
namespace {

constexpr int kSignificant = kSignificantDigits;
constexpr int kScientificFrom = 36;  // decimal exponent from which the form is scientific

// The value's magnitude as kSignificant decimal digits d0.d1... times 10^Exponent.
struct Decimal {
  int Digits[kSignificant + 1];
  int Count;
  int Exponent;
};

// `magnitude` must be finite: the scan below stops only at an 'e', which "inf" and "nan" lack.
// 1234.5 gives the digits 1, 2, 3, 4, 5, 0 ... and Exponent 3.
Decimal ToDecimal(Real magnitude) {
  char text[48];
  {
    QuietArithmetic quiet;  // the C library rounds correctly to nearest here
    std::snprintf(text, sizeof text, "%.*Le", kSignificant - 1, magnitude);
  }
  Decimal d{};
  const char* p = text;
  while (*p != 'e') {
    if (*p >= '0' && *p <= '9') d.Digits[d.Count++] = *p - '0';
    ++p;
  }
  // from_chars takes a '-' but no '+', so a plus is stepped over.
  std::from_chars(p[1] == '+' ? p + 2 : p + 1, text + sizeof text, d.Exponent);
  return d;
}

bool IsZero(const Decimal& d) {
  for (int i = 0; i < d.Count; ++i)
    if (d.Digits[i] != 0) return false;
  return true;
}

// Rounds to `keep` leading digits; a 5 or more in the first dropped digit rounds up.
void RoundToDigits(Decimal& d, int keep) {
  if (keep >= d.Count) return;
  // The value lies below a tenth of the last kept place, so no digit can round it up: 0.004 to one
  // decimal has keep -1 and becomes zero.
  if (keep < 0) {
    d.Count = 0;
    return;
  }
  bool up = d.Digits[keep] >= 5;
  d.Count = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.Digits[i] == 9) d.Digits[i--] = 0;
  if (i >= 0) {
    ++d.Digits[i];
    return;
  }
  // Every kept digit was a 9, or none was kept, so the carry becomes a new leading 1. 9.96 to one
  // decimal turns 9, 9 into 1, 0, 0 with Exponent 1, "10.0"; 0.05 has keep 0 and becomes 0.1.
  for (int j = d.Count; j > 0; --j) d.Digits[j] = d.Digits[j - 1];
  d.Digits[0] = 1;
  ++d.Count;
  ++d.Exponent;
}

// Place 0 is the units, -1 the tenths. Places outside the digits read as 0, which supplies both
// the zeros after the point in 0.05 and those past the last digit.
int DigitAtPlace(const Decimal& d, int place) {
  int index = d.Exponent - place;
  return index >= 0 && index < d.Count ? d.Digits[index] : 0;
}

class TextBuilder {
 public:
  void Put(char c) {
    if (length_ < NumberText::kCapacity) chars_[length_++] = c;
  }
  NumberText Padded(int width) const {
    NumberText out{};
    if (width > NumberText::kCapacity) width = NumberText::kCapacity;
    int blanks = width > length_ ? width - length_ : 0;
    for (int i = 0; i < blanks; ++i) out.Chars[out.Length++] = ' ';
    for (int i = 0; i < length_ && out.Length < NumberText::kCapacity; ++i) out.Chars[out.Length++] = chars_[i];
    return out;
  }

 private:
  char chars_[NumberText::kCapacity] = {};
  int length_ = 0;
};

void PutFraction(TextBuilder& text, const Decimal& d, int first_place, int decimals) {
  if (decimals <= 0) return;
  text.Put('.');
  for (int k = 1; k <= decimals; ++k) text.Put(static_cast<char>('0' + DigitAtPlace(d, first_place - k)));
}

void PutScientific(TextBuilder& text, Decimal d, int decimals) {
  int mantissa_decimals = decimals < 1 ? 1 : (decimals > kSignificant - 1 ? kSignificant - 1 : decimals);
  // Rounding comes before the exponent is read, because a carry raises it: 9.96e40 with one
  // decimal is "1.0E+41".
  RoundToDigits(d, 1 + mantissa_decimals);
  int exponent = d.Exponent;
  d.Exponent = 0;
  text.Put(static_cast<char>('0' + DigitAtPlace(d, 0)));
  PutFraction(text, d, 0, mantissa_decimals);
  text.Put('E');
  text.Put(exponent < 0 ? '-' : '+');
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, exponent < 0 ? -exponent : exponent);
  (void)ec;
  if (end - digits < 2) text.Put('0');
  for (char* p = digits; p != end; ++p) text.Put(*p);
}

}  // namespace

NumberText FormatFixed(Real value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  // More decimals than the text holds cannot show; the bound keeps the loops short.
  if (decimals > NumberText::kCapacity) decimals = NumberText::kCapacity;
  TextBuilder text;
  if (std::isnan(value)) {
    for (char c : std::string_view("NAN")) text.Put(c);
    return text.Padded(width);
  }
  bool negative = std::signbit(value) && value != 0;
  if (negative) text.Put('-');
  if (std::isinf(value)) {
    for (char c : std::string_view("INF")) text.Put(c);
    return text.Padded(width);
  }
  Decimal d = ToDecimal(std::fabs(value));
  if (IsZero(d)) d.Exponent = 0;
  if (d.Exponent >= kScientificFrom) {
    PutScientific(text, d, decimals);
    return text.Padded(width);
  }
  // The digits before the point number Exponent + 1: 1234.5 without decimals keeps 4, drops the 5
  // and gives "1235".
  RoundToDigits(d, d.Exponent + 1 + decimals);
  // Starts no lower than the units, so a value below 1 still gets its "0" before the point.
  for (int place = d.Exponent > 0 ? d.Exponent : 0; place >= 0; --place)
    text.Put(static_cast<char>('0' + DigitAtPlace(d, place)));
  PutFraction(text, d, 0, decimals);
  return text.Padded(width);
}

NumberText FormatInteger(long long value) {
  NumberText out{};
  auto [end, ec] = std::to_chars(out.Chars, out.Chars + NumberText::kCapacity, value);
  (void)ec;
  out.Length = static_cast<int>(end - out.Chars);
  return out;
}

}  // namespace viereck::platform
