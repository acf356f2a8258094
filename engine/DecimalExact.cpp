// Decimal text to extended reals and back, exact on every machine: big integers where the
// 64-bit ones no longer hold the value, so that neither depends on the C library's reading or
// printing of a long double.
#include "engine/EngineInternal.h"

#include "engine/WideInt.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Parser {
namespace detail {

namespace {

constexpr int Bias = 16383;

// A non-negative integer in 32-bit words, least significant first, without leading zero words.
class TBigInt {
 public:
  explicit TBigInt(uint64_t v = 0) {
    if (v) m_words.push_back(static_cast<uint32_t>(v));
    if (v >> 32) m_words.push_back(static_cast<uint32_t>(v >> 32));
  }
  bool IsZero() const { return m_words.empty(); }
  int BitLength() const {
    if (m_words.empty()) return 0;
    return 32 * static_cast<int>(m_words.size() - 1) + 64 - LeadingZeros(m_words.back());
  }
  bool Bit(int i) const {
    const size_t w = static_cast<size_t>(i / 32);
    return i >= 0 && w < m_words.size() && ((m_words[w] >> (i % 32)) & 1);
  }
  // Bits [From, From + 64) as one word; bits below From are or-ed into Sticky.
  uint64_t Bits64(int from, bool& sticky) const {
    uint64_t v = 0;
    for (int i = 0; i < 64; ++i)
      if (Bit(from + i)) v |= uint64_t{1} << i;
    for (size_t w = 0; !sticky && from > 0 && w < m_words.size() && int(32 * w) < from; ++w) {
      const int below = std::min(32, from - int(32 * w));
      const uint32_t mask = below == 32 ? ~uint32_t{0} : (uint32_t{1} << below) - 1;
      if (m_words[w] & mask) sticky = true;
    }
    return v;
  }
  void MulAdd(uint32_t m, uint32_t a = 0) {
    uint64_t carry = a;
    for (uint32_t& w : m_words) {
      const uint64_t p = uint64_t{w} * m + carry;
      w = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    if (carry) m_words.push_back(static_cast<uint32_t>(carry));
    Trim();
  }
  void MulPow5(int k) {
    for (; k >= 13; k -= 13) MulAdd(1220703125u);  // 5^13
    uint32_t p = 1;
    for (; k > 0; --k) p *= 5;
    MulAdd(p);
  }
  uint32_t DivSmall(uint32_t d) {  // returns the remainder
    uint64_t r = 0;
    for (size_t i = m_words.size(); i-- > 0;) {
      const uint64_t cur = (r << 32) | m_words[i];
      m_words[i] = static_cast<uint32_t>(cur / d);
      r = cur % d;
    }
    Trim();
    return static_cast<uint32_t>(r);
  }
  void ShiftLeft(int n) {
    if (IsZero() || n <= 0) return;
    const size_t words = static_cast<size_t>(n / 32);
    const int bits = n % 32;
    m_words.insert(m_words.begin(), words, 0);
    if (bits) {
      uint32_t carry = 0;
      for (size_t i = words; i < m_words.size(); ++i) {
        const uint32_t w = m_words[i];
        m_words[i] = (w << bits) | carry;
        carry = w >> (32 - bits);
      }
      if (carry) m_words.push_back(carry);
    }
  }
  void ShiftRightOne() {
    for (size_t i = 0; i < m_words.size(); ++i)
      m_words[i] = (m_words[i] >> 1) | (i + 1 < m_words.size() ? m_words[i + 1] << 31 : 0);
    Trim();
  }
  static int Compare(const TBigInt& a, const TBigInt& b) {
    if (a.m_words.size() != b.m_words.size()) return a.m_words.size() < b.m_words.size() ? -1 : 1;
    for (size_t i = a.m_words.size(); i-- > 0;)
      if (a.m_words[i] != b.m_words[i]) return a.m_words[i] < b.m_words[i] ? -1 : 1;
    return 0;
  }
  void Subtract(const TBigInt& b) {  // needs *this >= B
    int64_t borrow = 0;
    for (size_t i = 0; i < m_words.size(); ++i) {
      int64_t d = int64_t{m_words[i]} - borrow - (i < b.m_words.size() ? int64_t{b.m_words[i]} : 0);
      borrow = d < 0;
      m_words[i] = static_cast<uint32_t>(d + (borrow << 32));
    }
    Trim();
  }
  // All decimal digits, most significant first.
  std::string Decimal() const {
    TBigInt n = *this;
    std::string out;
    while (!n.IsZero()) {
      uint32_t r = n.DivSmall(1000000000u);
      for (int i = 0; i < 9; ++i, r /= 10) out += static_cast<char>('0' + r % 10);
    }
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    if (out.empty()) out = "0";
    std::reverse(out.begin(), out.end());
    return out;
  }

 private:
  void Trim() {
    while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
  }
  std::vector<uint32_t> m_words;
};

// Sig * 2^(Exp - Bias - 63) and the fraction of its last unit that Rest and Sticky stand for,
// rounded to a Float.
Float Rounded(bool negative, int exp, uint64_t sig, uint64_t rest, bool sticky) {
  const Float80 x = Float80::Round(negative, exp, sig, rest, sticky);
  return FloatFromBits(x.SignExponent(), x.Mantissa());
}

// An integer N times 2^Scale, rounded.
Float RoundedBig(bool negative, const TBigInt& n, int scale) {
  const int l = n.BitLength();
  bool sticky = false, inside = false;  // the bits below Sig are Rest's
  const uint64_t rest = n.Bits64(l - 128, sticky);
  const uint64_t sig = n.Bits64(l - 64, inside);
  return Rounded(negative, Bias + 63 + scale + l - 64, sig, rest, sticky);
}

uint32_t SmallPow10(int k) {
  uint32_t v = 1;
  while (k-- > 0) v *= 10;
  return v;
}

}  // namespace

void SignificantDigits(Float x, int count, std::string& digits, int& exp10) {
  uint64_t m = MantissaOf(x);
  int e = SignExponentOf(x) & 0x7FFF;
  if (e == 0) e = 1;  // denormals scale as the smallest normals
  const int scale = e - Bias - 63;  // X = M * 2^Scale
  TBigInt n(m);
  int point = 0;  // X = N * 10^Point
  if (scale >= 0) {
    n.ShiftLeft(scale);
  } else {
    n.MulPow5(-scale);
    point = scale;
  }
  std::string all = n.Decimal();
  exp10 = point + static_cast<int>(all.size()) - 1;
  if (static_cast<int>(all.size()) <= count) {
    digits = all + std::string(static_cast<size_t>(count) - all.size(), '0');
    return;
  }
  digits = all.substr(0, static_cast<size_t>(count));
  const char next = all[static_cast<size_t>(count)];
  const bool beyond = all.find_first_not_of('0', static_cast<size_t>(count) + 1) != std::string::npos;
  const bool up = next > '5' || (next == '5' && (beyond || ((digits.back() - '0') & 1)));
  if (!up) return;
  int i = count - 1;
  while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<size_t>(i)];
  } else {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exp10;
  }
}

