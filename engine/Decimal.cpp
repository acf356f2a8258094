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
    uint64_t five = 1;
    for (int k = 0; k < 28; ++k, five *= 5) Of[k] = Ldexp(Float(five), k);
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

int DigitCount(uint64_t v) {
  int n = 0;
  while (n < 19 && v >= IntPowers[n]) ++n;
  return n;
}

// Writes V in decimal at the end of Buf and returns the first digit.
char16_t* WriteUInt(char16_t* end, uint64_t v) {
  do {
    *--end = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

// 18 significant digits of values the 128-bit path below does not take; ties there go to
// even, a difference no token or result in range can show.
TDecimal RoundSlow(Float x) {
  std::string digits;
  int exp10 = 0;
  SignificantDigits(x, 18, digits, exp10);
  TDecimal d;
  for (char c : digits) d.Q = d.Q * 10 + static_cast<uint64_t>(c - '0');
  d.E = exp10 - 17;
  return d;
}

// X = M / 2^Shift with the 64-bit mantissa M, read from the format's own bits.
void Split(Float x, uint64_t& m, int& shift) {
  m = MantissaOf(x);
  int exponent = SignExponentOf(x) & 0x7FFF;
  if (exponent == 0) exponent = 1;  // denormals
  shift = 16383 + 63 - exponent;
}

}  // namespace

Float Pow10(int k) { return Powers.Of[k]; }

TDecimal RoundTo18Digits(Float x) {
  TDecimal d;
  if (x == 0) return d;
  uint64_t m = 0;
  int shift = 0;
  Split(x, m, shift);
  if (shift < 4 || shift > 123 || !(m >> 63)) return RoundSlow(x);
  // One digit beyond the 18 kept decides the rounding; halves go up.
  uint64_t acc = 0;
  int fracDigits = 0;
  if (shift < 64) {
    // X >= 1: all the fraction digits needed come from one 128-bit product.
    const uint64_t intPart = m >> shift;
    const uint64_t frac = m & ((uint64_t{1} << shift) - 1);
    fracDigits = 19 - DigitCount(intPart);
    uint64_t hi, lo;
    MulWide(frac, IntPowers[fracDigits], hi, lo);
    acc = intPart * IntPowers[fracDigits] + ((hi << (64 - shift)) | (lo >> shift));
  } else {
    // X < 1: the fraction M / 2^Shift times 10, digit by digit, in 128 bits (Shift <= 123).
    const int hiBits = shift - 64;
    uint64_t hi = 0, lo = m;
    int sig = 0;
    while (sig < 19) {
      uint64_t carry, low;
      MulWide(lo, 10, carry, low);
      hi = hi * 10 + carry;
      lo = low;
      acc = acc * 10 + (hi >> hiBits);
      hi &= (uint64_t{1} << hiBits) - 1;
      ++fracDigits;
      if (acc) ++sig;
    }
  }
  d.Q = acc / 10 + (acc % 10 >= 5 ? 1 : 0);
  d.E = 1 - fracDigits;
  return d;
}

// Like the C library's "%.14e" with trailing zeros of the mantissa dropped.
void AppendScientific(String& out, Float x) {
  if (IsNan(x) || IsInf(x)) {
    out += IsNan(x) ? u"nan" : u"inf";
    return;
  }
  std::string digits = "0";
  int exp10 = 0;
  if (x != 0) SignificantDigits(x, 15, digits, exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  out += static_cast<char16_t>(digits[0]);
  if (digits.size() > 1) {
    out += FormatSettings.DecimalSeparator;
    for (size_t i = 1; i < digits.size(); ++i) out += static_cast<char16_t>(digits[i]);
  }
  out += u'e';
  out += exp10 < 0 ? u'-' : u'+';
  const int a = exp10 < 0 ? -exp10 : exp10;
  if (a < 10) out += u'0';
  char16_t buf[8];
  char16_t* end = buf + 8;
  out.append(WriteUInt(end, static_cast<uint64_t>(a)), end);
}

void AppendFixed(String& out, Float x, int n, char16_t thousand) {
  if (!(x < Float(IntPowers[18]))) {
    AppendScientific(out, x);
    return;
  }
  TDecimal d = RoundTo18Digits(x);
  if (d.E == 0 && d.Q >= IntPowers[18]) {  // rounded up to 19 integer digits
    AppendScientific(out, x);
    return;
  }
  if (n < 0) n = 0;
  if (-d.E > n) {
    int drop = -d.E - n;
    if (drop > 19) {
      d.Q = 0;
    } else {
      uint64_t q = d.Q / IntPowers[drop - 1];
      d.Q = q / 10 + (q % 10 >= 5 ? 1 : 0);
    }
    d.E = -n;
  }
  char16_t digits[24];
  char16_t* end = digits + 24;
  char16_t* begin = WriteUInt(end, d.Q);
  const int len = static_cast<int>(end - begin);
  const int intLen = len - (-d.E);  // digits before the separator; <= 0: none
  // 19 digits, 6 separators, the decimal separator and up to 36 leading fraction zeros.
  char16_t buf[72];
  char16_t* p = buf;
  if (intLen <= 0) {
    *p++ = u'0';
  } else {
    for (int i = 0; i < intLen; ++i) {
      if (thousand && i > 0 && (intLen - i) % 3 == 0) *p++ = thousand;
      *p++ = begin[i];
    }
  }
  const char16_t* fracBegin = intLen > 0 ? begin + intLen : begin;
  const char16_t* fracEnd = end;
  while (fracEnd > fracBegin && fracEnd[-1] == u'0') --fracEnd;
  if (fracEnd > fracBegin) {
    *p++ = FormatSettings.DecimalSeparator;
    for (int i = intLen; i < 0; ++i) *p++ = u'0';
    while (fracBegin < fracEnd) *p++ = *fracBegin++;
  }
  out.append(buf, static_cast<size_t>(p - buf));
}

}  // namespace detail

bool ParseDecimal(const String& Text, Float& result) {
  size_t b = 0, e = Text.size();
  auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0'; };
  while (b < e && blank(Text[b])) ++b;
  while (e > b && blank(Text[e - 1])) --e;
  bool negative = false;
  if (b < e && (Text[b] == u'+' || Text[b] == u'-')) {
    negative = Text[b] == u'-';
    ++b;
  }
  if (b == e || e - b > 4096) return false;
  // Only plain decimal notation: digits with at most one ".", then an optional exponent; no
  // hexadecimal, infinity or NaN spellings.
  std::string digits;
  int64_t exp10 = 0;
  size_t i = b;
  bool anyDigit = false, seenDot = false;
  for (; i < e; ++i) {
    const char16_t c = Text[i];
    if (detail::IsDigit(c)) {
      anyDigit = true;
      if (!digits.empty() || c != u'0') digits += static_cast<char>(c);
      if (seenDot) --exp10;
    } else if (c == u'.' && !seenDot) {
      seenDot = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  if (i < e) {
    if (Text[i] != u'e' && Text[i] != u'E') return false;
    ++i;
    bool negativeExp = false;
    if (i < e && (Text[i] == u'+' || Text[i] == u'-')) negativeExp = Text[i++] == u'-';
    if (i == e) return false;
    int64_t exp = 0;
    for (; i < e; ++i) {
      if (!detail::IsDigit(Text[i])) return false;
      if (exp < 100000) exp = exp * 10 + (Text[i] - u'0');
    }
    exp10 += negativeExp ? -exp : exp;
  }
  // Trailing zeros only move the decimal point.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exp10;
  }
  if (exp10 > 100000) exp10 = 100000;
  if (exp10 < -100000) exp10 = -100000;
  const Float x = detail::DecimalToFloat(negative, digits, static_cast<int>(exp10));
  // As the rates editor has always read: a number beyond the range, or so small that it
  // loses precision below the smallest normal, does not convert.
  if (IsInf(x)) return false;
  if (!digits.empty() && (SignExponentOf(x) & 0x7FFF) == 0) return false;
  result = x;
  return true;
}

std::string ScientificText(Float x, int precision) {
  std::string out;
  if (SignBit(x)) out += '-';
  if (IsNan(x) || IsInf(x)) return out + (IsNan(x) ? "nan" : "inf");
  std::string digits(static_cast<size_t>(precision) + 1, '0');
  int exp10 = 0;
  if (x != 0) detail::SignificantDigits(SignBit(x) ? -x : x, precision + 1, digits, exp10);
  out += digits[0];
  if (precision > 0) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exp10 < 0 ? "e-" : "e+";
  const int a = exp10 < 0 ? -exp10 : exp10;
  if (a < 10) out += '0';
  out += std::to_string(a);
  return out;
}

}  // namespace Parser
