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
  explicit TBigInt(uint64_t V = 0) {
    if (V) m_words.push_back(static_cast<uint32_t>(V));
    if (V >> 32) m_words.push_back(static_cast<uint32_t>(V >> 32));
  }
  bool IsZero() const { return m_words.empty(); }
  int BitLength() const {
    if (m_words.empty()) return 0;
    return 32 * static_cast<int>(m_words.size() - 1) + 64 - LeadingZeros(m_words.back());
  }
  bool Bit(int I) const {
    const size_t W = static_cast<size_t>(I / 32);
    return I >= 0 && W < m_words.size() && ((m_words[W] >> (I % 32)) & 1);
  }
  // Bits [From, From + 64) as one word; bits below From are or-ed into Sticky.
  uint64_t Bits64(int From, bool& Sticky) const {
    uint64_t V = 0;
    for (int I = 0; I < 64; ++I)
      if (Bit(From + I)) V |= uint64_t{1} << I;
    for (size_t W = 0; !Sticky && From > 0 && W < m_words.size() && int(32 * W) < From; ++W) {
      const int Below = std::min(32, From - int(32 * W));
      const uint32_t Mask = Below == 32 ? ~uint32_t{0} : (uint32_t{1} << Below) - 1;
      if (m_words[W] & Mask) Sticky = true;
    }
    return V;
  }
  void MulAdd(uint32_t M, uint32_t A = 0) {
    uint64_t Carry = A;
    for (uint32_t& W : m_words) {
      const uint64_t P = uint64_t{W} * M + Carry;
      W = static_cast<uint32_t>(P);
      Carry = P >> 32;
    }
    if (Carry) m_words.push_back(static_cast<uint32_t>(Carry));
    Trim();
  }
  void MulPow5(int K) {
    for (; K >= 13; K -= 13) MulAdd(1220703125u);  // 5^13
    uint32_t P = 1;
    for (; K > 0; --K) P *= 5;
    MulAdd(P);
  }
  uint32_t DivSmall(uint32_t D) {  // returns the remainder
    uint64_t R = 0;
    for (size_t I = m_words.size(); I-- > 0;) {
      const uint64_t Cur = (R << 32) | m_words[I];
      m_words[I] = static_cast<uint32_t>(Cur / D);
      R = Cur % D;
    }
    Trim();
    return static_cast<uint32_t>(R);
  }
  void ShiftLeft(int N) {
    if (IsZero() || N <= 0) return;
    const size_t Words = static_cast<size_t>(N / 32);
    const int Bits = N % 32;
    m_words.insert(m_words.begin(), Words, 0);
    if (Bits) {
      uint32_t Carry = 0;
      for (size_t I = Words; I < m_words.size(); ++I) {
        const uint32_t W = m_words[I];
        m_words[I] = (W << Bits) | Carry;
        Carry = W >> (32 - Bits);
      }
      if (Carry) m_words.push_back(Carry);
    }
  }
  void ShiftRightOne() {
    for (size_t I = 0; I < m_words.size(); ++I)
      m_words[I] = (m_words[I] >> 1) | (I + 1 < m_words.size() ? m_words[I + 1] << 31 : 0);
    Trim();
  }
  static int Compare(const TBigInt& A, const TBigInt& B) {
    if (A.m_words.size() != B.m_words.size()) return A.m_words.size() < B.m_words.size() ? -1 : 1;
    for (size_t I = A.m_words.size(); I-- > 0;)
      if (A.m_words[I] != B.m_words[I]) return A.m_words[I] < B.m_words[I] ? -1 : 1;
    return 0;
  }
  void Subtract(const TBigInt& B) {  // needs *this >= B
    int64_t Borrow = 0;
    for (size_t I = 0; I < m_words.size(); ++I) {
      int64_t D = int64_t{m_words[I]} - Borrow - (I < B.m_words.size() ? int64_t{B.m_words[I]} : 0);
      Borrow = D < 0;
      m_words[I] = static_cast<uint32_t>(D + (Borrow << 32));
    }
    Trim();
  }
  // All decimal digits, most significant first.
  std::string Decimal() const {
    TBigInt N = *this;
    std::string Out;
    while (!N.IsZero()) {
      uint32_t R = N.DivSmall(1000000000u);
      for (int I = 0; I < 9; ++I, R /= 10) Out += static_cast<char>('0' + R % 10);
    }
    while (Out.size() > 1 && Out.back() == '0') Out.pop_back();
    if (Out.empty()) Out = "0";
    std::reverse(Out.begin(), Out.end());
    return Out;
  }

 private:
  void Trim() {
    while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
  }
  std::vector<uint32_t> m_words;
};


// Sig * 2^(Exp - Bias - 63) and the fraction of its last unit that Rest and Sticky stand for,
// rounded to a Float.
Float Rounded(bool Negative, int Exp, uint64_t Sig, uint64_t Rest, bool Sticky) {
  const Float80 X = Float80::Round(Negative, Exp, Sig, Rest, Sticky);
  return FloatFromBits(X.SignExponent(), X.Mantissa());
}

