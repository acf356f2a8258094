// Exact conversions between decimal text and extended reals, independent of the C locale.
#include "engine/EngineInternal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Parser {
namespace detail {

namespace {

__extension__ typedef unsigned __int128 UInt128;

const Float Powers[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                          1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                          1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

const uint64_t IntPowers[20] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull,
                                10000000000000000000ull};

int DigitCount(uint64_t V) {
  int N = 0;
  while (N < 19 && V >= IntPowers[N]) ++N;
  return N;
}

// Writes V in decimal at the end of Buf and returns the first digit.
char16_t* WriteUInt(char16_t* End, uint64_t V) {
  do {
    *--End = static_cast<char16_t>(u'0' + V % 10);
    V /= 10;
  } while (V);
  return End;
}

// 18 significant digits through the library for values the exact 128-bit path cannot
// hold; ties there go to even, a difference no token or result in range can show.
TDecimal RoundSlow(Float X) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific, 17);
  *R.ptr = 0;
  TDecimal D;
  const char* P = Buf;
  for (; *P && *P != 'e'; ++P)
    if (*P >= '0' && *P <= '9') D.Q = D.Q * 10 + static_cast<uint64_t>(*P - '0');
  int Exp = *P == 'e' ? std::atoi(P + 1) : 0;
  D.E = Exp - 17;
  return D;
}

}  // namespace

Float Pow10(int K) { return Powers[K]; }

namespace {

// X = M / 2^Shift with a 64-bit M.
void Split(Float X, uint64_t& M, int& Shift) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)
  static_assert(std::numeric_limits<Float>::digits == 64, "x87 extended expected");
  unsigned char Bytes[sizeof(Float)];
  std::memcpy(Bytes, &X, sizeof Bytes);
  std::memcpy(&M, Bytes, 8);
  const int Exponent = (Bytes[8] | (Bytes[9] << 8)) & 0x7FFF;
  Shift = 16383 + 63 - Exponent;
#else
  int Exponent = 0;
  const Float Fraction = std::frexp(X, &Exponent);
  M = static_cast<uint64_t>(std::ldexp(Fraction, 64));
  Shift = 64 - Exponent;
#endif
}

}  // namespace

TDecimal RoundTo18Digits(Float X) {
  TDecimal D;
  if (X == 0) return D;
  uint64_t M = 0;
  int Shift = 0;
  Split(X, M, Shift);
  if (Shift < 4 || Shift > 123 || !(M >> 63)) return RoundSlow(X);
  // One digit beyond the 18 kept decides the rounding; halves go up.
  uint64_t Acc = 0;
  int FracDigits = 0;
  if (Shift < 64 && (M >> Shift)) {
    // X >= 1: all the fraction digits needed come from one 128-bit product.
    const uint64_t Int = M >> Shift;
    const uint64_t Frac = M & ((uint64_t{1} << Shift) - 1);
    FracDigits = 19 - DigitCount(Int);
    const UInt128 Scaled = static_cast<UInt128>(Frac) * IntPowers[FracDigits];
    Acc = Int * IntPowers[FracDigits] + static_cast<uint64_t>(Scaled >> Shift);
  } else {
    const UInt128 Mask = (static_cast<UInt128>(1) << Shift) - 1;
    UInt128 Frac = static_cast<UInt128>(M) & Mask;
    int Sig = 0;
    while (Sig < 19) {
      Frac *= 10;
      Acc = Acc * 10 + static_cast<uint64_t>(Frac >> Shift);
      Frac &= Mask;
      ++FracDigits;
      if (Acc) ++Sig;
    }
  }
  D.Q = Acc / 10 + (Acc % 10 >= 5 ? 1 : 0);
  D.E = 1 - FracDigits;
  return D;
}

