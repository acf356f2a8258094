// The x87 80-bit extended real computed in software, for machines whose long double is another
// format: every result has the bits an x87 unit in its extended-precision mode gives.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Parser {

class Float80 {
 public:
  constexpr Float80() = default;
  // Integers up to 64 bits fit the mantissa: exact.
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  Float80(T V) {
    if constexpr (std::is_signed_v<T>) {
      const bool Negative = V < 0;
      *this = FromUnsigned(Negative ? uint64_t(0) - uint64_t(V) : uint64_t(V), Negative);
    } else {
      *this = FromUnsigned(uint64_t(V), false);
    }
  }
  Float80(double V);  // exact
  // Exact where long double is the x87 format itself, rounded to nearest where it is wider.
  Float80(long double V);
  explicit operator double() const;  // rounded to nearest
  explicit operator long double() const;

  static constexpr Float80 FromBits(uint16_t SignExponent, uint64_t Mantissa) {
    Float80 X;
    X.m_mantissa = Mantissa;
    X.m_signExponent = SignExponent;
    return X;
  }
  constexpr uint64_t Mantissa() const { return m_mantissa; }
  constexpr uint16_t SignExponent() const { return m_signExponent; }

  friend Float80 operator+(Float80 A, Float80 B);
  friend Float80 operator-(Float80 A, Float80 B);
  friend Float80 operator*(Float80 A, Float80 B);
  friend Float80 operator/(Float80 A, Float80 B);
  constexpr Float80 operator-() const { return FromBits(m_signExponent ^ 0x8000, m_mantissa); }
  Float80& operator+=(Float80 B) { return *this = *this + B; }
  Float80& operator-=(Float80 B) { return *this = *this - B; }
  Float80& operator*=(Float80 B) { return *this = *this * B; }
  Float80& operator/=(Float80 B) { return *this = *this / B; }

  // -1, 0, 1, or 2 when unordered (a NaN or an encoding the x87 refuses).
  static int Compare(Float80 A, Float80 B);
  friend bool operator==(Float80 A, Float80 B) { return Compare(A, B) == 0; }
  friend bool operator!=(Float80 A, Float80 B) { return Compare(A, B) != 0; }
  friend bool operator<(Float80 A, Float80 B) { return Compare(A, B) == -1; }
  friend bool operator>(Float80 A, Float80 B) { return Compare(A, B) == 1; }
  friend bool operator<=(Float80 A, Float80 B) {
    const int C = Compare(A, B);
    return C == -1 || C == 0;
  }
  friend bool operator>=(Float80 A, Float80 B) {
    const int C = Compare(A, B);
    return C == 1 || C == 0;
  }

  // An encoding with a meaning: not an unnormal, pseudo-infinity or pseudo-NaN.
  bool IsSupported() const;
  bool IsNan() const;  // NaNs and the encodings the x87 refuses alike: no value
  bool IsInf() const { return (m_signExponent & 0x7FFF) == 0x7FFF && m_mantissa == (uint64_t{1} << 63); }
  bool SignBit() const { return (m_signExponent & 0x8000) != 0; }

  // Sig * 2^(Exp - 16383 - 63), Sig with its top bit set, plus Rest / 2^64 of a unit in its last
  // place and a little more when Sticky, rounded as a result is.
  static Float80 Round(bool Negative, int Exp, uint64_t Sig, uint64_t Rest, bool Sticky);
  // X * 2^N, rounded as a result is.
  static Float80 Ldexp(Float80 X, int N);
  static Float80 Floor(Float80 X);

 private:
  static Float80 FromUnsigned(uint64_t V, bool Negative);

  // Little-endian, this is the x87 layout in memory: the mantissa, then sign and exponent.
  uint64_t m_mantissa = 0;
  uint16_t m_signExponent = 0;
};

}  // namespace Parser

namespace std {
template <>
class numeric_limits<Parser::Float80> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr float_round_style round_style = round_to_nearest;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr Parser::Float80 min() { return Parser::Float80::FromBits(0x0001, uint64_t{1} << 63); }
  static constexpr Parser::Float80 max() { return Parser::Float80::FromBits(0x7FFE, ~uint64_t{0}); }
  static constexpr Parser::Float80 lowest() { return Parser::Float80::FromBits(0xFFFE, ~uint64_t{0}); }
  static constexpr Parser::Float80 epsilon() {
    return Parser::Float80::FromBits(16383 - 63, uint64_t{1} << 63);
  }
  static constexpr Parser::Float80 denorm_min() { return Parser::Float80::FromBits(0, 1); }
  static constexpr Parser::Float80 infinity() { return Parser::Float80::FromBits(0x7FFF, uint64_t{1} << 63); }
  static constexpr Parser::Float80 quiet_NaN() {
    return Parser::Float80::FromBits(0x7FFF, uint64_t{3} << 62);
  }
  static constexpr Parser::Float80 signaling_NaN() {
    return Parser::Float80::FromBits(0x7FFF, (uint64_t{1} << 63) | (uint64_t{1} << 61));
  }
};
}  // namespace std
