// Decimal digits of extended reals for display, and the reading of rates; exact, independent of
// the C locale and library.
#include "engine/EngineInternal.h"

#include "engine/WideInt.h"

#include <string>

namespace Parser {
namespace detail {

namespace {

// 10^K = 5^K * 2^K, and 5^K fits the 64-bit mantissa for K <= 27: exact.
struct TPowers {
  Float Of[28];
  TPowers() {
    uint64_t Five = 1;
    for (int K = 0; K < 28; ++K, Five *= 5) Of[K] = Ldexp(Float(Five), K);
  }
};
const TPowers Powers;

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

// 18 significant digits of values the 128-bit path below does not take; ties there go to
// even, a difference no token or result in range can show.
TDecimal RoundSlow(Float X) {
  std::string Digits;
  int Exp10 = 0;
  SignificantDigits(X, 18, Digits, Exp10);
  TDecimal D;
  for (char C : Digits) D.Q = D.Q * 10 + static_cast<uint64_t>(C - '0');
  D.E = Exp10 - 17;
  return D;
}

// X = M / 2^Shift with the 64-bit mantissa M, read from the format's own bits.
void Split(Float X, uint64_t& M, int& Shift) {
  M = MantissaOf(X);
  int Exponent = SignExponentOf(X) & 0x7FFF;
  if (Exponent == 0) Exponent = 1;  // denormals
  Shift = 16383 + 63 - Exponent;
}

}  // namespace

Float Pow10(int K) { return Powers.Of[K]; }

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
  if (Shift < 64) {
    // X >= 1: all the fraction digits needed come from one 128-bit product.
    const uint64_t Int = M >> Shift;
    const uint64_t Frac = M & ((uint64_t{1} << Shift) - 1);
    FracDigits = 19 - DigitCount(Int);
    uint64_t Hi, Lo;
    MulWide(Frac, IntPowers[FracDigits], Hi, Lo);
    Acc = Int * IntPowers[FracDigits] + ((Hi << (64 - Shift)) | (Lo >> Shift));
  } else {
    // X < 1: the fraction M / 2^Shift times 10, digit by digit, in 128 bits (Shift <= 123).
    const int HiBits = Shift - 64;
    uint64_t Hi = 0, Lo = M;
    int Sig = 0;
    while (Sig < 19) {
      uint64_t Carry, Low;
      MulWide(Lo, 10, Carry, Low);
      Hi = Hi * 10 + Carry;
      Lo = Low;
      Acc = Acc * 10 + (Hi >> HiBits);
      Hi &= (uint64_t{1} << HiBits) - 1;
      ++FracDigits;
      if (Acc) ++Sig;
    }
  }
  D.Q = Acc / 10 + (Acc % 10 >= 5 ? 1 : 0);
  D.E = 1 - FracDigits;
  return D;
}

// Like the C library's "%.14e" with trailing zeros of the mantissa dropped.
void AppendScientific(String& Out, Float X) {
  if (IsNan(X) || IsInf(X)) {
    Out += IsNan(X) ? u"nan" : u"inf";
    return;
  }
  std::string Digits = "0";
  int Exp10 = 0;
  if (X != 0) SignificantDigits(X, 15, Digits, Exp10);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  Out += static_cast<char16_t>(Digits[0]);
  if (Digits.size() > 1) {
    Out += FormatSettings.DecimalSeparator;
    for (size_t I = 1; I < Digits.size(); ++I) Out += static_cast<char16_t>(Digits[I]);
  }
  Out += u'e';
  Out += Exp10 < 0 ? u'-' : u'+';
  const int A = Exp10 < 0 ? -Exp10 : Exp10;
  if (A < 10) Out += u'0';
  char16_t Buf[8];
  char16_t* End = Buf + 8;
  Out.append(WriteUInt(End, static_cast<uint64_t>(A)), End);
}

void AppendFixed(String& Out, Float X, int N, char16_t Thousand) {
  if (!(X < Float(IntPowers[18]))) {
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
  // Only plain decimal notation: digits with at most one ".", then an optional exponent; no
  // hexadecimal, infinity or NaN spellings.
  std::string Digits;
  int64_t Exp10 = 0;
  size_t I = B;
  bool AnyDigit = false, SeenDot = false;
  for (; I < E; ++I) {
    const char16_t C = Text[I];
    if (detail::IsDigit(C)) {
      AnyDigit = true;
      if (!Digits.empty() || C != u'0') Digits += static_cast<char>(C);
      if (SeenDot) --Exp10;
    } else if (C == u'.' && !SeenDot) {
      SeenDot = true;
    } else {
      break;
    }
  }
  if (!AnyDigit) return false;
  if (I < E) {
    if (Text[I] != u'e' && Text[I] != u'E') return false;
    ++I;
    bool NegativeExp = false;
    if (I < E && (Text[I] == u'+' || Text[I] == u'-')) NegativeExp = Text[I++] == u'-';
    if (I == E) return false;
    int64_t Exp = 0;
    for (; I < E; ++I) {
      if (!detail::IsDigit(Text[I])) return false;
      if (Exp < 100000) Exp = Exp * 10 + (Text[I] - u'0');
    }
    Exp10 += NegativeExp ? -Exp : Exp;
  }
  // Trailing zeros only move the decimal point.
  while (!Digits.empty() && Digits.back() == '0') {
    Digits.pop_back();
    ++Exp10;
  }
  if (Exp10 > 100000) Exp10 = 100000;
  if (Exp10 < -100000) Exp10 = -100000;
  const Float X = detail::DecimalToFloat(Negative, Digits, static_cast<int>(Exp10));
  // As the rates editor has always read: a number beyond the range, or so small that it
  // loses precision below the smallest normal, does not convert.
  if (IsInf(X)) return false;
  if (!Digits.empty() && (SignExponentOf(X) & 0x7FFF) == 0) return false;
  Result = X;
  return true;
}

std::string ScientificText(Float X, int Precision) {
  std::string Out;
  if (SignBit(X)) Out += '-';
  if (IsNan(X) || IsInf(X)) return Out + (IsNan(X) ? "nan" : "inf");
  std::string Digits(static_cast<size_t>(Precision) + 1, '0');
  int Exp10 = 0;
  if (X != 0) detail::SignificantDigits(SignBit(X) ? -X : X, Precision + 1, Digits, Exp10);
  Out += Digits[0];
  if (Precision > 0) {
    Out += '.';
    Out.append(Digits, 1, std::string::npos);
  }
  Out += Exp10 < 0 ? "e-" : "e+";
  const int A = Exp10 < 0 ? -Exp10 : Exp10;
  if (A < 10) Out += '0';
  Out += std::to_string(A);
  return Out;
}

}  // namespace Parser