void AppendScientific(String& Out, Float X) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific, 14);
  *R.ptr = 0;
  char* E = std::strchr(Buf, 'e');
  char* MantEnd = E ? E : R.ptr;
  char* Dot = std::strchr(Buf, '.');
  if (Dot && Dot < MantEnd) {
    while (MantEnd[-1] == '0') --MantEnd;
    if (MantEnd[-1] == '.') --MantEnd;
  }
  for (char* P = Buf; P < MantEnd; ++P)
    Out += *P == '.' ? FormatSettings.DecimalSeparator : static_cast<char16_t>(*P);
  if (E)
    for (char* P = E; P < R.ptr; ++P) Out += static_cast<char16_t>(*P);
}

void AppendFixed(String& Out, Float X, int N, char16_t Thousand) {
  if (!(X < 1e18L)) {
    AppendScientific(Out, X);
    return;
  }
  TDecimal D = RoundTo18Digits(X);
  if (D.E == 0 && D.Q >= IntPowers[18]) {  // rounded up to 19 integer digits
    AppendScientific(Out, X);
    return;
  }
  if (N < 0) N = 0;
  if (-D.E > N) {
    int Drop = -D.E - N;
    if (Drop > 19) {
      D.Q = 0;
    } else {
      uint64_t Q = D.Q / IntPowers[Drop - 1];
      D.Q = Q / 10 + (Q % 10 >= 5 ? 1 : 0);
    }
    D.E = -N;
  }
  char16_t Digits[24];
  char16_t* End = Digits + 24;
  char16_t* Begin = WriteUInt(End, D.Q);
  const int Len = static_cast<int>(End - Begin);
  const int IntLen = Len - (-D.E);  // digits before the separator; <= 0: none
  // 19 digits, 6 separators, the decimal separator and up to 36 leading fraction zeros.
  char16_t Buf[72];
  char16_t* P = Buf;
  if (IntLen <= 0) {
    *P++ = u'0';
  } else {
    for (int I = 0; I < IntLen; ++I) {
      if (Thousand && I > 0 && (IntLen - I) % 3 == 0) *P++ = Thousand;
      *P++ = Begin[I];
    }
  }
  const char16_t* FracBegin = IntLen > 0 ? Begin + IntLen : Begin;
  const char16_t* FracEnd = End;
  while (FracEnd > FracBegin && FracEnd[-1] == u'0') --FracEnd;
  if (FracEnd > FracBegin) {
    *P++ = FormatSettings.DecimalSeparator;
    for (int I = IntLen; I < 0; ++I) *P++ = u'0';
    while (FracBegin < FracEnd) *P++ = *FracBegin++;
  }
  Out.append(Buf, static_cast<size_t>(P - Buf));
}

}  // namespace detail

bool ParseDecimal(const String& Text, Float& Result) {
  size_t B = 0, E = Text.size();
  auto Blank = [](char16_t C) { return C == u' ' || (C >= u'\t' && C <= u'\r') || C == u'\u00A0'; };
  while (B < E && Blank(Text[B])) ++B;
  while (E > B && Blank(Text[E - 1])) --E;
  bool Negative = false;
  if (B < E && (Text[B] == u'+' || Text[B] == u'-')) {
    Negative = Text[B] == u'-';
    ++B;
  }
  if (B == E || E - B > 4096) return false;
  // Only plain decimal notation: no hexadecimal, infinity or NaN spellings.
  std::string Ascii;
  Ascii.reserve(E - B);
  for (size_t I = B; I < E; ++I) {
    char16_t C = Text[I];
    bool Ok = detail::IsDigit(C) || C == u'.' || C == u'e' || C == u'E' || C == u'+' || C == u'-';
    if (!Ok) return false;
    Ascii += static_cast<char>(C);
  }
  if (!detail::IsDigit(Ascii[0]) && Ascii[0] != '.') return false;
  Float V = 0;
  auto R = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), V, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != Ascii.data() + Ascii.size()) return false;
  Result = Negative ? -V : V;
  return true;
}

}  // namespace Parser
