// Display text of results, token text and formula text.
#include "EngineTestSupport.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <random>

using namespace Parser;
using namespace EngineTest;

class FormatterTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts from a reset engine with the usual rates. Currency format 1 writes the sign
  // after the amount ("5·$"), and 0 writes it before ("$·5").
  void init() {
    ResetEngine();
    SetUsualRates();
    FormatSettings.CurrencyFormat = 1;
  }
  void cleanupTestCase() { ResetEngine(); }

  void displayText_data();
  void displayText();
  void displayFaults_data();
  void displayFaults();
  void formulaText_data();
  void formulaText();
  void tokenText_data();
  void tokenText();
  void digitsMatchTheLibrary();
  void shownFormulaIsTheWholeOneCut();
};

void FormatterTest::displayText_data() {
  QTest::addColumn<QString>("tag");
  QTest::addColumn<QString>("value");  // a decimal, or an expression to evaluate after "="
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("metric");
  QTest::addColumn<QString>("settings");  // decimal separator, thousand separator ("_" none), format
  QTest::addColumn<QString>("shown");

  // Automatic decimals.
  QTest::newRow("1234.5") << "№" << "1234.5" << -1 << "A" << "N" << ".,1" << "1,234.5";
  // Rows that start with "=" are evaluated by the parser rather than built from a decimal.
  QTest::newRow("2/3") << "№" << "=2/3" << -1 << "A" << "N" << ".,1" << "0.666666667";
  QTest::newRow("0.5") << "№" << "0.5" << -1 << "A" << "N" << ".,1" << "0.5";
  QTest::newRow("1e9") << "№" << "1000000000" << -1 << "A" << "N" << ".,1" << "1,000,000,000";
  QTest::newRow("0.00001234") << "№" << "0.00001234" << -1 << "A" << "N" << ".,1" << "0.00001234";
  QTest::newRow("1/7e9") << "№" << "=1/7000000000" << -1 << "A" << "N" << ".,1"
                         << "0.000000000142857";
  QTest::newRow("123456789.87") << "№" << "123456789.87" << -1 << "A" << "N" << ".,1"
                                << "123,456,789.9";
  QTest::newRow("1e-18") << "№" << "1e-18" << -1 << "A" << "N" << ".,1" << "0.000000000000000001";
  QTest::newRow("18 nines") << "№" << "999999999999999999" << -1 << "A" << "N" << ".,1"
                            << "999,999,999,999,999,999";
  // Money under automatic decimals is rounded to two places: 1234.567 shows as 1,234.57.
  QTest::newRow("money two decimals") << "$" << "1234.567" << -1 << "A" << "N" << ".,1"
                                      << "1,234.57·$";
  QTest::newRow("percentage") << "%" << "12.5" << -1 << "A" << "N" << ".,1" << "12.5·%";
  // Fixed decimals never show trailing zeros; halves round away from zero.
  QTest::newRow("5 with 2") << "№" << "5" << 2 << "A" << "N" << ".,1" << "5";
  QTest::newRow("1.5 with 2") << "№" << "1.5" << 2 << "A" << "N" << ".,1" << "1.5";
  // 0.125 is an exact half at two decimals and rounds away from zero to 0.13.
  QTest::newRow("0.125 with 2") << "№" << "0.125" << 2 << "A" << "N" << ".,1" << "0.13";
  QTest::newRow("2.5 with 0") << "№" << "2.5" << 0 << "A" << "N" << ".,1" << "3";
  // 999.999 rounds to 1000.00. The trailing zeros are dropped and the thousand separator added.
  QTest::newRow("999.999 with 2") << "№" << "999.999" << 2 << "A" << "N" << ".,1" << "1,000";
  // The value has 19 significant digits. Rounded first to 18 it becomes 0.5, which then rounds
  // away from zero to 1, though the value is below a half.
  QTest::newRow("18 digits first") << "№" << "0.4999999999999999999" << 0 << "A" << "N" << ".,1"
                                   << "1";
  QTest::newRow("18 significant") << "№" << "=1/3" << 18 << "A" << "N" << ".,1"
                                  << "0.333333333333333333";
  // 1.000003814697265625 has 19 significant digits, and the 19th is an exact 5. Rounding to 18
  // goes away from zero, so the last digits 62 become 63.
  QTest::newRow("1+2^-18 with 18") << "№" << "1.000003814697265625" << 18 << "A" << "N" << ".,1"
                                   << "1.00000381469726563";
  // Signs and separators.
  QTest::newRow("-5 dollars") << "$" << "-5" << -1 << "A" << "N" << ".,1" << "−·5·$";
  QTest::newRow("-5 dollars before") << "$" << "-5" << -1 << "A" << "N" << ".,0" << "−·$·5";
  QTest::newRow("sign before") << "$" << "1234.567" << -1 << "A" << "N" << ".,0"
                               << "$·1,234.57";
  // Rounded to zero at two decimals, the value keeps its minus.
  QTest::newRow("-0.001 with 2") << "№" << "-0.001" << 2 << "A" << "N" << ".,1" << "−·0";
  // With automatic decimals the tiny negative value shows as a plain 0 without a sign.
  QTest::newRow("-1e-20") << "№" << "-1e-20" << -1 << "A" << "N" << ".,1" << "0";
  // "_" in the settings means no thousand separator.
  QTest::newRow("no thousand separator") << "№" << "1234567.5" << -1 << "A" << "N" << "._1"
                                         << "1234567.5";
  QTest::newRow("decimal comma") << "№" << "1234567.5" << -1 << "A" << "N" << ", 1"
                                 << "1 234 567,5";
  // Metric prefixes.
  QTest::newRow("auto 1500$") << "$" << "1500" << -1 << "A" << "A" << ".,1" << "1,500·$";
  // 1500$ keeps its digits under the automatic prefix, while 3000$ is shown as 3·k·$.
  QTest::newRow("auto 3000$") << "$" << "3000" << -1 << "A" << "A" << ".,1" << "3·k·$";
  QTest::newRow("auto 2e6") << "№" << "2000000" << -1 << "A" << "A" << ".,1" << "2·M";
  QTest::newRow("auto 999") << "№" << "999" << -1 << "A" << "A" << ".,1" << "999";
  QTest::newRow("auto -3000%") << "%" << "-3000" << -1 << "A" << "A" << ".,1" << "−·3·k·%";
  QTest::newRow("k 1234$") << "$" << "1234" << -1 << "A" << "k" << ".,1" << "1.234·k·$";
  QTest::newRow("k 1500") << "№" << "1500" << -1 << "A" << "k" << ".,1" << "1.5·k";
  // A fixed M prefix divides by 10^6 and groups what remains, however long.
  QTest::newRow("M 1e18") << "№" << "1e18" << -1 << "A" << "M" << ".,1" << "1,000,000,000,000·M";
  // Conversion to a target currency comes last.
  QTest::newRow("100$ in ₽") << "$" << "100" << -1 << "₽" << "N" << ".,1" << "3,872·₽";
  QTest::newRow("1000$ in ₽, auto") << "$" << "1000" << -1 << "₽" << "A" << ".,1" << "38.72·k·₽";
  QTest::newRow("same currency") << "₽" << "5" << -1 << "₽" << "N" << ".,1" << "5·₽";
  QTest::newRow("number ignores target") << "№" << "5" << -1 << "₽" << "N" << ".,1" << "5";
  // 999999999999999999 × 38.72 ≈ 3.872·10^19 is past 18 digits, so exponent form is used.
  QTest::newRow("past 18 digits") << "$" << "999999999999999999" << 0 << "₽" << "N" << ".,1"
                                  << "3.872e+19·₽";
  // An empty tag column makes the value EmptyTag, which is shown as empty text.
  QTest::newRow("empty") << "" << "0" << -1 << "A" << "N" << ".,1" << "";
}

