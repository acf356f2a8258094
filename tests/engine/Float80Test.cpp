// The software extended real against the x87 unit, bit for bit, where the machine has one; and
// everywhere against a digest of its results taken on such a machine.
#include "engine/Float80.h"

#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using Parser::Float80;

namespace {

constexpr bool HostIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// Bits of a value: sign and exponent, then the mantissa.
QString Bits(Float80 X) {
  return QStringLiteral("%1:%2").arg(X.SignExponent(), 4, 16, QLatin1Char('0')).arg(X.Mantissa(), 16, 16, QLatin1Char('0'));
}

// Operands that reach every path: normals over the whole range, denormals and pseudo-denormals,
// values near overflow, special values, encodings the x87 refuses, sparse mantissas that make
// exact and halfway results, and operands close to another that cancel.
class TOperands {
 public:
  explicit TOperands(uint64_t Seed) : m_random(Seed) {}

  Float80 Next() {
    const uint64_t M = m_random();
    const uint16_t Sign = (m_random() & 1) ? 0x8000 : 0;
    switch (m_random() % 12) {
      case 0: case 1: case 2:
        return Float80::FromBits(uint16_t(Sign | (1 + m_random() % 0x7FFE)), M | (uint64_t{1} << 63));
      case 3:  // around 1, where sums and products of money live
        return Float80::FromBits(uint16_t(Sign | (16383 - 40 + m_random() % 100)), M | (uint64_t{1} << 63));
      case 4: {  // denormals, pseudo-denormals and the smallest normals
        const uint16_t E = uint16_t(m_random() % 3 == 0 ? 0 : m_random() % 70);
        const uint64_t Mant = E == 0 ? M >> (m_random() % 64) : M | (uint64_t{1} << 63);
        return Float80::FromBits(uint16_t(Sign | E), Mant);
      }
      case 5:
        return Float80::FromBits(uint16_t(Sign | (0x7FFE - m_random() % 70)), M | (uint64_t{1} << 63));
      case 6: {
        static const Float80 Special[] = {
            Float80::FromBits(0, 0), std::numeric_limits<Float80>::infinity(),
            std::numeric_limits<Float80>::quiet_NaN(), std::numeric_limits<Float80>::signaling_NaN(),
            std::numeric_limits<Float80>::max(), std::numeric_limits<Float80>::min(),
            std::numeric_limits<Float80>::denorm_min(), Float80(1), Float80(3),
            Float80::FromBits(0x7FFF, (uint64_t{3} << 62) | (M >> 2)),  // quiet NaN, payload
            Float80::FromBits(0x7FFF, (uint64_t{1} << 63) | (M >> 2) | 1)};  // signalling
        const Float80 X = Special[m_random() % (sizeof Special / sizeof Special[0])];
        return Float80::FromBits(uint16_t(X.SignExponent() | Sign), X.Mantissa());
      }
      case 7:  // any 80 bits: unnormals, pseudo-infinities and pseudo-NaNs too
        return Float80::FromBits(uint16_t(m_random()), M);
      case 8: case 9: {  // few mantissa bits: exact results and exact halves
        uint64_t Mant = uint64_t{1} << 63;
        for (int I = int(m_random() % 4); I >= 0; --I) Mant |= uint64_t{1} << (m_random() % 64);
        return Float80::FromBits(uint16_t(Sign | (16383 - 70 + m_random() % 140)), Mant);
      }
      default: {  // near the operand before: cancellation, and sums one bit past the mantissa
        const int Shift = int(m_random() % 70);
        uint16_t E = uint16_t((m_last.SignExponent() & 0x7FFF) - (m_random() % 3 == 0 ? Shift : 0));
        if (E == 0 || E >= 0x7FFF) E = 16383;
        const uint64_t Mant = (m_last.Mantissa() ^ (M >> (m_random() % 64))) | (uint64_t{1} << 63);
        return Float80::FromBits(uint16_t(Sign | E), Mant);
      }
    }
  }
  Float80 NextKept() { return m_last = Next(); }

