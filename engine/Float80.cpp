// x87 extended arithmetic in software: exact intermediate results, one rounding to nearest
// even, gradual underflow, overflow to infinity, and the x87's own choice of NaN results.
#include "engine/Float80.h"

#include "engine/WideInt.h"

#include <cmath>
#include <cstring>

namespace Parser {

namespace {

using detail::LeadingZeros;

constexpr int Bias = 16383;
constexpr int MaxExponent = 0x7FFF;
constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr uint64_t QuietBit = uint64_t{1} << 62;
constexpr bool HostIsX87 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

enum class TClass { Zero, Finite, Inf, Nan, Unsupported };

// A finite non-zero value as Sig * 2^(Exp - Bias - 63), Sig with its top bit set; Exp may be
// below 1 for denormals.
struct TUnpacked {
  TClass Class = TClass::Zero;
  bool Sign = false;
  int Exp = 0;
  uint64_t Sig = 0;
};

TUnpacked Unpack(Float80 X) {
  TUnpacked U;
  U.Sign = X.SignBit();
  const int E = X.SignExponent() & 0x7FFF;
  const uint64_t M = X.Mantissa();
  if (E == MaxExponent) {
    if (!(M & IntegerBit)) U.Class = TClass::Unsupported;  // pseudo-infinity, pseudo-NaN
    else U.Class = (M << 1) ? TClass::Nan : TClass::Inf;
    return U;
  }
  if (E == 0) {
    if (M == 0) return U;
    // Denormals and pseudo-denormals alike scale by 2^(1 - Bias - 63).
    const int Z = LeadingZeros(M);
    U.Class = TClass::Finite;
    U.Sig = M << Z;
    U.Exp = 1 - Z;
    return U;
  }
  if (!(M & IntegerBit)) {
    U.Class = TClass::Unsupported;  // an unnormal
    return U;
  }
  U.Class = TClass::Finite;
  U.Sig = M;
  U.Exp = E;
  return U;
}

Float80 Signed(bool Sign, uint16_t Exponent, uint64_t Mantissa) {
  return Float80::FromBits(static_cast<uint16_t>((Sign ? 0x8000 : 0) | Exponent), Mantissa);
}
Float80 Zero(bool Sign) { return Signed(Sign, 0, 0); }
Float80 Infinity(bool Sign) { return Signed(Sign, MaxExponent, IntegerBit); }
// What an invalid operation gives: the negative quiet NaN with the smallest payload.
Float80 DefaultNan() { return Signed(true, MaxExponent, IntegerBit | QuietBit); }

// Rounds Sig * 2^(Exp - Bias - 63) plus Rest / 2^64 of its last unit (and a little more when
// Sticky) to the format.
Float80 RoundPack(bool Sign, int Exp, uint64_t Sig, uint64_t Rest, bool Sticky) {
  if (Exp >= MaxExponent) return Infinity(Sign);
  if (Exp <= 0) {
    const int Shift = 1 - Exp;
    if (Shift >= 128) {
      Sticky = Sticky || Sig || Rest;
      Sig = Rest = 0;
    } else if (Shift >= 64) {
      Sticky = Sticky || Rest || (Shift > 64 && (Sig << (128 - Shift)));
      Rest = Sig >> (Shift - 64);
      Sig = 0;
    } else {
      Sticky = Sticky || (Rest << (64 - Shift));
      Rest = (Rest >> Shift) | (Sig << (64 - Shift));
      Sig >>= Shift;
    }
    Exp = 0;
  }
  const uint64_t Half = IntegerBit;
  if (Rest > Half || (Rest == Half && (Sticky || (Sig & 1)))) {
    if (++Sig == 0) {
      Sig = IntegerBit;
      if (++Exp >= MaxExponent) return Infinity(Sign);
    }
  }
  if (Exp == 0 && (Sig & IntegerBit)) Exp = 1;  // a denormal rounded up to the smallest normal
  return Signed(Sign, static_cast<uint16_t>(Exp), Sig);
}

// The NaN an operation with a NaN or refused operand gives, as the x87 chooses it.
Float80 NanResult(Float80 A, const TUnpacked& UA, Float80 B, const TUnpacked& UB) {
  if (UA.Class == TClass::Unsupported || UB.Class == TClass::Unsupported) return DefaultNan();
  const bool NanA = UA.Class == TClass::Nan, NanB = UB.Class == TClass::Nan;
  const bool QuietA = NanA && (A.Mantissa() & QuietBit), QuietB = NanB && (B.Mantissa() & QuietBit);
  Float80 R;
  if (NanA && NanB) {
    if (QuietA != QuietB) {
      R = QuietA ? A : B;
    } else if (A.Mantissa() != B.Mantissa()) {
      R = A.Mantissa() > B.Mantissa() ? A : B;
    } else {
      R = A.SignBit() ? B : A;  // equal payloads: the positive one
    }
  } else {
    R = NanA ? A : B;
  }
  return Float80::FromBits(R.SignExponent(), R.Mantissa() | QuietBit);
}

bool AnyNan(const TUnpacked& A, const TUnpacked& B) {
  return A.Class == TClass::Nan || A.Class == TClass::Unsupported || B.Class == TClass::Nan ||
         B.Class == TClass::Unsupported;
}

// Sum of two finite non-zero values.
Float80 AddFinite(TUnpacked A, TUnpacked B) {
  if (A.Exp < B.Exp || (A.Exp == B.Exp && A.Sig < B.Sig)) std::swap(A, B);
  const int D = A.Exp - B.Exp;
  uint64_t BHi = 0, BLo = 0;
  bool Sticky = false;
  if (D == 0) {
    BHi = B.Sig;
  } else if (D < 64) {
    BHi = B.Sig >> D;
    BLo = B.Sig << (64 - D);
  } else if (D < 128) {
    BLo = B.Sig >> (D - 64);
    Sticky = D > 64 && (B.Sig << (128 - D));
  } else {
    Sticky = true;
  }
  uint64_t Hi, Lo;
  int Exp = A.Exp;
  if (A.Sign == B.Sign) {
    Lo = BLo;
    Hi = A.Sig + BHi;
    if (Hi < A.Sig) {  // carried out: one more integer bit
      Sticky = Sticky || (Lo & 1);
      Lo = (Lo >> 1) | (Hi << 63);
      Hi = (Hi >> 1) | IntegerBit;
      ++Exp;
    }
    return RoundPack(A.Sign, Exp, Hi, Lo, Sticky);
  }
  Lo = 0 - BLo;
  Hi = A.Sig - BHi - (BLo != 0);
  // Bits of B below the 128 kept make the difference a little smaller than Hi:Lo.
  if (Sticky) {
    if (Lo == 0) --Hi;
    --Lo;
  }
  if (Hi == 0 && Lo == 0) return Zero(false);
  int Z = Hi ? LeadingZeros(Hi) : 64 + LeadingZeros(Lo);
  if (Z >= 64) {
    Hi = Lo << (Z - 64);
    Lo = 0;
  } else if (Z > 0) {
    Hi = (Hi << Z) | (Lo >> (64 - Z));
    Lo <<= Z;
  }
  return RoundPack(A.Sign, Exp - Z, Hi, Lo, Sticky);
}

Float80 AddSigned(Float80 A, TUnpacked UA, Float80 B, TUnpacked UB) {
  if (AnyNan(UA, UB)) return NanResult(A, UA, B, UB);
  if (UA.Class == TClass::Inf || UB.Class == TClass::Inf) {
    if (UA.Class == TClass::Inf && UB.Class == TClass::Inf && UA.Sign != UB.Sign) return DefaultNan();
    return Infinity(UA.Class == TClass::Inf ? UA.Sign : UB.Sign);
  }
  if (UA.Class == TClass::Zero && UB.Class == TClass::Zero) return Zero(UA.Sign && UB.Sign);
  if (UA.Class == TClass::Zero) return RoundPack(UB.Sign, UB.Exp, UB.Sig, 0, false);
  if (UB.Class == TClass::Zero) return RoundPack(UA.Sign, UA.Exp, UA.Sig, 0, false);
  return AddFinite(UA, UB);
}

}  // namespace

Float80 Float80::FromUnsigned(uint64_t V, bool Negative) {
  if (V == 0) return Zero(false);
  const int Z = LeadingZeros(V);
  return Signed(Negative, static_cast<uint16_t>(Bias + 63 - Z), V << Z);
}

Float80::Float80(double V) {
  static_assert(std::numeric_limits<double>::is_iec559, "IEEE double expected");
  uint64_t Bits;
  std::memcpy(&Bits, &V, sizeof Bits);
  const bool Sign = Bits >> 63;
  const int E = static_cast<int>((Bits >> 52) & 0x7FF);
  const uint64_t F = Bits & ((uint64_t{1} << 52) - 1);
  if (E == 0x7FF) {
    // Loading a signalling NaN quiets it.
    *this = F ? Signed(Sign, MaxExponent, IntegerBit | QuietBit | (F << 11)) : Infinity(Sign);
  } else if (E == 0) {
    *this = F ? RoundPack(Sign, Bias - 1022 - 52 + 63 - LeadingZeros(F), F << LeadingZeros(F), 0, false)
              : Zero(Sign);
  } else {
    *this = Signed(Sign, static_cast<uint16_t>(E - 1023 + Bias), IntegerBit | (F << 11));
  }
}

Float80::Float80(long double V) {
  if constexpr (HostIsX87) {
    std::memcpy(&m_mantissa, &V, 8);
    std::memcpy(&m_signExponent, reinterpret_cast<const unsigned char*>(&V) + 8, 2);
  } else {
    const bool Sign = std::signbit(V);
    if (std::isnan(V)) {
      *this = Signed(Sign, MaxExponent, IntegerBit | QuietBit);
    } else if (std::isinf(V)) {
      *this = Infinity(Sign);
    } else if (V == 0) {
      *this = Zero(Sign);
    } else {
      // The 64 leading bits of a wider mantissa, the next 64, and whether any remain.
      int E = 0;
      const long double F = std::ldexp(std::frexp(std::fabs(V), &E), 64);
      const uint64_t Hi = static_cast<uint64_t>(F);
      const long double R = std::ldexp(F - static_cast<long double>(Hi), 64);
      const uint64_t Lo = static_cast<uint64_t>(R);
      *this = RoundPack(Sign, E + Bias - 1, Hi, Lo, R != static_cast<long double>(Lo));
    }
  }
}

Float80::operator long double() const {
  if constexpr (HostIsX87) {
    long double V = 0;
    std::memcpy(&V, &m_mantissa, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&V) + 8, &m_signExponent, 2);
    return V;
  } else {
    const TUnpacked U = Unpack(*this);
    long double V = 0;
    switch (U.Class) {
      case TClass::Zero: V = 0; break;
      case TClass::Inf: V = std::numeric_limits<long double>::infinity(); break;
      case TClass::Nan:
      case TClass::Unsupported: V = std::numeric_limits<long double>::quiet_NaN(); break;
      case TClass::Finite: V = std::ldexp(static_cast<long double>(U.Sig), U.Exp - Bias - 63); break;
    }
    return U.Sign ? -V : V;
  }
}

