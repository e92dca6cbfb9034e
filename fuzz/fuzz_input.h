// What the fuzz targets share: reading values out of the fuzzer's bytes, and a check
// that stops the run (a crash for libFuzzer) with a message.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/real.h"

namespace viereck::fuzz {

// Bytes taken from the front; past the end every read gives zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int8_t Signed8() { return static_cast<int8_t>(Byte()); }
  int16_t Signed16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
  int32_t Signed32() { return static_cast<int32_t>(Unsigned(4)); }
  uint64_t Unsigned(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }

  // An 80-bit real from 10 bytes (significand, then sign and exponent), made canonical:
  // the explicit integer bit is set exactly when the exponent is not zero, so every
  // pattern is a value the x87 unit computes with. Infinities and NaNs come back as
  // such; the caller decides.
  Real Raw80() {
    uint64_t significand = Unsigned(8);
    uint16_t sign_exponent = static_cast<uint16_t>(Unsigned(2));
    if ((sign_exponent & 0x7fff) != 0)
      significand |= uint64_t{1} << 63;
    else
      significand &= ~(uint64_t{1} << 63);
    unsigned char bytes[sizeof(Real)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &sign_exponent, 2);
    Real v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The exact bits of a real, for messages: hexadecimal significand and binary exponent.
inline void PrintReal(const char* name, Real v) { std::fprintf(stderr, "  %s = %La (%.21Lg)\n", name, v, v); }

}  // namespace viereck::fuzz

#define FUZZ_CHECK(condition, ...)                              \
  do {                                                          \
    if (!(condition)) {                                         \
      std::fprintf(stderr, "check failed: %s\n  ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                        \
      std::fprintf(stderr, "\n");                               \
      FailureDetails();                                         \
      std::abort();                                             \
    }                                                           \
  } while (0)