 private:
  std::mt19937_64 m_random;
  Float80 m_last = Float80(1);
};

// Amounts as the engine makes them: up to 18 digits over a power of ten, and their results.
Float80 DecimalLike(std::mt19937_64& Random) {
  const uint64_t Digits = Random() % 1000000000000000000ull;
  const int Fraction = int(Random() % 19);
  Float80 Scale = 1;
  for (int I = 0; I < Fraction; ++I) Scale *= 10;
  return Float80(Digits >> (Random() % 60)) / Scale;
}

enum class TOp { Add, Sub, Mul, Div };

Float80 Apply(TOp Op, Float80 A, Float80 B) {
  switch (Op) {
    case TOp::Add: return A + B;
    case TOp::Sub: return A - B;
    case TOp::Mul: return A * B;
    default: return A / B;
  }
}

long double Native(Float80 X) { return static_cast<long double>(X); }

// What the x87 unit gives, read back as bits; only meaningful where the host is x87.
Float80 NativeApply(TOp Op, Float80 A, Float80 B) {
  volatile long double X = Native(A), Y = Native(B);
  long double R = 0;
  switch (Op) {
    case TOp::Add: R = X + Y; break;
    case TOp::Sub: R = X - Y; break;
    case TOp::Mul: R = X * Y; break;
    default: R = X / Y; break;
  }
  return Float80(R);
}

int NativeCompare(Float80 A, Float80 B) {
  volatile long double X = Native(A), Y = Native(B);
  if (X < Y) return -1;
  if (X > Y) return 1;
  if (X == Y) return 0;
  return 2;
}

// A running digest of result bits, the same on every machine.
struct TDigest {
  uint64_t H = 1469598103934665603ull;
  void Add(uint64_t V) {
    for (int I = 0; I < 8; ++I) {
      H ^= (V >> (8 * I)) & 0xFF;
      H *= 1099511628211ull;
    }
  }
  void Add(Float80 X) {
    Add(X.Mantissa());
    Add(X.SignExponent());
  }
};

const char* OpName(TOp Op) {
  static const char* Names[] = {"+", "-", "*", "/"};
  return Names[int(Op)];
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
  TOperands Operands(decimalLike ? 24 : 80);
  std::mt19937_64 Random(decimalLike ? 2024 : 1980);
  TDigest Digest;
  for (int I = 0; I < pairs; ++I) {
    Float80 A, B;
    if (decimalLike) {
      A = DecimalLike(Random);
      B = DecimalLike(Random);
      if (Random() & 1) A = -A;
    } else {
      A = Operands.NextKept();
      B = Operands.Next();
    }
    for (TOp Op : {TOp::Add, TOp::Sub, TOp::Mul, TOp::Div}) {
      const Float80 Soft = Apply(Op, A, B);
      Digest.Add(Soft);
      if (HostIsX87) {
        const Float80 Hard = NativeApply(Op, A, B);
        if (Hard.Mantissa() != Soft.Mantissa() || Hard.SignExponent() != Soft.SignExponent())
          QFAIL(qPrintable(QStringLiteral("%1 %2 %3: x87 %4, soft %5")
                               .arg(Bits(A), OpName(Op), Bits(B), Bits(Hard), Bits(Soft))));
      }
    }
    const int Order = Float80::Compare(A, B);
    Digest.Add(uint64_t(Order + 1));
    if (HostIsX87 && Order != NativeCompare(A, B))
      QFAIL(qPrintable(QStringLiteral("compare %1 %2: %3").arg(Bits(A), Bits(B)).arg(Order)));
    if ((A == B) != (Order == 0) || (A < B) != (Order == -1) || (A >= B) != (Order == 1 || Order == 0))
      QFAIL(qPrintable(QStringLiteral("comparison operators of %1 %2").arg(Bits(A), Bits(B))));
  }
  QCOMPARE(QString::number(Digest.H, 16), digest);
}

// Hand-picked cases where rounding decides: exact halves either way, a half with a bit beyond
// it, the step into denormals and out of them, overflow, signed zeros.
void Float80Test::roundingAtTheEdges_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("op");
  QTest::addColumn<QString>("b");
  QTest::addColumn<QString>("result");
  const QString One = "3fff:8000000000000000";
  QTest::newRow("half to even, stays") << One << "+" << "3fbf:8000000000000000" << One;
  QTest::newRow("half to even, up") << "3fff:8000000000000001" << "+" << "3fbf:8000000000000000"
                                    << "3fff:8000000000000002";
  QTest::newRow("more than half") << One << "+" << "3fbf:8000000000000001" << "3fff:8000000000000001";
  QTest::newRow("carry into the exponent") << "3fff:ffffffffffffffff" << "+" << "3fbf:8000000000000000"
                                           << "4000:8000000000000000";
  QTest::newRow("just below one") << One << "-" << "3fbf:8000000000000000" << "3ffe:ffffffffffffffff";
  QTest::newRow("x - x is +0") << One << "-" << One << "0000:0000000000000000";
  QTest::newRow("-0 + -0 is -0") << "8000:0000000000000000" << "+" << "8000:0000000000000000"
                                  << "8000:0000000000000000";
  QTest::newRow("overflow") << "7ffe:ffffffffffffffff" << "*" << "4000:8000000000000000"
                            << "7fff:8000000000000000";
  QTest::newRow("into denormals") << "0001:8000000000000000" << "/" << "4000:8000000000000000"
                                  << "0000:4000000000000000";
  QTest::newRow("denormal half to even") << "0000:0000000000000001" << "*" << "3ffe:8000000000000000"
                                         << "0000:0000000000000000";
  QTest::newRow("denormal up to smallest normal") << "0000:7fffffffffffffff" << "+"
                                                  << "0000:0000000000000001" << "0001:8000000000000000";
  QTest::newRow("underflow to zero keeps the sign") << "8001:8000000000000000" << "*"
                                                    << "0001:8000000000000000" << "8000:0000000000000000";
  QTest::newRow("division by zero") << "bfff:8000000000000000" << "/" << "0000:0000000000000000"
                                    << "ffff:8000000000000000";
  QTest::newRow("0/0 is the default NaN") << "0000:0000000000000000" << "/" << "0000:0000000000000000"
                                          << "ffff:c000000000000000";
  QTest::newRow("a signalling NaN is quieted") << "7fff:8000000000000001" << "+" << One
                                               << "7fff:c000000000000001";
  QTest::newRow("an unnormal is refused") << "4000:4000000000000000" << "*" << One << "ffff:c000000000000000";
}

