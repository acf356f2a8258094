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

QString Bits(Float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", unsigned{SignExponentOf(x)},
                static_cast<unsigned long long>(MantissaOf(x)));
  return QString::fromLatin1(text);
}

// A decimal string times a small factor, for exact halfway values.
std::string Times(const std::string& digits, unsigned factor) {
  std::string out(digits.size(), '0');
  unsigned carry = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    const unsigned v = unsigned(digits[i] - '0') * factor + carry;
    out[i] = char('0' + v % 10);
    carry = v / 10;
  }
  while (carry) {
    out.insert(out.begin(), char('0' + carry % 10));
    carry /= 10;
  }
  return out;
}

// The exact decimal text of the point halfway between M * 2^-K and the next value up.
std::string Halfway(uint64_t m, int k) {
  // (2M + 1) / 2^(K + 1) = (2M + 1) * 5^(K + 1) / 10^(K + 1).
  std::string digits = std::to_string(m);
  digits = Times(digits, 2);
  digits.back() = char(digits.back() + 1);  // 2M ends in an even digit
  for (int i = 0; i <= k; ++i) digits = Times(digits, 5);
  return digits + "e-" + std::to_string(k + 1);
}

// The C library's reading: strtold, its errors as not converting.
bool LibraryRead(const std::string& Text, Float& x) {
  long double v = 0;
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
  x = v;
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
  if (!LibraryReadsExactly())
    QSKIP("the C library's reading is no reference here (another format, or not correctly rounded)");
  std::mt19937_64 random(std::hash<std::string>()(kind.toStdString()));
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    if (kind == "halfway") {
      const uint64_t m = random() | (uint64_t{1} << 63);
      text = Halfway(m, 1 + int(random() % 80));
      if (i % 3 == 1) text.insert(text.find('e'), "000000000000000000001");  // just above
      if (i % 3 == 2) {  // just below: the last digit one less, then nines
        size_t e = text.find('e');
        size_t p = e - 1;
        while (text[p] == '0') text[p--] = '9';
        --text[p];
        text.insert(e, "9999999999999");
      }
    } else {
      const int digits = kind == "long" ? 19 + int(random() % 40) : 1 + int(random() % 19);
      for (int d = 0; d < digits; ++d) text += char('0' + random() % 10);
      if (random() % 2) text.insert(random() % (text.size() + 1), 1, '.');
      const int exp = kind == "range" ? int(random() % 9900) - 4950 : int(random() % 60) - 30;
      if (kind == "range" || random() % 2) text += "e" + std::to_string(exp);
      if (random() % 4 == 0) text.insert(0, "-");
    }
    Float mine = 7, library = 7;
    const bool ok = ParseDecimal(String(text.begin(), text.end()), mine);
    const bool libraryOk = LibraryRead(text, library);
    if (ok != libraryOk || (ok && Bits(mine) != Bits(library)))
      QFAIL(qPrintable(QStringLiteral("%1: %2 %3, library %4 %5")
                           .arg(QString::fromStdString(text))
                           .arg(int(ok))
                           .arg(Bits(mine))
                           .arg(int(libraryOk))
                           .arg(Bits(library))));
  }
}

// Significant digits of any value, denormals and the largest included, as the library's
// "%.*Le" writes them (ties to even).
void DecimalTest::writingIsCorrectlyRounded() {
  if (!HostIsX87) QSKIP("the library writes another format here");
  std::mt19937_64 random(21);
  for (int i = 0; i < 30000; ++i) {
    const uint16_t e = uint16_t(i % 5 == 0 ? random() % 0x7FFF : 16383 - 200 + random() % 400);
    const uint64_t m = e == 0 ? random() >> (random() % 64) : random() | (uint64_t{1} << 63);
    Float x = FloatFromBits(uint16_t(e | ((random() & 1) << 15)), m);
    if (i % 7 == 0)
      x = Float(int64_t(random() % 100000) - 50000) / detail::Pow10(int(random() % 5));  // exact halves
    const int precision = i % 3 == 0 ? 14 : i % 3 == 1 ? 17 : 20;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", precision, static_cast<long double>(x));
    QCOMPARE(ScientificText(x, precision), std::string(buf));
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
  std::mt19937_64 random(10);
  for (int i = 0; i < 100000; ++i) {
    const Float x = Ldexp(Float(random() | (uint64_t{1} << 63)), int(random() % 120) - 123);
    if (x < FloatFromBits(0x3FC3, 0x9392EE8E921D5D07ULL) || !(x < Float(1000000000000000000ull))) continue;
    const long double l = std::log10(static_cast<long double>(x));
    if (std::fabs(l - std::nearbyint(l)) > 0.4999999L) continue;
    QCOMPARE(detail::RoundedLog10(x), int(std::lrint(l)));
  }
  // The two extended reals either side of 10^(1/2) and of 10^(-5/2).
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x4000, 0xCA62C1D6D2DA9490ULL)), 0);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x4000, 0xCA62C1D6D2DA9491ULL)), 1);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x3FF6, 0xCF3E37219C85B6D9ULL)), -3);
  QCOMPARE(detail::RoundedLog10(FloatFromBits(0x3FF6, 0xCF3E37219C85B6DAULL)), -2);
}

QTEST_APPLESS_MAIN(DecimalTest)
#include "DecimalTest.moc"