void FormatterTest::displayText() {
  QFETCH(QString, tag);
  QFETCH(QString, value);
  QFETCH(int, decimals);
  QFETCH(QString, currency);
  QFETCH(QString, metric);
  QFETCH(QString, settings);
  QFETCH(QString, shown);
  TValue v;
  if (value.startsWith(QLatin1Char('='))) {
    v = Evaluate(ParserState, U16(value.mid(1)));
  } else {
    // Only the first character of the tag is used.
    v = MakeValue(tag.isEmpty() ? EmptyTag : tag.at(0).unicode(), Decimal(value));
  }
  // The separators are set after the value is evaluated, so the "=" rows are read with the
  // settings from init.
  FormatSettings.DecimalSeparator = settings.at(0).unicode();
  FormatSettings.ThousandSeparator = settings.at(1) == QLatin1Char('_') ? 0 : settings.at(1).unicode();
  FormatSettings.CurrencyFormat = static_cast<uint8_t>(settings.at(2).digitValue());
  // The currency and metric columns pass their first character; "A" is the automatic choice in
  // both.
  QCOMPARE(Q(FormatValue(v, decimals, currency.at(0).unicode(), metric.at(0).unicode())), shown);
}

void FormatterTest::displayFaults_data() {
  QTest::addColumn<QString>("tag");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("metric");
  QTest::addColumn<QString>("message");
  // 1e18 has 19 digits. 1e21 shown in k is still 1e18, so it fails the same way.
  QTest::newRow("1e18") << "№" << "1e18" << "A" << "N" << "Result value is too large";
  QTest::newRow("1e18 k") << "№" << "1e21" << "A" << "k" << "Result value is too large";
  QTest::newRow("no target rate") << "$" << "100" << "¥" << "N"
                                  << "Target currency rate is not available";
}