// An integer N times 2^Scale, rounded.
Float RoundedBig(bool Negative, const TBigInt& N, int Scale) {
  const int L = N.BitLength();
  bool Sticky = false, Inside = false;  // the bits below Sig are Rest's
  const uint64_t Rest = N.Bits64(L - 128, Sticky);
  const uint64_t Sig = N.Bits64(L - 64, Inside);
  return Rounded(Negative, Bias + 63 + Scale + L - 64, Sig, Rest, Sticky);
}

uint32_t SmallPow10(int K) {
  uint32_t V = 1;
  while (K-- > 0) V *= 10;
  return V;
}

}  // namespace

void SignificantDigits(Float X, int Count, std::string& Digits, int& Exp10) {
  uint64_t M = MantissaOf(X);
  int E = SignExponentOf(X) & 0x7FFF;
  if (E == 0) E = 1;  // denormals scale as the smallest normals
  const int Scale = E - Bias - 63;  // X = M * 2^Scale
  TBigInt N(M);
  int Point = 0;  // X = N * 10^Point
  if (Scale >= 0) {
    N.ShiftLeft(Scale);
  } else {
    N.MulPow5(-Scale);
    Point = Scale;
  }
  std::string All = N.Decimal();
  Exp10 = Point + static_cast<int>(All.size()) - 1;
  if (static_cast<int>(All.size()) <= Count) {
    Digits = All + std::string(static_cast<size_t>(Count) - All.size(), '0');
    return;
  }
  Digits = All.substr(0, static_cast<size_t>(Count));
  const char Next = All[static_cast<size_t>(Count)];
  const bool Beyond = All.find_first_not_of('0', static_cast<size_t>(Count) + 1) != std::string::npos;
  const bool Up = Next > '5' || (Next == '5' && (Beyond || ((Digits.back() - '0') & 1)));
  if (!Up) return;
  int I = Count - 1;
  while (I >= 0 && Digits[static_cast<size_t>(I)] == '9') Digits[static_cast<size_t>(I--)] = '0';
  if (I >= 0) {
    ++Digits[static_cast<size_t>(I)];
  } else {
    Digits.insert(Digits.begin(), '1');
    Digits.pop_back();
    ++Exp10;
  }
}

// Digits * 10^Exp10, rounded; Digits has no leading zeros.
Float DecimalToFloat(bool Negative, const std::string& Digits, int Exp10) {
  const int N = static_cast<int>(Digits.size());
  if (N == 0) return Negative ? -Float(0) : Float(0);
  // Far beyond the range: infinity, or less than half the smallest denormal.
  if (N + Exp10 > 4934) return Rounded(Negative, 0x7FFF, uint64_t{1} << 63, 0, false);
  if (N + Exp10 < -4952) return Rounded(Negative, 0, 0, 0, true);
  if (N <= 19 && Exp10 >= -27 && Exp10 <= 27) {
    // An exact integer and an exact power of ten: one operation rounds correctly.
    uint64_t V = 0;
    for (char C : Digits) V = V * 10 + static_cast<uint64_t>(C - '0');
    const Float R = Exp10 >= 0 ? Float(V) * Pow10(Exp10) : Float(V) / Pow10(-Exp10);
    return Negative ? -R : R;
  }
  TBigInt D;
  for (char C : Digits) D.MulAdd(10, static_cast<uint32_t>(C - '0'));
  if (Exp10 >= 0) {
    for (int K = Exp10; K > 0; K -= 9) D.MulAdd(SmallPow10(std::min(K, 9)));
    return RoundedBig(Negative, D, 0);
  }
  TBigInt B(1);
  for (int K = -Exp10; K > 0; K -= 9) B.MulAdd(SmallPow10(std::min(K, 9)));
  // A quotient of 66 or 67 bits, Q = floor(D * 2^S / B), by long division; the remainder only
  // says whether anything is left.
  const int S = 66 - (D.BitLength() - B.BitLength());
  if (S > 0) D.ShiftLeft(S);
  else B.ShiftLeft(-S);
  TBigInt Divisor = B;
  Divisor.ShiftLeft(68);
  uint64_t QHi = 0, QLo = 0;
  for (int I = 68; I >= 0; --I) {
    if (TBigInt::Compare(D, Divisor) >= 0) {
      D.Subtract(Divisor);
      if (I >= 64) QHi |= uint64_t{1} << (I - 64);
      else QLo |= uint64_t{1} << I;
    }
    Divisor.ShiftRightOne();
  }
  const int L = 128 - LeadingZeros(QHi);  // QHi is not zero: Q >= 2^65
  const int Up = L - 64;
  const uint64_t Sig = (QHi << (64 - Up)) | (QLo >> Up);
  const uint64_t Rest = QLo << (64 - Up);
  return Rounded(Negative, Bias + 63 + L - 64 - S, Sig, Rest, !D.IsZero());
}

}  // namespace detail
}  // namespace Parser