// Digits * 10^Exp10, rounded; Digits has no leading zeros.
Float DecimalToFloat(bool negative, const std::string& digits, int exp10) {
  const int n = static_cast<int>(digits.size());
  if (n == 0) return negative ? -Float(0) : Float(0);
  // Far beyond the range: infinity, or less than half the smallest denormal.
  if (n + exp10 > 4934) return Rounded(negative, 0x7FFF, uint64_t{1} << 63, 0, false);
  if (n + exp10 < -4952) return Rounded(negative, 0, 0, 0, true);
  if (n <= 19 && exp10 >= -27 && exp10 <= 27) {
    // An exact integer and an exact power of ten: one operation rounds correctly.
    uint64_t v = 0;
    for (char c : digits) v = v * 10 + static_cast<uint64_t>(c - '0');
    const Float r = exp10 >= 0 ? Float(v) * Pow10(exp10) : Float(v) / Pow10(-exp10);
    return negative ? -r : r;
  }
  TBigInt d;
  for (char c : digits) d.MulAdd(10, static_cast<uint32_t>(c - '0'));
  if (exp10 >= 0) {
    for (int k = exp10; k > 0; k -= 9) d.MulAdd(SmallPow10(std::min(k, 9)));
    return RoundedBig(negative, d, 0);
  }
  TBigInt b(1);
  for (int k = -exp10; k > 0; k -= 9) b.MulAdd(SmallPow10(std::min(k, 9)));
  // A quotient of 66 or 67 bits, Q = floor(D * 2^S / B), by long division; the remainder only
  // says whether anything is left.
  const int s = 66 - (d.BitLength() - b.BitLength());
  if (s > 0)
    d.ShiftLeft(s);
  else
    b.ShiftLeft(-s);
  TBigInt divisor = b;
  divisor.ShiftLeft(68);
  uint64_t qHi = 0, qLo = 0;
  for (int i = 68; i >= 0; --i) {
    if (TBigInt::Compare(d, divisor) >= 0) {
      d.Subtract(divisor);
      if (i >= 64)
        qHi |= uint64_t{1} << (i - 64);
      else
        qLo |= uint64_t{1} << i;
    }
    divisor.ShiftRightOne();
  }
  const int l = 128 - LeadingZeros(qHi);  // QHi is not zero: Q >= 2^65
  const int up = l - 64;
  const uint64_t sig = (qHi << (64 - up)) | (qLo >> up);
  const uint64_t rest = qLo << (64 - up);
  return Rounded(negative, Bias + 63 + l - 64 - s, sig, rest, !d.IsZero());
}

}  // namespace detail
}  // namespace Parser