Float80::operator double() const {
  const TUnpacked U = Unpack(*this);
  double V = 0;
  switch (U.Class) {
    case TClass::Zero: break;
    case TClass::Inf: V = std::numeric_limits<double>::infinity(); break;
    case TClass::Nan: V = std::numeric_limits<double>::quiet_NaN(); break;
    case TClass::Unsupported: return -std::numeric_limits<double>::quiet_NaN();
    case TClass::Finite: {
      const int Unbiased = U.Exp - Bias;
      if (Unbiased > 1023) {
        V = std::numeric_limits<double>::infinity();
        break;
      }
      // 53 bits, fewer where the double is denormal.
      const int Precision = Unbiased < -1022 ? 53 - (-1022 - Unbiased) : 53;
      if (Precision < 0) break;
      const int Shift = 64 - Precision;
      uint64_t Q = Shift >= 64 ? 0 : U.Sig >> Shift;
      const uint64_t Rem = Shift >= 64 ? U.Sig : U.Sig & ((uint64_t{1} << Shift) - 1);
      const uint64_t Half = uint64_t{1} << (Shift - 1);
      if (Rem > Half || (Rem == Half && (Q & 1))) ++Q;
      V = std::ldexp(static_cast<double>(Q), Unbiased - 63 + Shift);
      break;
    }
  }
  return U.Sign ? -V : V;
}

