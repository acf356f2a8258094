// The software extended real against the x87 unit, bit for bit, where the machine has one; and
// everywhere against a digest of its results taken on such a machine.
#include "engine/Float80.h"

#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using Parser::Float80;

namespace {

// True when long double has the 64-bit mantissa and the exponent range of the x87 extended format.
// Only then are native results compared bit for bit; elsewhere only the digests are checked.
constexpr bool HostIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// Bits of a value: sign and exponent, then the mantissa.
QString Bits(Float80 x) {
  char text[32];
  // Four hex digits of sign and exponent, a colon, then sixteen of mantissa: 1 prints as
  // "3fff:8000000000000000". That is 21 characters, so the 32-byte buffer has room for the
  // terminator.
  std::snprintf(text, sizeof text, "%04x:%016llx", unsigned{x.SignExponent()},
                static_cast<unsigned long long>(x.Mantissa()));
  return QString::fromLatin1(text);
}

// Operands that reach every path: normals over the whole range, denormals and pseudo-denormals,
// values near overflow, special values, encodings the x87 refuses, sparse mantissas that make
// exact and halfway results, and operands close to another that cancel.
class TOperands {
 public:
  explicit TOperands(uint64_t seed) : m_random(seed) {}

  Float80 Next() {
    // The order of the m_random() calls fixes the operand sequence, and the digests in
    // arithmeticMatchesTheX87_data depend on it. Reordering, adding or dropping a call changes
    // every expected digest.
    const uint64_t m = m_random();
    const uint16_t sign = (m_random() & 1) ? 0x8000 : 0;
    switch (m_random() % 12) {
      case 0:
      case 1:
      // Any normal exponent from 1 to 0x7FFE, with the explicit integer bit (bit 63) set.
      case 2: return Float80::FromBits(uint16_t(sign | (1 + m_random() % 0x7FFE)), m | (uint64_t{1} << 63));
      case 3:  // around 1, where sums and products of money live
        // With a bias of 16383, exponents 16343 to 16442 cover magnitudes from about 2^-40 to
        // 2^59.
        return Float80::FromBits(uint16_t(sign | (16383 - 40 + m_random() % 100)), m | (uint64_t{1} << 63));
      case 4: {  // denormals, pseudo-denormals and the smallest normals
        // The exponent is zero a third of the time, and the second draw can also give zero. A
        // zero-exponent mantissa is shifted right by 0 to 63, so its top bit can stay set, which
        // makes a pseudo-denormal.
        const uint16_t e = uint16_t(m_random() % 3 == 0 ? 0 : m_random() % 70);
        const uint64_t mant = e == 0 ? m >> (m_random() % 64) : m | (uint64_t{1} << 63);
        return Float80::FromBits(uint16_t(sign | e), mant);
      }
      // Exponents from 0x7FFE-69 up to 0x7FFE, so products and sums of two such values overflow.
      case 5: return Float80::FromBits(uint16_t(sign | (0x7FFE - m_random() % 70)), m | (uint64_t{1} << 63));
      case 6: {
        static const Float80 special[] = {
            Float80::FromBits(0, 0),
            std::numeric_limits<Float80>::infinity(),
            std::numeric_limits<Float80>::quiet_NaN(),
            std::numeric_limits<Float80>::signaling_NaN(),
            std::numeric_limits<Float80>::max(),
            std::numeric_limits<Float80>::min(),
            std::numeric_limits<Float80>::denorm_min(),
            Float80(1),
            Float80(3),
            Float80::FromBits(0x7FFF, (uint64_t{3} << 62) | (m >> 2)),  // quiet NaN, payload
            Float80::FromBits(0x7FFF, (uint64_t{1} << 63) | (m >> 2) | 1)};  // signalling
        // The drawn sign is ORed into the special value's sign and exponent. A value that is
        // negative already stays negative.
        const Float80 x = special[m_random() % (sizeof special / sizeof special[0])];
        return Float80::FromBits(uint16_t(x.SignExponent() | sign), x.Mantissa());
      }
      case 7:  // any 80 bits: unnormals, pseudo-infinities and pseudo-NaNs too
        // The whole 16-bit sign and exponent is random, and the integer bit is left as drawn.
        return Float80::FromBits(uint16_t(m_random()), m);
      case 8:
      case 9: {  // few mantissa bits: exact results and exact halves
        uint64_t mant = uint64_t{1} << 63;
        // i starts at 0 to 3, so one to four extra bits are set; they may coincide. Exponents span
        // 16313 to 16452.
        for (int i = int(m_random() % 4); i >= 0; --i) mant |= uint64_t{1} << (m_random() % 64);
        return Float80::FromBits(uint16_t(sign | (16383 - 70 + m_random() % 140)), mant);
      }
      // Cases 10 and 11. The value derives from m_last, so it only follows the operand before when
      // that operand came from NextKept.
      default: {  // near the operand before: cancellation, and sums one bit past the mantissa
        const int shift = int(m_random() % 70);
        // A third of the time the exponent is lowered by up to 69. A drop below zero wraps the
        // uint16_t to at least 0x7FFF, so it falls back to 16383 like zero does.
        uint16_t e = uint16_t((m_last.SignExponent() & 0x7FFF) - (m_random() % 3 == 0 ? shift : 0));
        if (e == 0 || e >= 0x7FFF) e = 16383;
        // The random bits are shifted right before the XOR. The longer the shift, the more high
        // mantissa bits stay shared with the last operand, which makes a - b cancel deeply.
        const uint64_t mant = (m_last.Mantissa() ^ (m >> (m_random() % 64))) | (uint64_t{1} << 63);
        return Float80::FromBits(uint16_t(sign | e), mant);
      }
    }
  }
  // Only this call updates m_last. In the random test a comes from here and b from Next, so b can
  // be built near a.
  Float80 NextKept() { return m_last = Next(); }

