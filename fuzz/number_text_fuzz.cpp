// FormatFixed on any finite 80-bit value, widths 0-40 and 0-20 decimals, against a
// reference of its own: the value's exact decimal expansion (every 80-bit value is an
// integer times a power of two, so it has a finite one), taken to 18 significant digits
// rounded to the nearest, ties to the even digit (the C library's rule in the default
// rounding mode, where the system gets its digits), then rounded at the last decimal,
// 5 or more rounding the magnitude up; "-" for every negative value; blanks on the left
// up to the width. From 10^36 on (after the 18-digit rounding) the form is scientific:
// there only the mantissa's digits and the exponent are checked.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/core/number_text.h"

namespace {

using viereck::Real;
using viereck::fuzz::Input;

constexpr int kSignificant = 18;
constexpr int kScientificFrom = 36;

struct Case {
  Real Value;
  int Width, Decimals;
  std::string Expected;
  std::string Got;
};
Case current;

void FailureDetails() {
  viereck::fuzz::PrintReal("value", current.Value);
  std::fprintf(stderr, "  width %d, decimals %d\n  expected \"%s\"\n  got      \"%s\"\n", current.Width,
               current.Decimals, current.Expected.c_str(), current.Got.c_str());
}

// A natural number in limbs of nine decimal digits, least significant first; large
// enough for 2^64 * 5^16445, the longest expansion an 80-bit value has.
class Decimal {
 public:
  explicit Decimal(uint64_t v) {
    do {
      limbs_[count_++] = static_cast<uint32_t>(v % kBase);
      v /= kBase;
    } while (v != 0);
  }
  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < count_; ++i) {
      uint64_t t = static_cast<uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs_[count_++] = static_cast<uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }
  void MultiplyByPower(uint32_t base, int exponent, uint32_t chunk_factor, int chunk) {
    for (; exponent >= chunk; exponent -= chunk) Multiply(chunk_factor);
    for (; exponent > 0; --exponent) Multiply(base);
  }
  std::string Digits() const {
    std::string s = std::to_string(limbs_[count_ - 1]);
    char part[16];
    for (int i = count_ - 2; i >= 0; --i) {
      std::snprintf(part, sizeof part, "%09u", limbs_[i]);
      s += part;
    }
    return s;
  }

 private:
  static constexpr uint32_t kBase = 1000000000;
  uint32_t limbs_[1400] = {};
  int count_ = 0;
};

// |v| = 0.D1 D2 D3 ... times 10^(Exponent + 1): Digits has no leading zero, and the
// first digit stands at the place 10^Exponent.
struct Expansion {
  std::string Digits;
  int Exponent;
};

Expansion ExactDecimal(Real v) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &v, sizeof bytes);
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  const int biased = sign_exponent & 0x7fff;
  int binary_exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  if (significand == 0) return {"0", 0};
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++binary_exponent;
  }
  Decimal n(significand);
  int places = 0;  // |v| = n * 10^places
  if (binary_exponent >= 0) {
    n.MultiplyByPower(2, binary_exponent, uint32_t{1} << 29, 29);
  } else {
    n.MultiplyByPower(5, -binary_exponent, 1220703125, 13);  // 5^13
    places = binary_exponent;
  }
  Expansion e{n.Digits(), 0};
  e.Exponent = static_cast<int>(e.Digits.size()) - 1 + places;
  return e;
}