Float80 operator+(Float80 A, Float80 B) { return AddSigned(A, Unpack(A), B, Unpack(B)); }

Float80 operator-(Float80 A, Float80 B) {
  const TUnpacked UA = Unpack(A);
  TUnpacked UB = Unpack(B);
  if (AnyNan(UA, UB)) return NanResult(A, UA, B, UB);  // the NaN as it was, not negated
  UB.Sign = !UB.Sign;
  return AddSigned(A, UA, -B, UB);
}

Float80 operator*(Float80 A, Float80 B) {
  const TUnpacked UA = Unpack(A), UB = Unpack(B);
  if (AnyNan(UA, UB)) return NanResult(A, UA, B, UB);
  const bool Sign = UA.Sign != UB.Sign;
  if (UA.Class == TClass::Inf || UB.Class == TClass::Inf) {
    if (UA.Class == TClass::Zero || UB.Class == TClass::Zero) return DefaultNan();
    return Infinity(Sign);
  }
  if (UA.Class == TClass::Zero || UB.Class == TClass::Zero) return Zero(Sign);
  uint64_t Hi, Lo;
  detail::MulWide(UA.Sig, UB.Sig, Hi, Lo);
  int Exp = UA.Exp + UB.Exp - Bias + 1;
  if (!(Hi & IntegerBit)) {
    Hi = (Hi << 1) | (Lo >> 63);
    Lo <<= 1;
    --Exp;
  }
  return RoundPack(Sign, Exp, Hi, Lo, false);
}