void FormatterTest::displayFaults() {
  QFETCH(QString, tag);
  QFETCH(QString, value);
  QFETCH(QString, currency);
  QFETCH(QString, metric);
  QFETCH(QString, message);
  // Gives the yen sign a zero rate for every row; only the third row converts to it.
  SetRate(u'\u00A5', 0);
  try {
    FormatValue(MakeValue(tag.at(0).unicode(), Decimal(value)), -1, currency.at(0).unicode(),
                metric.at(0).unicode());
    QFAIL("no error");
  } catch (const ECalcError& e) {
    QCOMPARE(QString::fromStdString(e.Message), message);
    // Formatting errors have position 0 and length 0.
    QCOMPARE(e.Pos, 0);
    QCOMPARE(e.Len, 0);
  }
}

void FormatterTest::formulaText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("showImplied");
  QTest::addColumn<int>("currencyFormat");
  QTest::addColumn<QString>("formula");
  QTest::newRow("2(3+4)") << "2(3+4)" << true << 1 << "2*(3+4)";
  QTest::newRow("1k+10%") << "1k+10%" << true << 1 << "1000+10%";
  QTest::newRow("-5") << "-5" << true << 1 << "-5";
  // A missing operand of + or - is shown as 0; for * and / it is shown as 1 (next rows).
  QTest::newRow("+5") << "+5" << true << 1 << "0+5";
  QTest::newRow("5-") << "5-" << true << 1 << "5-0";
  QTest::newRow("5*") << "5*" << true << 1 << "5*1";
  QTest::newRow("/5") << "/5" << true << 1 << "1/5";
  // The missing right operand of * is shown as 1, and the minus is read as subtraction. Without
  // implied operands the text stays as typed.
  QTest::newRow("2*-3") << "2*-3" << true << 1 << "2*1-3";
  QTest::newRow("2*-3 plain") << "2*-3" << false << 1 << "2*-3";
  // Brackets that change nothing are dropped. Those that do, as after "-" or around a sum before
  // "*", are kept.
  QTest::newRow("(1+2)+3") << "(1+2)+3" << true << 1 << "1+2+3";
  QTest::newRow("1+(2+3)") << "1+(2+3)" << true << 1 << "1+(2+3)";
  QTest::newRow("1-(2-3)") << "1-(2-3)" << true << 1 << "1-(2-3)";
  QTest::newRow("1+2-3") << "1+2-3" << true << 1 << "1+2-3";
  QTest::newRow("(1-2)+3") << "(1-2)+3" << true << 1 << "1-2+3";
  QTest::newRow("1-(2+3)") << "1-(2+3)" << true << 1 << "1-(2+3)";
  QTest::newRow("(2+3)*4") << "(2+3)*4" << true << 1 << "(2+3)*4";
  QTest::newRow("1/(2/3)") << "1/(2/3)" << true << 1 << "1/(2/3)";
  // An unclosed bracket is dropped from the formula.
  QTest::newRow("(1+2") << "(1+2" << true << 1 << "1+2";
  QTest::newRow("()") << "()" << true << 1 << "";
  // Where the currency sign goes follows the currency format, as in displayText.
  QTest::newRow("$5+5$ after") << "$5+5$" << true << 1 << "5$+5$";
  QTest::newRow("$5+5$ before") << "$5+5$" << true << 0 << "$5+$5";
  // The metric suffix is expanded into digits and not kept.
  QTest::newRow("5k$ no suffix") << "5k$" << true << 1 << "5000$";
}