 private:
  std::mt19937_64 m_random;
  Float80 m_last = Float80(1);
};

// Amounts as the engine makes them: up to 18 digits over a power of ten, and their results.
Float80 DecimalLike(std::mt19937_64& random) {
  // Below 10^18, so at most 18 digits.
  const uint64_t digits = random() % 1000000000000000000ull;
  const int fraction = int(random() % 19);
  Float80 scale = 1;
  // Every power up to 10^18 fits in a 64-bit mantissa, so scale is exact; only the final division
  // rounds.
  for (int i = 0; i < fraction; ++i) scale *= 10;
  // A shift of 0 to 59 bits also produces short amounts with few digits.
  return Float80(digits >> (random() % 60)) / scale;
}

enum class TOp { Add, Sub, Mul, Div };

Float80 Apply(TOp op, Float80 a, Float80 b) {
  switch (op) {
    case TOp::Add: return a + b;
    case TOp::Sub: return a - b;
    case TOp::Mul: return a * b;
    // Div is the only operation left for the default.
    default: return a / b;
  }
}

// Converts to the host's long double, which holds the same 80 bits only where HostIsX87 is true.
long double Native(Float80 x) { return static_cast<long double>(x); }

// What the x87 unit gives, read back as bits; only meaningful where the host is x87.
Float80 NativeApply(TOp op, Float80 a, Float80 b) {
  // volatile keeps the compiler from folding the operation at compile time, so the hardware
  // computes it.
  volatile long double x = Native(a), y = Native(b);
  long double r = 0;
  switch (op) {
    case TOp::Add: r = x + y; break;
    case TOp::Sub: r = x - y; break;
    case TOp::Mul: r = x * y; break;
    default: r = x / y; break;
  }
  return Float80(r);
}

int NativeCompare(Float80 a, Float80 b) {
  volatile long double x = Native(a), y = Native(b);
  if (x < y) return -1;
  if (x > y) return 1;
  if (x == y) return 0;
  // None of <, > or == holds when either operand is NaN, so 2 stands for unordered.
  // Float80::Compare uses the same code.
  return 2;
}

// A running digest of result bits, the same on every machine.
struct TDigest {
  // A byte-wise FNV-1a hash: each byte is XORed in, then the state is multiplied. Its start value
  // and multiplier are the standard 64-bit ones.
  uint64_t H = 1469598103934665603ull;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      H ^= (v >> (8 * i)) & 0xFF;
      H *= 1099511628211ull;
    }
  }
  // The mantissa goes in before the sign and exponent; swapping them would change every digest.
  void Add(Float80 x) {
    Add(x.Mantissa());
    Add(x.SignExponent());
  }
};

