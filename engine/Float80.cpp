// x87 extended arithmetic in software: exact intermediate results, one rounding to nearest
// even, gradual underflow, overflow to infinity, and the x87's own choice of NaN results.
#include "engine/Float80.h"

#include "engine/WideInt.h"

#include <cmath>
#include <cstring>

namespace Parser {

namespace {

using detail::LeadingZeros;

// The exponent field e scales the integer bit to 2^(e - Bias); MaxExponent is the all-ones field
// of infinities and NaNs.
constexpr int Bias = 16383;
constexpr int MaxExponent = 0x7FFF;
// The x87 keeps the integer bit explicitly at the top of the 64-bit mantissa; bit 62 below it
// tells a quiet NaN from a signalling one.
constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr uint64_t QuietBit = uint64_t{1} << 62;
// True when long double is the x87 format itself, so values can be moved by their bytes instead of
// computed.
constexpr bool HostIsX87 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

// Unsupported holds the encodings the x87 refuses as operands: pseudo-infinities, pseudo-NaNs and
// unnormals; every operation treats them as invalid.
enum class TClass { Zero, Finite, Inf, Nan, Unsupported };

// A finite non-zero value as Sig * 2^(Exp - Bias - 63), Sig with its top bit set; Exp may be
// below 1 for denormals.
struct TUnpacked {
  TClass Class = TClass::Zero;
  bool Sign = false;
  int Exp = 0;
  uint64_t Sig = 0;
};

// Normalizes every finite value so Sig has its top bit set. For the smallest denormal, m = 1: z =
// 63, Sig = 2^63, Exp = -62, and 2^63 * 2^(-62 - 16383 - 63) = 2^-16445, the same as 1 * 2^(1 -
// 16383 - 63).
TUnpacked Unpack(Float80 x) {
  TUnpacked u;
  u.Sign = x.SignBit();
  const int e = x.SignExponent() & 0x7FFF;
  const uint64_t m = x.Mantissa();
  if (e == MaxExponent) {
    if (!(m & IntegerBit))
      u.Class = TClass::Unsupported;  // pseudo-infinity, pseudo-NaN
    else
      u.Class = (m << 1) ? TClass::Nan : TClass::Inf;
    return u;
  }
  if (e == 0) {
    if (m == 0) return u;
    // Denormals and pseudo-denormals alike scale by 2^(1 - Bias - 63).
    const int z = LeadingZeros(m);
    u.Class = TClass::Finite;
    u.Sig = m << z;
    u.Exp = 1 - z;
    return u;
  }
  if (!(m & IntegerBit)) {
    u.Class = TClass::Unsupported;  // an unnormal
    return u;
  }
  u.Class = TClass::Finite;
  u.Sig = m;
  u.Exp = e;
  return u;
}

Float80 Signed(bool sign, uint16_t exponent, uint64_t mantissa) {
  return Float80::FromBits(static_cast<uint16_t>((sign ? 0x8000 : 0) | exponent), mantissa);
}
Float80 Zero(bool sign) { return Signed(sign, 0, 0); }
Float80 Infinity(bool sign) { return Signed(sign, MaxExponent, IntegerBit); }
// What an invalid operation gives: the negative quiet NaN with the smallest payload.
Float80 DefaultNan() { return Signed(true, MaxExponent, IntegerBit | QuietBit); }

// Rounds Sig * 2^(Exp - Bias - 63) plus Rest / 2^64 of its last unit (and a little more when
// Sticky) to the format.
Float80 RoundPack(bool sign, int exp, uint64_t sig, uint64_t rest, bool sticky) {
  // Round to nearest carries every overflow to infinity, so the check comes before any shifting.
  if (exp >= MaxExponent) return Infinity(sign);
  // Below the normal range the significand and Rest shift right by 1 - Exp together so the field
  // can be 0; the bits that fall off only count as Sticky. With Exp = -1 the shift is 2.
  if (exp <= 0) {
    const int shift = 1 - exp;
    if (shift >= 128) {
      sticky = sticky || sig || rest;
      sig = rest = 0;
    } else if (shift >= 64) {
      // The test on Shift keeps a shift of 64, undefined for uint64_t, from being made.
      sticky = sticky || rest || (shift > 64 && (sig << (128 - shift)));
      rest = sig >> (shift - 64);
      sig = 0;
    } else {
      sticky = sticky || (rest << (64 - shift));
      rest = (rest >> shift) | (sig << (64 - shift));
      sig >>= shift;
    }
    exp = 0;
  }
  const uint64_t half = IntegerBit;
  // Half is exactly half a unit of the last place: above it rounds up, and at it Sticky or an odd
  // Sig decides, which is round half to even.
  if (rest > half || (rest == half && (sticky || (sig & 1)))) {
    // A wrap to zero means the significand reached 2^64; it becomes 2^63 with one more exponent,
    // which may in turn overflow.
    if (++sig == 0) {
      sig = IntegerBit;
      if (++exp >= MaxExponent) return Infinity(sign);
    }
  }
  // Field 0 and field 1 scale alike, so writing 1 changes only the encoding, not the value.
  if (exp == 0 && (sig & IntegerBit)) exp = 1;  // a denormal rounded up to the smallest normal
  return Signed(sign, static_cast<uint16_t>(exp), sig);
}

// The NaN an operation with a NaN or refused operand gives, as the x87 chooses it.
Float80 NanResult(Float80 a, const TUnpacked& ua, Float80 b, const TUnpacked& ub) {
  if (ua.Class == TClass::Unsupported || ub.Class == TClass::Unsupported) return DefaultNan();
  const bool nanA = ua.Class == TClass::Nan, nanB = ub.Class == TClass::Nan;
  const bool quietA = nanA && (a.Mantissa() & QuietBit), quietB = nanB && (b.Mantissa() & QuietBit);
  Float80 r;
  if (nanA && nanB) {
    if (quietA != quietB) {
      r = quietA ? a : b;
    } else if (a.Mantissa() != b.Mantissa()) {
      r = a.Mantissa() > b.Mantissa() ? a : b;
    } else {
      r = a.SignBit() ? b : a;  // equal payloads: the positive one
    }
  } else {
    r = nanA ? a : b;
  }
  // Whichever NaN is chosen, it is returned quiet.
  return Float80::FromBits(r.SignExponent(), r.Mantissa() | QuietBit);
}

// Refused encodings count as NaNs here so they reach NanResult, which turns them into the default
// NaN.
bool AnyNan(const TUnpacked& a, const TUnpacked& b) {
  return a.Class == TClass::Nan || a.Class == TClass::Unsupported || b.Class == TClass::Nan ||
         b.Class == TClass::Unsupported;
}

// Sum of two finite non-zero values.
Float80 AddFinite(TUnpacked a, TUnpacked b) {
  // With A the larger magnitude the difference below is never negative, and the result always
  // takes A's sign.
  if (a.Exp < b.Exp || (a.Exp == b.Exp && a.Sig < b.Sig)) std::swap(a, b);
  const int d = a.Exp - b.Exp;
  uint64_t bHi = 0, bLo = 0;
  bool sticky = false;
  // B is aligned to A's exponent as a 128-bit Hi:Lo; bits below those 128 only set Sticky, and a
  // distance of 128 or more leaves all of B, which is non-zero, to Sticky.
  if (d == 0) {
    bHi = b.Sig;
  } else if (d < 64) {
    bHi = b.Sig >> d;
    bLo = b.Sig << (64 - d);
  } else if (d < 128) {
    bLo = b.Sig >> (d - 64);
    sticky = d > 64 && (b.Sig << (128 - d));
  } else {
    sticky = true;
  }
  uint64_t hi, lo;
  int exp = a.Exp;
  if (a.Sign == b.Sign) {
    lo = bLo;
    hi = a.Sig + bHi;
    if (hi < a.Sig) {  // carried out: one more integer bit
      sticky = sticky || (lo & 1);
      lo = (lo >> 1) | (hi << 63);
      hi = (hi >> 1) | IntegerBit;
      ++exp;
    }
    return RoundPack(a.Sign, exp, hi, lo, sticky);
  }
  // A 128-bit subtraction of BHi:BLo from A.Sig:0, borrowing from Hi when BLo is non-zero.
  lo = 0 - bLo;
  hi = a.Sig - bHi - (bLo != 0);
  // Bits of B below the 128 kept make the difference a little smaller than Hi:Lo.
  if (sticky) {
    if (lo == 0) --hi;
    // One unit taken off Lo puts Hi:Lo just below the exact difference, and Sticky then stands for
    // the positive remainder under that unit.
    --lo;
  }
  // An exact cancellation gives +0, as round to nearest does.
  if (hi == 0 && lo == 0) return Zero(false);
  // Normalizes the difference so Hi's top bit is set; the difference is non-zero here, so Z stays
  // below 128.
  int z = hi ? LeadingZeros(hi) : 64 + LeadingZeros(lo);
  if (z >= 64) {
    hi = lo << (z - 64);
    lo = 0;
  } else if (z > 0) {
    hi = (hi << z) | (lo >> (64 - z));
    lo <<= z;
  }
  // Exp - Z may fall below 1, and RoundPack then produces a denormal.
  return RoundPack(a.Sign, exp - z, hi, lo, sticky);
}

Float80 AddSigned(Float80 a, TUnpacked ua, Float80 b, TUnpacked ub) {
  if (AnyNan(ua, ub)) return NanResult(a, ua, b, ub);
  if (ua.Class == TClass::Inf || ub.Class == TClass::Inf) {
    // Infinities of opposite signs are the one invalid sum; any other sum with an infinity is that
    // infinity.
    if (ua.Class == TClass::Inf && ub.Class == TClass::Inf && ua.Sign != ub.Sign) return DefaultNan();
    return Infinity(ua.Class == TClass::Inf ? ua.Sign : ub.Sign);
  }
  // Two zeros sum to -0 only when both are negative.
  if (ua.Class == TClass::Zero && ub.Class == TClass::Zero) return Zero(ua.Sign && ub.Sign);
  // RoundPack puts a normalized denormal back into its encoding, and a pseudo-denormal comes back
  // in its normal form.
  if (ua.Class == TClass::Zero) return RoundPack(ub.Sign, ub.Exp, ub.Sig, 0, false);
  if (ub.Class == TClass::Zero) return RoundPack(ua.Sign, ua.Exp, ua.Sig, 0, false);
  return AddFinite(ua, ub);
}

}  // namespace

// Zero comes out positive whatever Negative says. For V = 1: Z = 63, exponent Bias, mantissa 2^63,
// which is 1.0.
Float80 Float80::FromUnsigned(uint64_t v, bool negative) {
  if (v == 0) return Zero(false);
  const int z = LeadingZeros(v);
  return Signed(negative, static_cast<uint16_t>(Bias + 63 - z), v << z);
}

Float80::Float80(double v) {
  static_assert(std::numeric_limits<double>::is_iec559, "IEEE double expected");
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool sign = bits >> 63;
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t f = bits & ((uint64_t{1} << 52) - 1);
  if (e == 0x7FF) {
    // Loading a signalling NaN quiets it.
    *this = f ? Signed(sign, MaxExponent, IntegerBit | QuietBit | (f << 11)) : Infinity(sign);
  } else if (e == 0) {
    *this = f ? RoundPack(sign, Bias - 1022 - 52 + 63 - LeadingZeros(f), f << LeadingZeros(f), 0, false)
              : Zero(sign);
  } else {
    *this = Signed(sign, static_cast<uint16_t>(e - 1023 + Bias), IntegerBit | (f << 11));
  }
}

Float80::Float80(long double v) {
  if constexpr (HostIsX87) {
    // The x87 layout: eight bytes of mantissa, then two of sign and exponent.
    std::memcpy(&m_mantissa, &v, 8);
    std::memcpy(&m_signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  } else {
    const bool sign = std::signbit(v);
    if (std::isnan(v)) {
      *this = Signed(sign, MaxExponent, IntegerBit | QuietBit);
    } else if (std::isinf(v)) {
      *this = Infinity(sign);
    } else if (v == 0) {
      *this = Zero(sign);
    } else {
      // The 64 leading bits of a wider mantissa, the next 64, and whether any remain.
      int e = 0;
      // Frexp gives a fraction in [0.5, 1), so scaled by 2^64 its integer part Hi has the top bit
      // set, and Hi * 2^(e - 64) matches the exponent e + Bias - 1 passed on.
      const long double f = std::ldexp(std::frexp(std::fabs(v), &e), 64);
      const uint64_t hi = static_cast<uint64_t>(f);
      const long double r = std::ldexp(f - static_cast<long double>(hi), 64);
      const uint64_t lo = static_cast<uint64_t>(r);
      *this = RoundPack(sign, e + Bias - 1, hi, lo, r != static_cast<long double>(lo));
    }
  }
}

Float80::operator long double() const {
  if constexpr (HostIsX87) {
    long double v = 0;
    std::memcpy(&v, &m_mantissa, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &m_signExponent, 2);
    return v;
  } else {
    const TUnpacked u = Unpack(*this);
    long double v = 0;
    switch (u.Class) {
      case TClass::Zero: v = 0; break;
      case TClass::Inf: v = std::numeric_limits<long double>::infinity(); break;
      case TClass::Nan:
      case TClass::Unsupported: v = std::numeric_limits<long double>::quiet_NaN(); break;
      // Ldexp on the host's long double may round where that type has fewer bits.
      case TClass::Finite: v = std::ldexp(static_cast<long double>(u.Sig), u.Exp - Bias - 63); break;
    }
    return u.Sign ? -v : v;
  }
}

Float80::operator double() const {
  const TUnpacked u = Unpack(*this);
  double v = 0;
  switch (u.Class) {
    case TClass::Zero: break;
    case TClass::Inf: v = std::numeric_limits<double>::infinity(); break;
    case TClass::Nan: v = std::numeric_limits<double>::quiet_NaN(); break;
    // A refused encoding gives the negative NaN, as DefaultNan has that sign.
    case TClass::Unsupported: return -std::numeric_limits<double>::quiet_NaN();
    case TClass::Finite: {
      const int unbiased = u.Exp - Bias;
      if (unbiased > 1023) {
        v = std::numeric_limits<double>::infinity();
        break;
      }
      // 53 bits, fewer where the double is denormal.
      const int precision = unbiased < -1022 ? 53 - (-1022 - unbiased) : 53;
      if (precision < 0) break;
      const int shift = 64 - precision;
      uint64_t q = shift >= 64 ? 0 : u.Sig >> shift;
      const uint64_t rem = shift >= 64 ? u.Sig : u.Sig & ((uint64_t{1} << shift) - 1);
      const uint64_t half = uint64_t{1} << (shift - 1);
      // Half to even on the bits dropped; a carry to 2^Precision is still exact in ldexp.
      if (rem > half || (rem == half && (q & 1))) ++q;
      v = std::ldexp(static_cast<double>(q), unbiased - 63 + shift);
      break;
    }
  }
  return u.Sign ? -v : v;
}

Float80 operator+(Float80 a, Float80 b) { return AddSigned(a, Unpack(a), b, Unpack(b)); }

Float80 operator-(Float80 a, Float80 b) {
  const TUnpacked ua = Unpack(a);
  TUnpacked ub = Unpack(b);
  if (AnyNan(ua, ub)) return NanResult(a, ua, b, ub);  // the NaN as it was, not negated
  // Subtraction is addition of B with its sign flipped in the unpacked copy; the NaN case returned
  // above, so B's raw sign plays no further part.
  ub.Sign = !ub.Sign;
  return AddSigned(a, ua, -b, ub);
}

Float80 operator*(Float80 a, Float80 b) {
  const TUnpacked ua = Unpack(a), ub = Unpack(b);
  if (AnyNan(ua, ub)) return NanResult(a, ua, b, ub);
  const bool sign = ua.Sign != ub.Sign;
  if (ua.Class == TClass::Inf || ub.Class == TClass::Inf) {
    if (ua.Class == TClass::Zero || ub.Class == TClass::Zero) return DefaultNan();
    return Infinity(sign);
  }
  if (ua.Class == TClass::Zero || ub.Class == TClass::Zero) return Zero(sign);
  uint64_t hi, lo;
  // Two significands in [2^63, 2^64) give a 128-bit product in [2^126, 2^128); the exponent counts
  // Hi as the upper 64 bits.
  detail::MulWide(ua.Sig, ub.Sig, hi, lo);
  int exp = ua.Exp + ub.Exp - Bias + 1;
  // A product below 2^127 is shifted one place so Hi's top bit is set; Lo keeps every bit, so
  // nothing is sticky.
  if (!(hi & IntegerBit)) {
    hi = (hi << 1) | (lo >> 63);
    lo <<= 1;
    --exp;
  }
  return RoundPack(sign, exp, hi, lo, false);
}

Float80 operator/(Float80 a, Float80 b) {
  const TUnpacked ua = Unpack(a), ub = Unpack(b);
  if (AnyNan(ua, ub)) return NanResult(a, ua, b, ub);
  const bool sign = ua.Sign != ub.Sign;
  if (ua.Class == TClass::Inf) return ub.Class == TClass::Inf ? DefaultNan() : Infinity(sign);
  if (ub.Class == TClass::Inf) return Zero(sign);
  if (ub.Class == TClass::Zero) return ua.Class == TClass::Zero ? DefaultNan() : Infinity(sign);
  if (ua.Class == TClass::Zero) return Zero(sign);
  uint64_t r = 0, sig, rest;
  int exp = ua.Exp - ub.Exp + Bias;
  // A quotient in [1, 2): the integer bit is known, so (A - B) * 2^64 / B gives 64 fraction bits,
  // the top 63 going into Sig and the last into the top of Rest.
  if (ua.Sig >= ub.Sig) {
    // 1.Q: the integer bit, 64 fraction bits, and whether anything is left.
    const uint64_t q = detail::DivWide(ua.Sig - ub.Sig, 0, ub.Sig, r);
    sig = IntegerBit | (q >> 1);
    rest = q << 63;
  } else {
    // A quotient in (0.5, 1) already has its top bit set; a second division gives the next 64 bits
    // for Rest, and the exponent drops by one.
    sig = detail::DivWide(ua.Sig, 0, ub.Sig, r);
    rest = detail::DivWide(r, 0, ub.Sig, r);
    --exp;
  }
  return RoundPack(sign, exp, sig, rest, r != 0);
}

Float80 Float80::Round(bool negative, int exp, uint64_t sig, uint64_t rest, bool sticky) {
  // An all-zero significand is packed with exponent field 0, so it gives a signed zero, or rounds
  // up from Sticky, rather than an encoding with an exponent but no integer bit.
  if (sig == 0 && rest == 0) return RoundPack(negative, 0, 0, 0, sticky);
  return RoundPack(negative, exp, sig, rest, sticky);
}

int Float80::Compare(Float80 a, Float80 b) {
  const TUnpacked ua = Unpack(a), ub = Unpack(b);
  // 2 means unordered: any NaN or refused encoding compares with nothing.
  if (AnyNan(ua, ub)) return 2;
  if (ua.Class == TClass::Zero && ub.Class == TClass::Zero) return 0;
  // Magnitudes by class, exponent and mantissa; then the signs decide.
  auto key = [](const TUnpacked& u, int& exp, uint64_t& sig) {
    // -1000 lies below the lowest normalized denormal exponent, -62, and 2^20 above any finite
    // one, so the classes order by magnitude; zeros ignore their sign, so -0 equals +0.
    exp = u.Class == TClass::Zero ? -1000 : u.Class == TClass::Inf ? 1 << 20 : u.Exp;
    sig = u.Sig;
  };
  int ea, eb;
  uint64_t sa, sb;
  key(ua, ea, sa);
  key(ub, eb, sb);
  const bool negA = ua.Sign && ua.Class != TClass::Zero, negB = ub.Sign && ub.Class != TClass::Zero;
  if (negA != negB) return negA ? -1 : 1;
  int c = ea != eb ? (ea < eb ? -1 : 1) : sa != sb ? (sa < sb ? -1 : 1) : 0;
  // Between two negatives the larger magnitude is the smaller value.
  return negA ? -c : c;
}

bool Float80::IsSupported() const {
  const int e = m_signExponent & 0x7FFF;
  return e == 0 || (m_mantissa & IntegerBit);
}

bool Float80::IsNan() const {
  return !IsSupported() || ((m_signExponent & 0x7FFF) == MaxExponent && (m_mantissa << 1));
}

Float80 Float80::Ldexp(Float80 x, int n) {
  const TUnpacked u = Unpack(x);
  if (u.Class == TClass::Unsupported) return DefaultNan();
  if (u.Class == TClass::Nan) return FromBits(x.m_signExponent, x.m_mantissa | QuietBit);
  if (u.Class != TClass::Finite) return x;
  // The clamp keeps Exp + N inside int while still far enough out of range that RoundPack gives
  // infinity or zero.
  if (n > 100000) n = 100000;
  if (n < -100000) n = -100000;
  return RoundPack(u.Sign, u.Exp + n, u.Sig, 0, false);
}

Float80 Float80::Floor(Float80 x) {
  const TUnpacked u = Unpack(x);
  if (u.Class == TClass::Unsupported) return DefaultNan();
  if (u.Class == TClass::Nan) return FromBits(x.m_signExponent, x.m_mantissa | QuietBit);
  if (u.Class != TClass::Finite) return x;
  const int unbiased = u.Exp - Bias;
  if (unbiased >= 63) return RoundPack(u.Sign, u.Exp, u.Sig, 0, false);
  // Between -1 and 1: floor is -1 for a negative value and +0 for a positive one.
  if (unbiased < 0) return u.Sign ? Float80(-1) : Zero(false);
  const int fracBits = 63 - unbiased;
  const uint64_t mask = (uint64_t{1} << fracBits) - 1;
  if (!(u.Sig & mask)) return RoundPack(u.Sign, u.Exp, u.Sig, 0, false);
  uint64_t intPart = u.Sig & ~mask;
  int exp = u.Exp;
  if (u.Sign) {
    // A negative value with a fraction floors away from zero, one unit at the integer place more.
    // For -1.5 the integer part 2^63 plus 2^63 wraps to 0, giving IntegerBit with one more
    // exponent: -2.
    intPart += uint64_t{1} << fracBits;
    if (intPart == 0) {
      intPart = IntegerBit;
      ++exp;
    }
  }
  return Signed(u.Sign, static_cast<uint16_t>(exp), intPart);
}

}  // namespace Parser