void FormatterTest::formulaText() {
  QFETCH(QString, text);
  QFETCH(bool, showImplied);
  QFETCH(int, currencyFormat);
  QFETCH(QString, formula);
  FormatSettings.CurrencyFormat = static_cast<uint8_t>(currencyFormat);
  try {
    Evaluate(ParserState, U16(text));
  } catch (const ECalcError&) {  // the tree stays for the formula
  }
  QCOMPARE(Q(FormulaText(ParserState, showImplied)), formula);
}

void FormatterTest::tokenText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("decimalSeparator");
  QTest::addColumn<QString>("shown");
  QTest::newRow("12345.67") << "12345.67" << "." << "12345.67";
  QTest::newRow("comma") << "1.5" << "," << "1,5";
  QTest::newRow("smallest") << ".000000000000000001" << "." << "0.000000000000000001";
  QTest::newRow("18 digits") << "12345678.9012345678" << "." << "12345678.9012345678";
  QTest::newRow("no grouping") << "1234567" << "." << "1234567";
  QTest::newRow("past 18 digits") << "123456789012345678k" << "." << "1.23456789012346e+20";
  QTest::newRow("past 18 digits, comma") << "999999999999999999M" << "," << "1e+24";
}

void FormatterTest::tokenText() {
  QFETCH(QString, text);
  QFETCH(QString, decimalSeparator);
  QFETCH(QString, shown);
  FormatSettings.DecimalSeparator = decimalSeparator.at(0).unicode();
  // The text is parsed as a single value token, and TokenText writes that value back.
  QCOMPARE(Q(TokenText(ParseValue(U16(text)))), shown);
}

