// Decimal reading and writing of extended reals, the engine's own, against the C library's
// where long double is the x87 format, on random and halfway inputs.
#include "EngineTestSupport.h"
#include "engine/EngineInternal.h"

#include <QtTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <random>

using namespace Parser;
using namespace EngineTest;

namespace {

constexpr bool HostIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

QString Bits(Float X) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04x:%016llx", unsigned{SignExponentOf(X)}, static_cast<unsigned long long>(MantissaOf(X)));
  return QString::fromLatin1(Text);
}

// A decimal string times a small factor, for exact halfway values.
std::string Times(const std::string& Digits, unsigned Factor) {
  std::string Out(Digits.size(), '0');
  unsigned Carry = 0;
  for (size_t I = Digits.size(); I-- > 0;) {
    const unsigned V = unsigned(Digits[I] - '0') * Factor + Carry;
    Out[I] = char('0' + V % 10);
    Carry = V / 10;
  }
  while (Carry) {
    Out.insert(Out.begin(), char('0' + Carry % 10));
    Carry /= 10;
  }
  return Out;
}

// The exact decimal text of the point halfway between M * 2^-K and the next value up.
std::string Halfway(uint64_t M, int K) {
  // (2M + 1) / 2^(K + 1) = (2M + 1) * 5^(K + 1) / 10^(K + 1).
  std::string Digits = std::to_string(M);
  Digits = Times(Digits, 2);
  Digits.back() = char(Digits.back() + 1);  // 2M ends in an even digit
  for (int I = 0; I <= K; ++I) Digits = Times(Digits, 5);
  return Digits + "e-" + std::to_string(K + 1);
}

// The C library's reading: strtold, its errors as not converting.
bool LibraryRead(const std::string& Text, Float& X) {
  long double V = 0;
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (R.ec != std::errc() || R.ptr != Text.data() + Text.size()) return false;
  X = V;
  return true;
}

}  // namespace

class DecimalTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ResetEngine(); }
  void readingIsCorrectlyRounded_data();
  void readingIsCorrectlyRounded();
  void writingIsCorrectlyRounded();
  void eighteenthDigitIsRight_data();
  void eighteenthDigitIsRight();
  void automaticDecimalsUseTheRoundedLogarithm();
};

void DecimalTest::readingIsCorrectlyRounded_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("short") << "short";
  QTest::newRow("long mantissas") << "long";
  QTest::newRow("whole range") << "range";
  QTest::newRow("halfway") << "halfway";
}

// Random texts of each kind read by ParseDecimal and by the library, bit for bit.
void DecimalTest::readingIsCorrectlyRounded() {
  QFETCH(QString, kind);
  if (!LibraryReadsExactly()) QSKIP("the C library's reading is no reference here (another format, or not correctly rounded)");
  std::mt19937_64 Random(std::hash<std::string>()(kind.toStdString()));
  for (int I = 0; I < 40000; ++I) {
    std::string Text;
    if (kind == "halfway") {
      const uint64_t M = Random() | (uint64_t{1} << 63);
      Text = Halfway(M, 1 + int(Random() % 80));
      if (I % 3 == 1) Text.insert(Text.find('e'), "000000000000000000001");  // just above
      if (I % 3 == 2) {  // just below: the last digit one less, then nines
        size_t E = Text.find('e');
        size_t P = E - 1;
        while (Text[P] == '0') Text[P--] = '9';
        --Text[P];
        Text.insert(E, "9999999999999");
      }
    } else {
      const int Digits = kind == "long" ? 19 + int(Random() % 40) : 1 + int(Random() % 19);
      for (int D = 0; D < Digits; ++D) Text += char('0' + Random() % 10);
      if (Random() % 2) Text.insert(Random() % (Text.size() + 1), 1, '.');
      const int Exp = kind == "range" ? int(Random() % 9900) - 4950 : int(Random() % 60) - 30;
      if (kind == "range" || Random() % 2) Text += "e" + std::to_string(Exp);
      if (Random() % 4 == 0) Text.insert(0, "-");
    }
    Float Mine = 7, Library = 7;
    const bool Ok = ParseDecimal(String(Text.begin(), Text.end()), Mine);
    const bool LibraryOk = LibraryRead(Text, Library);
    if (Ok != LibraryOk || (Ok && Bits(Mine) != Bits(Library)))
      QFAIL(qPrintable(QStringLiteral("%1: %2 %3, library %4 %5")
                           .arg(QString::fromStdString(Text)).arg(int(Ok)).arg(Bits(Mine)).arg(int(LibraryOk)).arg(Bits(Library))));
  }
}

// Significant digits of any value, denormals and the largest included, as the library's
// "%.*Le" writes them (ties to even).
void DecimalTest::writingIsCorrectlyRounded() {
  if (!HostIsX87) QSKIP("the library writes another format here");
  std::mt19937_64 Random(21);
  for (int I = 0; I < 30000; ++I) {
    const uint16_t E = uint16_t(I % 5 == 0 ? Random() % 0x7FFF : 16383 - 200 + Random() % 400);
    const uint64_t M = E == 0 ? Random() >> (Random() % 64) : Random() | (uint64_t{1} << 63);
    Float X = FloatFromBits(uint16_t(E | ((Random() & 1) << 15)), M);
    if (I % 7 == 0) X = Float(int64_t(Random() % 100000) - 50000) / detail::Pow10(int(Random() % 5));  // exact halves
    const int Precision = I % 3 == 0 ? 14 : I % 3 == 1 ? 17 : 20;
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.*Le", Precision, static_cast<long double>(X));
    QCOMPARE(ScientificText(X, Precision), std::string(Buf));
  }
}

// The last of 18 digits of a quotient, which a mantissa cut to 64 bits of a wider format got
// wrong.
void DecimalTest::eighteenthDigitIsRight_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::newRow("quotient") << "513966372824575986/848314123" << "605,867,990.275786068";
  QTest::newRow("third") << "1/3" << "0.333333333333333333";
  QTest::newRow("below one") << "2/3" << "0.666666666666666667";
}

void DecimalTest::eighteenthDigitIsRight() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(Q(FormatValue(Evaluate(ParserState, U16(text)), 18, u'A', u'N')), shown);
}

// log10 rounded by exact comparison with 10^(k - 1/2) agrees with the logarithm wherever the
// logarithm is not within its own error of the edge, and is right at the edges.
void DecimalTest::automaticDecimalsUseTheRoundedLogarithm() {
  std::mt19937_64 Random(10);
  for (int I = 0; I < 100000; ++I) {
    const Float X = Ldexp(Float(Random() | (uint64_t{1} << 63)), int(Random() % 120) - 123);
    if (X < FloatFromBits(0x3FC3, 0x9392EE8E921D5D07ULL) || !(X < Float(1000000000000000000ull))) continue;
    const long double L = std::log10(static_cast<long double>(X));
    if (std::fabs(L - std::nearbyint(L)) > 0.4999999L) continue;
    QCOMPARE(detail::RoundedLog10(X), int(std::lrint(L)));
  }
  // The two extended reals either side of 10^(1/2) and of 10^(-5/2).
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x4000, 0xCA62C1D6D2DA9490ULL)), 0);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x4000, 0xCA62C1D6D2DA9491ULL)), 1);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x3FF6, 0xCF3E37219C85B6D9ULL)), -3);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x3FF6, 0xCF3E37219C85B6DAULL)), -2);
}

QTEST_APPLESS_MAIN(DecimalTest)
#include "DecimalTest.moc"