void Float80Test::roundingAtTheEdges() {
  QFETCH(QString, a);
  QFETCH(QString, op);
  QFETCH(QString, b);
  QFETCH(QString, result);
  auto Parse = [](const QString& S) {
    return Float80::FromBits(uint16_t(S.left(4).toUInt(nullptr, 16)), S.mid(5).toULongLong(nullptr, 16));
  };
  const TOp Op = op == "+" ? TOp::Add : op == "-" ? TOp::Sub : op == "*" ? TOp::Mul : TOp::Div;
  QCOMPARE(Bits(Apply(Op, Parse(a), Parse(b))), result);
  if (HostIsX87) QCOMPARE(Bits(NativeApply(Op, Parse(a), Parse(b))), result);
}

// Integers and doubles come in exactly; a Float80 goes out to double rounded to nearest,
// denormal doubles included.
void Float80Test::conversionsMatchTheX87() {
  std::mt19937_64 Random(53);
  TOperands Operands(11);
  for (int I = 0; I < 300000; ++I) {
    const uint64_t U = Random() >> (Random() % 64);
    const int64_t S = int64_t(Random()) >> (Random() % 64);
    uint64_t DoubleBits = Random();
    if (I % 4 == 0) DoubleBits &= 0x800FFFFFFFFFFFFFull;  // denormal doubles
    double D;
    std::memcpy(&D, &DoubleBits, sizeof D);
    const Float80 X = Operands.Next();
    const double Out = static_cast<double>(X);
    if (HostIsX87) {
      QCOMPARE(Bits(Float80(U)), Bits(Float80(static_cast<long double>(U))));
      QCOMPARE(Bits(Float80(S)), Bits(Float80(static_cast<long double>(S))));
      if (!std::isnan(D)) QCOMPARE(Bits(Float80(D)), Bits(Float80(static_cast<long double>(D))));
      const double Want = static_cast<double>(Native(X));
      if (!(std::isnan(Want) && std::isnan(Out)) && std::memcmp(&Want, &Out, sizeof Out) != 0)
        QFAIL(qPrintable(QStringLiteral("%1 to double: %2, not %3").arg(Bits(X)).arg(Out, 0, 'g', 17).arg(Want, 0, 'g', 17)));
    }
    if (!std::isnan(D)) QCOMPARE(static_cast<double>(Float80(D)), D);
    QCOMPARE(static_cast<uint64_t>(static_cast<double>(Float80(uint64_t(U) >> 11))), U >> 11);
  }
  QVERIFY(std::isnan(static_cast<double>(std::numeric_limits<Float80>::quiet_NaN())));
  QVERIFY(std::isinf(static_cast<double>(std::numeric_limits<Float80>::max())));
}

void Float80Test::floorAndScaling() {
  TOperands Operands(7);
  for (int I = 0; I < 300000; ++I) {
    const Float80 X = Operands.Next();
    const int N = int(Operands.Next().Mantissa() % 200) - 100;
    if (HostIsX87 && X.IsSupported() && !X.IsNan()) {
      QCOMPARE(Bits(Float80::Floor(X)), Bits(Float80(std::floor(Native(X)))));
      QCOMPARE(Bits(Float80::Ldexp(X, N)), Bits(Float80(std::ldexp(Native(X), N))));
    }
  }
  QCOMPARE(Bits(Float80::Floor(Float80(-2.5))), Bits(Float80(-3)));
  QCOMPARE(Bits(Float80::Floor(Float80(-0.25))), Bits(Float80(-1)));
  QCOMPARE(Bits(Float80::Floor(Float80(0.75))), Bits(Float80(0)));
  QCOMPARE(Bits(Float80::Ldexp(Float80(3), -16446)), Bits(Float80::FromBits(0, 2)));  // 1.5 denormal units: to even
}

QTEST_APPLESS_MAIN(Float80Test)
#include "Float80Test.moc"