// 18 significant digits of random extended values from 1 to 10^18, against the library's
// correctly rounded conversion. Exact halves are left out: the library rounds them to even,
// the display away from zero (see the 2^-18 row above).
void FormatterTest::digitsMatchTheLibrary() {
  std::mt19937_64 random(42);
  for (int i = 0; i < 100000; ++i) {
    // Setting the top bit gives a full 64-bit mantissa. Scaled by 2^0 to 2^59 it yields values
    // from 1 to below 2^60; those of 10^18 or more are skipped.
    const uint64_t mantissa = random() | (uint64_t{1} << 63);
    const Float x = Ldexp(static_cast<Float>(mantissa), -63 + static_cast<int>(random() % 60));
    if (x >= 1e18L) continue;
    char exact[96];
    *std::to_chars(exact, exact + sizeof exact, static_cast<long double>(x), std::chars_format::scientific,
                   40)
         .ptr = 0;
    // exact[19] is the 19th significant digit. A 5 with only zeros after it, up to the 41st digit,
    // is an exact half and is skipped.
    if (exact[19] == '5' && std::string(exact + 20, exact + 42).find_first_not_of('0') == std::string::npos)
      continue;
    char buf[64];
    // 17 digits after the point give 18 significant digits, correctly rounded.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, static_cast<long double>(x), std::chars_format::scientific, 17);
    *r.ptr = 0;
    // buf[19] is the 'e', and atoi reads the signed exponent after it. x ≥ 1, so the exponent is
    // at least 0 and intLen counts the integer digits.
    const std::string digits = std::string(1, buf[0]) + std::string(buf + 2, buf + 19);
    const int intLen = std::atoi(buf + 20) + 1;
    std::string fraction = digits.substr(static_cast<size_t>(intLen));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string expected =
        digits.substr(0, static_cast<size_t>(intLen)) + (fraction.empty() ? "" : "." + fraction);
    const String shown = TokenText(MakeValue(NumberTag, x));
    // The library's text is the failure message.
    if (std::string(shown.begin(), shown.end()) != expected) QFAIL(buf);
  }
}

// The formula written up to a length is the whole formula cut there, on random texts with
// every kind of token, implied operands and brackets.
void FormatterTest::shownFormulaIsTheWholeOneCut() {
  std::mt19937 random(512);
  // Numbers in most rounds, money in some: the two do not mix in sums. Long rounds leave out
  // what mostly fails ("%" on the left, values side by side), so that they evaluate too.
  static const char16_t* const numbers[] = {u"1", u"12345.67", u"5k", u"2.5M", u"0.5", u"10%"};
  static const char16_t* const money[] = {u"$3", u"4\u20AC", u"2", u"10%"};
  // The last character, a space, puts values side by side. "+" and "-" appear twice, so sums are
  // drawn most often.
  static const char16_t operators[] = u"+-*/+- ";
  // The limits cover the empty cut, the first few characters, and the lengths just around 512.
  const size_t limits[] = {0, 1, 2, 7, 30, 511, 512, 513};
  int compared = 0, longOnes = 0;
  for (int round = 0; round < 3000; ++round) {
    // Every tenth round is long, with up to 199 terms. Such rounds are never money rounds, which
    // are those with round % 5 == 1.
    const bool isLong = round % 10 == 0;
    const int count = static_cast<int>(random() % (isLong ? 200 : 12));
    String text;
    for (int i = 0; i < count; ++i) {
      if (random() % 4 == 0) text += u'(';
      if (round % 5 != 1)
        text += numbers[random() % (isLong ? 5 : 6)];
      else
        text += money[random() % (isLong ? 3 : 4)];
      if (random() % 4 == 0) text += u')';
      // In long rounds the modulus leaves out the space.
      text += operators[random() % (isLong ? 6 : 7)];
    }
    try {
      Evaluate(ParserState, text);
    } catch (const ECalcError&) {
      // Texts that fail to evaluate are not compared and are not counted.
      continue;
    }
    ++compared;
    for (const bool showImplied : {true, false}) {
      const String whole = FormulaText(ParserState, showImplied);
      // Only formulas longer than the largest limit count as long.
      if (whole.size() > 513) ++longOnes;
      for (const size_t limit : limits)
        QCOMPARE(Q(FormulaText(ParserState, showImplied, limit)), Q(whole.substr(0, limit)));
    }
  }
  // Random texts that seldom evaluate, or seldom run past the limits, would show little.
  QVERIFY(compared > 1000 && longOnes > 50);
}

QTEST_APPLESS_MAIN(FormatterTest)
#include "FormatterTest.moc"