QString OpName(TOp op) {
  static const char* names[] = {"+", "-", "*", "/"};
  // Indexed by the enum's order, which must stay Add, Sub, Mul, Div.
  return QString::fromLatin1(names[int(op)]);
}

}  // namespace

class Float80Test : public QObject {
  Q_OBJECT

 private slots:
  void arithmeticMatchesTheX87_data();
  void arithmeticMatchesTheX87();
  void roundingAtTheEdges_data();
  void roundingAtTheEdges();
  void conversionsMatchTheX87();
  void floorAndScaling();
};

// Millions of random operand pairs per kind; the digest pins the results where there is no
// x87 unit to ask.
void Float80Test::arithmeticMatchesTheX87_data() {
  QTest::addColumn<bool>("decimalLike");
  QTest::addColumn<int>("pairs");
  QTest::addColumn<QString>("digest");
  QTest::newRow("random bit patterns") << false << 1500000 << "7cbc4e0ca92a8c13";
  QTest::newRow("decimal-like values") << true << 500000 << "46b21db1b7e28570";
}

void Float80Test::arithmeticMatchesTheX87() {
  QFETCH(bool, decimalLike);
  QFETCH(int, pairs);
  QFETCH(QString, digest);
  TOperands operands(decimalLike ? 24 : 80);
  std::mt19937_64 random(decimalLike ? 2024 : 1980);
  TDigest sum;
  for (int i = 0; i < pairs; ++i) {
    Float80 a, b;
    if (decimalLike) {
      a = DecimalLike(random);
      b = DecimalLike(random);
      // Only a is negated, so the decimal rows always have a positive b.
      if (random() & 1) a = -a;
    } else {
      a = operands.NextKept();
      b = operands.Next();
    }
    for (TOp op : {TOp::Add, TOp::Sub, TOp::Mul, TOp::Div}) {
      const Float80 soft = Apply(op, a, b);
      sum.Add(soft);
      if (HostIsX87) {
        const Float80 hard = NativeApply(op, a, b);
        // Bits are compared rather than values, so NaN payloads and signs, and the sign of zero,
        // must match too.
        if (hard.Mantissa() != soft.Mantissa() || hard.SignExponent() != soft.SignExponent())
          QFAIL(qPrintable(QStringLiteral("%1 %2 %3: x87 %4, soft %5")
                               .arg(Bits(a), OpName(op), Bits(b), Bits(hard), Bits(soft))));
      }
    }
    const int order = Float80::Compare(a, b);
    // Adding 1 maps the four Compare codes from -1 to 2 onto 0 to 3 for the digest.
    sum.Add(uint64_t(order + 1));
    if (HostIsX87 && order != NativeCompare(a, b))
      QFAIL(qPrintable(QStringLiteral("compare %1 %2: %3").arg(Bits(a), Bits(b)).arg(order)));
    // For an unordered pair (order 2), ==, < and >= must all be false.
    if ((a == b) != (order == 0) || (a < b) != (order == -1) || (a >= b) != (order == 1 || order == 0))
      QFAIL(qPrintable(QStringLiteral("comparison operators of %1 %2").arg(Bits(a), Bits(b))));
  }
  char hex[20];
  // %llx drops leading zeros, so an expected digest must be written without them.
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(sum.H));
  QCOMPARE(QString::fromLatin1(hex), digest);
}

