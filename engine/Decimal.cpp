// Exact conversions between decimal text and extended reals, independent of the C locale.
#include "engine/EngineInternal.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
  while (V) {
    V /= 10;
    ++N;
  }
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

TDecimal RoundTo18Digits(Float X) {
  TDecimal D;
  if (X == 0) return D;
  int Exp = 0;
  Float Fr = std::frexp(X, &Exp);  // X = Fr * 2^Exp, Fr in [0.5, 1)
  uint64_t M = static_cast<uint64_t>(std::ldexp(Fr, 64));
  int Shift = 64 - Exp;  // X = M / 2^Shift
  if (Shift < 4 || Shift > 123) return RoundSlow(X);
  uint64_t Int = Shift >= 64 ? 0 : M >> Shift;
  UInt128 Mask = (static_cast<UInt128>(1) << Shift) - 1;
  UInt128 Frac = static_cast<UInt128>(M) & Mask;
  // One digit beyond the 18 kept decides the rounding; halves go up.
  uint64_t Acc = Int;
  int Sig = DigitCount(Int);
  int FracDigits = 0;
  while (Sig < 19) {
    Frac *= 10;
    Acc = Acc * 10 + static_cast<uint64_t>(Frac >> Shift);
    Frac &= Mask;
    ++FracDigits;
    if (Acc) ++Sig;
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
  char16_t Buf[24];
  char16_t* End = Buf + 24;
  char16_t* Begin = WriteUInt(End, D.Q);
  int Len = static_cast<int>(End - Begin);
  int FracLen = -D.E;  // digits after the separator, leading zeros included
  int IntLen = Len - FracLen;
  // Integer part.
  if (IntLen <= 0) {
    Out += u'0';
  } else {
    for (int I = 0; I < IntLen; ++I) {
      if (Thousand && I > 0 && (IntLen - I) % 3 == 0) Out += Thousand;
      Out += Begin[I];
    }
  }
  // Fraction without trailing zeros.
  const char16_t* FracEnd = End;
  const char16_t* FracBegin = IntLen > 0 ? Begin + IntLen : Begin;
  while (FracEnd > FracBegin && FracEnd[-1] == u'0') --FracEnd;
  if (FracEnd > FracBegin) {
    Out += FormatSettings.DecimalSeparator;
    for (int I = IntLen; I < 0; ++I) Out += u'0';
    Out.append(FracBegin, FracEnd);
  }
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