Float80 operator/(Float80 A, Float80 B) {
  const TUnpacked UA = Unpack(A), UB = Unpack(B);
  if (AnyNan(UA, UB)) return NanResult(A, UA, B, UB);
  const bool Sign = UA.Sign != UB.Sign;
  if (UA.Class == TClass::Inf) return UB.Class == TClass::Inf ? DefaultNan() : Infinity(Sign);
  if (UB.Class == TClass::Inf) return Zero(Sign);
  if (UB.Class == TClass::Zero) return UA.Class == TClass::Zero ? DefaultNan() : Infinity(Sign);
  if (UA.Class == TClass::Zero) return Zero(Sign);
  uint64_t R = 0, Sig, Rest;
  int Exp = UA.Exp - UB.Exp + Bias;
  if (UA.Sig >= UB.Sig) {
    // 1.Q: the integer bit, 64 fraction bits, and whether anything is left.
    const uint64_t Q = detail::DivWide(UA.Sig - UB.Sig, 0, UB.Sig, R);
    Sig = IntegerBit | (Q >> 1);
    Rest = Q << 63;
  } else {
    Sig = detail::DivWide(UA.Sig, 0, UB.Sig, R);
    Rest = detail::DivWide(R, 0, UB.Sig, R);
    --Exp;
  }
  return RoundPack(Sign, Exp, Sig, Rest, R != 0);
}

Float80 Float80::Round(bool Negative, int Exp, uint64_t Sig, uint64_t Rest, bool Sticky) {
  if (Sig == 0 && Rest == 0) return RoundPack(Negative, 0, 0, 0, Sticky);
  return RoundPack(Negative, Exp, Sig, Rest, Sticky);
}

int Float80::Compare(Float80 A, Float80 B) {
  const TUnpacked UA = Unpack(A), UB = Unpack(B);
  if (AnyNan(UA, UB)) return 2;
  if (UA.Class == TClass::Zero && UB.Class == TClass::Zero) return 0;
  // Magnitudes by class, exponent and mantissa; then the signs decide.
  auto Key = [](const TUnpacked& U, int& Exp, uint64_t& Sig) {
    Exp = U.Class == TClass::Zero ? -1000 : U.Class == TClass::Inf ? 1 << 20 : U.Exp;
    Sig = U.Sig;
  };
  int EA, EB;
  uint64_t SA, SB;
  Key(UA, EA, SA);
  Key(UB, EB, SB);
  const bool NegA = UA.Sign && UA.Class != TClass::Zero, NegB = UB.Sign && UB.Class != TClass::Zero;
  if (NegA != NegB) return NegA ? -1 : 1;
  int C = EA != EB ? (EA < EB ? -1 : 1) : SA != SB ? (SA < SB ? -1 : 1) : 0;
  return NegA ? -C : C;
}

bool Float80::IsSupported() const {
  const int E = m_signExponent & 0x7FFF;
  return E == 0 || (m_mantissa & IntegerBit);
}

bool Float80::IsNan() const {
  return !IsSupported() || ((m_signExponent & 0x7FFF) == MaxExponent && (m_mantissa << 1));
}

Float80 Float80::Ldexp(Float80 X, int N) {
  const TUnpacked U = Unpack(X);
  if (U.Class == TClass::Unsupported) return DefaultNan();
  if (U.Class == TClass::Nan) return FromBits(X.m_signExponent, X.m_mantissa | QuietBit);
  if (U.Class != TClass::Finite) return X;
  if (N > 100000) N = 100000;
  if (N < -100000) N = -100000;
  return RoundPack(U.Sign, U.Exp + N, U.Sig, 0, false);
}

Float80 Float80::Floor(Float80 X) {
  const TUnpacked U = Unpack(X);
  if (U.Class == TClass::Unsupported) return DefaultNan();
  if (U.Class == TClass::Nan) return FromBits(X.m_signExponent, X.m_mantissa | QuietBit);
  if (U.Class != TClass::Finite) return X;
  const int Unbiased = U.Exp - Bias;
  if (Unbiased >= 63) return RoundPack(U.Sign, U.Exp, U.Sig, 0, false);
  if (Unbiased < 0) return U.Sign ? Float80(-1) : Zero(false);
  const int FracBits = 63 - Unbiased;
  const uint64_t Mask = (uint64_t{1} << FracBits) - 1;
  if (!(U.Sig & Mask)) return RoundPack(U.Sign, U.Exp, U.Sig, 0, false);
  uint64_t Int = U.Sig & ~Mask;
  int Exp = U.Exp;
  if (U.Sign) {
    Int += uint64_t{1} << FracBits;
    if (Int == 0) {
      Int = IntegerBit;
      ++Exp;
    }
  }
  return Signed(U.Sign, static_cast<uint16_t>(Exp), Int);
}

}  // namespace Parser