// Hand-picked cases where rounding decides: exact halves either way, a half with a bit beyond
// it, the step into denormals and out of them, overflow, signed zeros.
void Float80Test::roundingAtTheEdges_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("op");
  QTest::addColumn<QString>("b");
  QTest::addColumn<QString>("result");
  const QString one = "3fff:8000000000000000";
  // Exponent 3fbf is 64 below that of 1, so b is 2^-64, half a unit in the last place of 1. The
  // tie goes to the even mantissa, which stays 8000000000000000.
  QTest::newRow("half to even, stays") << one << "+" << "3fbf:8000000000000000" << one;
  // The mantissa ends in 1, which is odd, so the tie rounds up to the even ...2.
  QTest::newRow("half to even, up") << "3fff:8000000000000001" << "+" << "3fbf:8000000000000000"
                                    << "3fff:8000000000000002";
  // The extra low bit of b puts the sum just past the halfway point, so it rounds up even from an
  // even mantissa.
  QTest::newRow("more than half") << one << "+" << "3fbf:8000000000000001" << "3fff:8000000000000001";
  // All ones plus half a unit rounds up and carries out of the mantissa. The result is 2: exponent
  // 4000, mantissa 8000000000000000.
  QTest::newRow("carry into the exponent") << "3fff:ffffffffffffffff" << "+" << "3fbf:8000000000000000"
                                           << "4000:8000000000000000";
  // 1 - 2^-64 is exact: exponent 3ffe with all 64 mantissa bits set.
  QTest::newRow("just below one") << one << "-" << "3fbf:8000000000000000" << "3ffe:ffffffffffffffff";
  QTest::newRow("x - x is +0") << one << "-" << one << "0000:0000000000000000";
  QTest::newRow("-0 + -0 is -0") << "8000:0000000000000000" << "+" << "8000:0000000000000000"
                                 << "8000:0000000000000000";
  // The largest finite value times 2 overflows to +infinity, which is exponent 7fff with only the
  // integer bit set.
  QTest::newRow("overflow") << "7ffe:ffffffffffffffff" << "*" << "4000:8000000000000000"
                            << "7fff:8000000000000000";
  // Half the smallest normal is a denormal. It keeps the same scale with exponent field 0, so the
  // mantissa's top bit moves one place right.
  QTest::newRow("into denormals") << "0001:8000000000000000" << "/" << "4000:8000000000000000"
                                  << "0000:4000000000000000";
  // Half the smallest denormal is an exact tie between 0 and that denormal; ties to even gives
  // zero.
  QTest::newRow("denormal half to even") << "0000:0000000000000001" << "*" << "3ffe:8000000000000000"
                                         << "0000:0000000000000000";
  // The largest denormal plus one unit fills the integer bit. That is the smallest normal,
  // exponent 0001.
  QTest::newRow("denormal up to smallest normal") << "0000:7fffffffffffffff" << "+"
                                                  << "0000:0000000000000001" << "0001:8000000000000000";
  QTest::newRow("underflow to zero keeps the sign") << "8001:8000000000000000" << "*"
                                                    << "0001:8000000000000000" << "8000:0000000000000000";
  // -1 / 0 gives -infinity; the sign comes from the operands.
  QTest::newRow("division by zero") << "bfff:8000000000000000" << "/" << "0000:0000000000000000"
                                    << "ffff:8000000000000000";
  // 0/0 gives the x87's default NaN: sign set, quiet bit set, no payload.
  QTest::newRow("0/0 is the default NaN") << "0000:0000000000000000" << "/" << "0000:0000000000000000"
                                          << "ffff:c000000000000000";
  // The payload bit 1 survives and bit 62 is set to quiet it.
  QTest::newRow("a signalling NaN is quieted")
      << "7fff:8000000000000001" << "+" << one << "7fff:c000000000000001";
  // Exponent 4000 with the integer bit clear is an unnormal, which the x87 refuses, so the result
  // is the default NaN.
  QTest::newRow("an unnormal is refused") << "4000:4000000000000000" << "*" << one << "ffff:c000000000000000";
}

void Float80Test::roundingAtTheEdges() {
  QFETCH(QString, a);
  QFETCH(QString, op);
  QFETCH(QString, b);
  QFETCH(QString, result);
  // Expects "ssss:mmmmmmmmmmmmmmmm"; substr(5) skips the colon.
  auto parse = [](const QString& S) {
    const std::string t = S.toStdString();
    return Float80::FromBits(uint16_t(std::stoul(t.substr(0, 4), nullptr, 16)),
                             std::stoull(t.substr(5), nullptr, 16));
  };
  // Any other op text counts as division.
  const TOp kind = op == "+" ? TOp::Add : op == "-" ? TOp::Sub : op == "*" ? TOp::Mul : TOp::Div;
  QCOMPARE(Bits(Apply(kind, parse(a), parse(b))), result);
  // On an x87 host each row is also checked against the hardware, so an expected result that the
  // x87 does not give fails there.
  if (HostIsX87) QCOMPARE(Bits(NativeApply(kind, parse(a), parse(b))), result);
}