// Adds one at the last digit of a digit string; true when it grew by a digit.
bool Increment(std::string& digits) {
  for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// The 18 significant digits, rounded to the nearest, ties to even.
Expansion Significant(Expansion e) {
  if (e.Digits == "0") return {std::string(kSignificant, '0'), 0};
  if (e.Digits.size() <= static_cast<size_t>(kSignificant)) {
    e.Digits.resize(kSignificant, '0');
    return e;
  }
  const char first_dropped = e.Digits[kSignificant];
  const bool rest_zero = e.Digits.find_first_not_of('0', kSignificant + 1) == std::string::npos;
  const bool last_odd = (e.Digits[kSignificant - 1] - '0') % 2 == 1;
  const bool up = first_dropped > '5' || (first_dropped == '5' && (!rest_zero || last_odd));
  e.Digits.resize(kSignificant);
  if (up && Increment(e.Digits)) {
    e.Digits.resize(kSignificant);
    ++e.Exponent;
  }
  return e;
}

std::string Padded(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string ExpectedFixed(const Expansion& s, bool negative, int width, int decimals) {
  // r: the magnitude times 10^decimals, rounded at the units, as digits.
  std::string r;
  const int first_dropped = s.Exponent + decimals + 1;  // index of the digit at 10^-(decimals+1)
  if (first_dropped >= 0) {
    const int kept = first_dropped < kSignificant ? first_dropped : kSignificant;
    r = s.Digits.substr(0, kept) + std::string(first_dropped - kept, '0');
    if (first_dropped < kSignificant && s.Digits[first_dropped] >= '5') Increment(r);
  }
  const size_t first = r.find_first_not_of('0');
  r = first == std::string::npos ? "" : r.substr(first);
  if (r.size() < static_cast<size_t>(decimals) + 1) r.insert(0, decimals + 1 - r.size(), '0');
  std::string text = negative ? "-" : "";
  text += r.substr(0, r.size() - decimals);
  if (decimals > 0) text += "." + r.substr(r.size() - decimals);
  return Padded(text, width);
}

// The scientific form: blanks, an optional "-", one digit, ".", k digits, "E", a sign and
// at least two exponent digits. Its 1 + k digits must be the 18 digits rounded there
// (5 or more up) and the exponent theirs.
void CheckScientific(const Expansion& s, bool negative, int width, std::string_view got) {
  size_t i = 0;
  while (i < got.size() && got[i] == ' ') ++i;
  FUZZ_CHECK(i == 0 || static_cast<int>(got.size()) == width, "blanks beyond the width");
  FUZZ_CHECK(static_cast<int>(got.size()) >= width, "shorter than the width");
  if (negative) {
    FUZZ_CHECK(i < got.size() && got[i] == '-', "no sign");
    ++i;
  }
  std::string mantissa;
  FUZZ_CHECK(i < got.size() && got[i] >= '1' && got[i] <= '9', "no leading mantissa digit");
  mantissa += got[i++];
  FUZZ_CHECK(i < got.size() && got[i] == '.', "no point in the mantissa");
  for (++i; i < got.size() && got[i] >= '0' && got[i] <= '9'; ++i) mantissa += got[i];
  FUZZ_CHECK(mantissa.size() >= 2 && mantissa.size() <= static_cast<size_t>(kSignificant), "mantissa of %zu digits",
             mantissa.size());
  FUZZ_CHECK(i + 2 < got.size() && got[i] == 'E' && (got[i + 1] == '+' || got[i + 1] == '-'), "no exponent");
  const bool exponent_negative = got[i + 1] == '-';
  i += 2;
  const size_t exponent_start = i;
  int exponent = 0;
  for (; i < got.size() && got[i] >= '0' && got[i] <= '9'; ++i) exponent = exponent * 10 + (got[i] - '0');
  FUZZ_CHECK(i == got.size() && i - exponent_start >= 2, "exponent digits");
  if (exponent_negative) exponent = -exponent;

  std::string want = s.Digits.substr(0, mantissa.size());
  int want_exponent = s.Exponent;
  if (mantissa.size() < static_cast<size_t>(kSignificant) && s.Digits[mantissa.size()] >= '5' && Increment(want)) {
    want.resize(mantissa.size());
    ++want_exponent;
  }
  FUZZ_CHECK(mantissa == want && exponent == want_exponent, "mantissa %s E%d, want %s E%d", mantissa.c_str(), exponent,
             want.c_str(), want_exponent);
}

// The value; the tag picks how it is made: any finite pattern; a magnitude between
// about 1e-24 and 1e39 with any digits; a short decimal (integer over a power of ten)
// moved a few units in the last place, which lands next to the rounding boundaries; a
// 19- or 20-digit integer ending in 5, halved a few times, where the 18-digit rounding
// meets exact ties.
bool ReadValue(Input& in, Real& v) {
  switch (in.Byte() % 4) {
    case 0: v = in.Raw80(); return std::isfinite(v);
    case 1: {
      int ignored;
      v = std::frexp(in.Raw80(), &ignored);
      v = std::ldexp(v, static_cast<int>(in.Byte()) % 211 - 80);
      return std::isfinite(v);
    }
    case 2: {
      v = static_cast<Real>(static_cast<int64_t>(in.Unsigned(8)));
      for (int k = in.Byte() % 40; k > 0; --k) v /= 10;
      const int steps = in.Signed8() % 8;
      const Real toward = steps < 0 ? -INFINITY : INFINITY;
      for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) v = std::nextafter(v, toward);
      return true;
    }
    default: {
      const uint64_t n = in.Unsigned(8) % 1844674407370955161u;  // 10n + 5 stays below 2^64
      v = std::ldexp(static_cast<Real>(n * 10 + 5), -(in.Byte() % 8));
      if (in.Byte() & 1) v = -v;
      return true;
    }
  }
}

}  // namespace

// Layout: width byte, decimals byte, then the value (a tag byte and its bytes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Case& c = current;
  c.Width = in.Byte() % 41;
  c.Decimals = in.Byte() % 21;
  if (!ReadValue(in, c.Value)) return -1;

  const viereck::platform::NumberText text = viereck::platform::FormatFixed(c.Value, c.Width, c.Decimals);
  FUZZ_CHECK(text.Length >= 0 && text.Length <= viereck::platform::NumberText::kCapacity, "length %d", text.Length);
  c.Got.assign(text.Chars, text.Length);

  const bool negative = c.Value < 0;
  // Below 10^-30 every digit lies past the 20th decimal and rounds away: the expansion
  // (thousands of digits down there) is not needed to know the text.
  if (std::fabs(c.Value) < 1e-30L) {
    c.Expected = Padded((negative ? "-0" : "0") + (c.Decimals > 0 ? "." + std::string(c.Decimals, '0') : ""), c.Width);
    FUZZ_CHECK(c.Got == c.Expected, "the formatted text differs");
    return 0;
  }
  const Expansion s = Significant(ExactDecimal(c.Value));
  if (s.Exponent >= kScientificFrom) {
    c.Expected = "(scientific)";
    CheckScientific(s, negative, c.Width, c.Got);
    return 0;
  }
  c.Expected = ExpectedFixed(s, negative, c.Width, c.Decimals);
  FUZZ_CHECK(c.Got == c.Expected, "the formatted text differs");
  return 0;
}