// Integers and doubles come in exactly; a Float80 goes out to double rounded to nearest,
// denormal doubles included.
void Float80Test::conversionsMatchTheX87() {
  std::mt19937_64 random(53);
  TOperands operands(11);
  for (int i = 0; i < 300000; ++i) {
    // Shifting by 0 to 63 spreads the magnitudes, down to zero.
    const uint64_t u = random() >> (random() % 64);
    // The shift of a signed value keeps its sign while shrinking the magnitude.
    const int64_t s = int64_t(random()) >> (random() % 64);
    uint64_t doubleBits = random();
    // The mask keeps the sign and mantissa and clears the exponent, giving a denormal double or a
    // signed zero.
    if (i % 4 == 0) doubleBits &= 0x800FFFFFFFFFFFFFull;  // denormal doubles
    double d;
    std::memcpy(&d, &doubleBits, sizeof d);
    const Float80 x = operands.Next();
    const double out = static_cast<double>(x);
    if (HostIsX87) {
      QCOMPARE(Bits(Float80(u)), Bits(Float80(static_cast<long double>(u))));
      QCOMPARE(Bits(Float80(s)), Bits(Float80(static_cast<long double>(s))));
      // NaN doubles are left out of the bit comparison of the exact conversion.
      if (!std::isnan(d)) QCOMPARE(Bits(Float80(d)), Bits(Float80(static_cast<long double>(d))));
      const double want = static_cast<double>(Native(x));
      // Two NaNs pass whatever their bits. Otherwise the bytes must match, so +0 and -0, or
      // results one unit apart, fail.
      if (!(std::isnan(want) && std::isnan(out)) && std::memcmp(&want, &out, sizeof out) != 0)
        QFAIL(qPrintable(QStringLiteral("%1 to double: %2, not %3")
                             .arg(Bits(x))
                             .arg(out, 0, 'g', 17)
                             .arg(want, 0, 'g', 17)));
    }
    // Every non-NaN double must come back unchanged, denormals included.
    if (!std::isnan(d)) QCOMPARE(static_cast<double>(Float80(d)), d);
    // After >> 11 at most 53 bits remain, so the value is exact in a double and survives both
    // conversions.
    QCOMPARE(static_cast<uint64_t>(static_cast<double>(Float80(uint64_t(u) >> 11))), u >> 11);
  }
  QVERIFY(std::isnan(static_cast<double>(std::numeric_limits<Float80>::quiet_NaN())));
  // The largest Float80 is beyond the double range and must round to infinity.
  QVERIFY(std::isinf(static_cast<double>(std::numeric_limits<Float80>::max())));
}

void Float80Test::floorAndScaling() {
  TOperands operands(7);
  for (int i = 0; i < 300000; ++i) {
    const Float80 x = operands.Next();
    // Draws a second operand only for its mantissa, giving a scale in -100 to 99.
    const int n = int(operands.Next().Mantissa() % 200) - 100;
    // Encodings that are not supported, and NaNs, are not compared with the library here.
    if (HostIsX87 && x.IsSupported() && !x.IsNan()) {
      QCOMPARE(Bits(Float80::Floor(x)), Bits(Float80(std::floor(Native(x)))));
      QCOMPARE(Bits(Float80::Ldexp(x, n)), Bits(Float80(std::ldexp(Native(x), n))));
    }
  }
  // Floor rounds toward minus infinity, so negative fractions go down: -2.5 becomes -3.
  QCOMPARE(Bits(Float80::Floor(Float80(-2.5))), Bits(Float80(-3)));
  QCOMPARE(Bits(Float80::Floor(Float80(-0.25))), Bits(Float80(-1)));
  QCOMPARE(Bits(Float80::Floor(Float80(0.75))), Bits(Float80(0)));
  // The smallest denormal is 2^-16445, so 3·2^-16446 is one and a half of it.
  QCOMPARE(Bits(Float80::Ldexp(Float80(3), -16446)),
           Bits(Float80::FromBits(0, 2)));  // 1.5 denormal units: to even
}

// APPLESS: the tests need no QApplication.
QTEST_APPLESS_MAIN(Float80Test)
#include "Float80Test.moc"
