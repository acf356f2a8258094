// Folding a long chain straight from ASCII bytes against evaluating the Calc text made from
// them: where the fold answers, its value must be the very one the evaluation gives; where the
// evaluation fails, the fold must not answer.
#include "EngineTestSupport.h"
#include "engine/FlatText.h"

#include <QtTest>

#include <limits>
#include <random>
#include <string>

using namespace Parser;
using namespace EngineTest;

namespace {

// The Calc text of the UTF-8 bytes by the plain rule: every line break a "+" (the LF of a CR LF
// kept, as the Calc keeps it), a break at the very end dropped.
String CalcTextOf(const std::string& bytes) {
  const String units = QString::fromStdString(bytes).toStdU16String();
  String text;
  for (size_t i = 0; i < units.size(); ++i) {
    const size_t breakLength = LineBreakLength(units.data(), units.size(), i);
    if (breakLength == 0) {
      text += units[i];
      continue;
    }
    if (i + breakLength == units.size()) break;
    text += u'+';
    if (breakLength == 2) text += u'\n', ++i;
  }
  return text;
}

// Compares a fold with the whole evaluation; on a difference shows where the two part.
void CompareFold(const QString& fold, const QString& expected) {
  if (fold == expected) return;
  int at = 0;
  while (at < fold.size() && at < expected.size() && fold[at] == expected[at]) ++at;
  const int from = at > 60 ? at - 60 : 0;
  QFAIL(qPrintable(QStringLiteral("fold \"%1\" against \"%2\" (from %3)")
                       .arg(fold.mid(from, 120), expected.mid(from, 120))
                       .arg(from)));
}

QString Bits(const TValue& v) {
  Float x = v.Float;
  const QByteArray b(reinterpret_cast<const char*>(&x),
                     std::numeric_limits<Float>::digits == 64 ? 10 : sizeof x);
  return QStringLiteral("%1 %2").arg(int(v.Tag)).arg(QString::fromLatin1(b.toHex()));
}

// "value TAG BITS" or "error MESSAGE": what the whole evaluation gives. With the formula, also
// the formula text.
QString Whole(const std::string& bytes, bool withFormula = false) {
  try {
    const TValue v = Evaluate(ParserState, CalcTextOf(bytes));
    return QStringLiteral("value ") + Bits(v) +
           (withFormula ? QStringLiteral(" = ") + QString::fromStdU16String(FormulaText(ParserState, true))
                        : QString());
  } catch (const ECalcError& e) {
    return QStringLiteral("error ") + QString::fromLatin1(e.Message.c_str());
  }
}

// What the fold gives, "none" when it leaves the text to the evaluation.
QString Folded(const std::string& bytes, bool withFormula = false) {
  TValue v;
  std::string formula;
  if (!EvaluateFlatText(bytes.data(), bytes.size(), v, withFormula ? &formula : nullptr))
    return QStringLiteral("none");
  return QStringLiteral("value ") + Bits(v) +
         (withFormula ? QStringLiteral(" = ") + QString::fromStdString(formula) : QString());
}

std::string Amount(std::mt19937& r, char separator = '.') {
  const int digits = 1 + int(r() % 18);
  std::string s;
  for (int i = 0; i < digits; ++i) s += char('0' + r() % 10);
  if (r() % 3) s.insert(r() % (s.size() + 1), 1, separator);
  return s;
}

// Values of one of the pieces a column holds beside plain amounts, and some faulty ones.
const char* const OddValues[] = {"10%",      "5%",
                                 "$5",       "5$",
                                 "2k",       "1.5M",
                                 "1,5",      "1,234.5",
                                 "1.2.3",    "1234567890123456789",
                                 "0",        ".",
                                 ",",        "k",
                                 "%",        "$",
                                 "00012.50", "9999999999999999.99",
                                 "1e308"};

enum class Kind { Column, Chain, Product, Noisy };

// Noisy texts hold a few odd values and operators, so that some of them still fold.
std::string Text(std::mt19937& r, Kind k, int values, char separator) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  const int odds = int(r() % 4);
  auto odd = [&] { return k == Kind::Noisy && int(r() % unsigned(values)) < odds; };
  const char* const end = ends[r() % 3];
  std::string s;
  for (int i = 0; i < values; ++i) {
    if (i > 0) {
      switch (k) {
        case Kind::Column: s += end; break;
        case Kind::Chain: s += r() % 3 == 0 ? "-" : r() % 2 ? "+" : end; break;
        case Kind::Product: s += r() % 2 ? "*" : "/"; break;
        case Kind::Noisy: s += odd() ? "+-*/()"[r() % 6] : end[0]; break;
      }
    }
    if (r() % 10 == 0) s += r() % 2 ? " " : "x\t";  // blanks and comments are skipped
    if (k == Kind::Product)
      s += r() % 50 ? (r() % 2 ? "1.00001" : "0.99999") : (r() % 4 ? Amount(r) : "0");
    else if (odd())
      s += OddValues[r() % (sizeof OddValues / sizeof *OddValues)];
    else
      s += Amount(r, separator);
    if (r() % 10 == 0) s += " ab";
  }
  if (r() % 2) s += end;
  if (k == Kind::Noisy && r() % 8 == 0) s += end;  // an empty last line
  return s;
}

// The shapes a statement's column has, each line an amount in that shape.
enum class Shape { Blank, Negative, Currency, Metric, Percent, Mixed, Faulty, Overflow };

std::string ShapedLine(std::mt19937& r, Shape k, char separator) {
  static const char* const signs[] = {"$", "\u20AC", "\u00A3", "\u00A5", "\u20BD"};
  // Mixed lines take the shapes a sum of plain numbers allows, with either decimal separator.
  const Shape mixable[] = {Shape::Blank, Shape::Negative, Shape::Metric, Shape::Percent};
  const Shape line = k == Shape::Mixed ? mixable[r() % 4] : k == Shape::Faulty ? Shape(r() % 5) : k;
  std::string s = Amount(r, k == Shape::Mixed && r() % 2 ? ',' : separator);
  switch (line) {
    case Shape::Blank:
      if (r() % 10 == 0) s = r() % 2 ? "" : " ";
      break;
    case Shape::Negative:
      if (r() % 2) s = (r() % 4 ? "-" : "- ") + s;
      if (r() % 4 == 0) s += (r() % 2 ? "-" : " - ") + Amount(r, separator);  // a run of "-"
      break;
    case Shape::Currency:
      s = r() % 2 ? signs[r() % 5] + s : s + signs[r() % 5];
      if (r() % 5 == 0) s += "-" + Amount(r, separator) + signs[r() % 5];
      break;
    case Shape::Metric: s += r() % 2 ? "k" : "M"; break;
    case Shape::Percent:
      if (r() % 8 == 0) s += "%";
      break;
    case Shape::Overflow: s = r() % 4 ? "99999999999999999M" : "1e20%"; break;
    default: break;
  }
  if (k == Shape::Faulty && r() % 400 == 0) s = OddValues[r() % (sizeof OddValues / sizeof *OddValues)];
  if (k == Shape::Faulty && r() % 400 == 0) s += r() % 2 ? "-" : "+";
  return s;
}

std::string ShapedText(std::mt19937& r, Shape k, int lines, char separator) {
  static const char* const breaks[] = {"\n", "\r\n", "\r", "\u2028", "\u2029"};
  const int breakKind = int(r() % 6);  // 5: every line its own break
  std::string s;
  for (int i = 0; i < lines; ++i) {
    if (i > 0) s += breaks[breakKind == 5 ? r() % 5 : unsigned(breakKind)];
    s += ShapedLine(r, k, separator);
  }
  if (r() % 2) s += breaks[r() % 5];
  if (r() % 8 == 0) s += breaks[r() % 5];  // an empty last line
  return s;
}

}  // namespace

class FlatTextTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ResetEngine();
    SetUsualRates();
  }
  void cleanupTestCase() { ResetEngine(); }

  void randomTextsMatchWholeEvaluation_data();
  void randomTextsMatchWholeEvaluation();
  void eachAmountReadsAsTheTokenizerReadsIt();
  void decimalSeparatorsReadAsTheTokenizerReadsThem_data();
  void decimalSeparatorsReadAsTheTokenizerReadsThem();
  void leavesOtherTextsToTheEvaluation_data();
  void leavesOtherTextsToTheEvaluation();
  void everyColumnShapeMatchesWholeEvaluation_data();
  void everyColumnShapeMatchesWholeEvaluation();
  void valueTokensReadAsTheTokenizerReadsThem_data();
  void valueTokensReadAsTheTokenizerReadsThem();
};

void FlatTextTest::randomTextsMatchWholeEvaluation_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("settings");
  QTest::addColumn<bool>("alwaysFolded");
  QTest::newRow("column") << int(Kind::Column) << 0 << true;
  QTest::newRow("+ and - chain") << int(Kind::Chain) << 0 << true;
  QTest::newRow("* and / chain") << int(Kind::Product) << 0 << false;
  QTest::newRow("column with odd values and faults") << int(Kind::Noisy) << 0 << false;
  QTest::newRow("odd values, comma separator") << int(Kind::Noisy) << 1 << false;
  QTest::newRow("odd values, strict comma separator") << int(Kind::Noisy) << 2 << false;
  QTest::newRow("odd values, strict rules, no rates") << int(Kind::Noisy) << 3 << false;
  QTest::newRow("column, strict comma separator") << int(Kind::Column) << 2 << true;
  QTest::newRow("odd values, a digit as separator") << int(Kind::Noisy) << 4 << false;
}

void FlatTextTest::randomTextsMatchWholeEvaluation() {
  QFETCH(int, kind);
  QFETCH(int, settings);
  QFETCH(bool, alwaysFolded);
  if (settings >= 1) FormatSettings.DecimalSeparator = settings == 4 ? u'5' : u',';
  if (settings == 2 || settings == 3) StrictDecimalSeparator = true;
  if (settings == 3) {
    StrictCurrencyFormat = MandatoryNumber = BothArgumentsRequired = true;
    SetRate(u'$', 0);
  }
  std::mt19937 r(unsigned(kind * 10 + settings));
  int foldedCount = 0;
  for (int round = 0; round < 150; ++round) {
    // Around the length from which the evaluation folds a chain without a tree.
    const int values = round % 3 == 0 ? 511 + int(r() % 4) : 513 + int(r() % 2000);
    const std::string s = Text(r, Kind(kind), values, settings == 4 ? '.' : settings >= 1 ? ',' : '.');
    const QString fold = Folded(s);
    if (fold == QLatin1String("none")) {
      QVERIFY2(!alwaysFolded || values < 513, qPrintable(QString::fromStdString(s.substr(0, 200))));
      continue;
    }
    ++foldedCount;
    QCOMPARE(fold, Whole(s));
  }
  QVERIFY(foldedCount > 0);
}

// One amount among zeros: the sum is the amount itself, so a reading that differs in the last
// bit shows.
void FlatTextTest::eachAmountReadsAsTheTokenizerReadsIt() {
  std::mt19937 r(5);
  std::string zeros;
  for (int i = 0; i < 520; ++i) zeros += "\n0";
  for (int round = 0; round < 20000; ++round) {
    const std::string a = Amount(r);
    TValue v;
    QVERIFY(EvaluateFlatText((a + zeros).data(), a.size() + zeros.size(), v));
    const TValue expected = ParseValue(String(a.begin(), a.end()));
    QCOMPARE(Bits(v), Bits(expected));
  }
}

// Any character may be the decimal separator, a digit too: the tokenizer then reads the "." of
// "1.5" as that digit.
void FlatTextTest::decimalSeparatorsReadAsTheTokenizerReadsThem_data() {
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<bool>("strict");
  for (const bool strict : {false, true}) {
    const char* const rule = strict ? ", strict" : "";
    QTest::addRow("'.'%s", rule) << QChar('.') << strict;
    QTest::addRow("','%s", rule) << QChar(',') << strict;
    QTest::addRow("';'%s", rule) << QChar(';') << strict;
    QTest::addRow("digit 5%s", rule) << QChar('5') << strict;
    QTest::addRow("digit 0%s", rule) << QChar('0') << strict;
  }
}

void FlatTextTest::decimalSeparatorsReadAsTheTokenizerReadsThem() {
  QFETCH(QChar, separator);
  QFETCH(bool, strict);
  FormatSettings.DecimalSeparator = separator.unicode();
  StrictDecimalSeparator = strict;
  std::mt19937 r(7);
  std::string mixed;
  for (int i = 0; i < 600; ++i) mixed += Amount(r, r() % 2 ? '.' : ',') + "\n";
  for (const std::string& s : {[] {
                                 std::string t;
                                 for (int i = 0; i < 513; ++i) t += "1.5\n";
                                 return t;
                               }(),
                               mixed}) {
    const QString fold = Folded(s);
    if (fold != QLatin1String("none")) QCOMPARE(fold, Whole(s));
  }
}

void FlatTextTest::leavesOtherTextsToTheEvaluation_data() {
  QTest::addColumn<QString>("line");  // put among 600 plain amounts, unless alone
  QTest::addColumn<bool>("alone");
  QTest::newRow("empty input") << "" << true;
  QTest::newRow("no values") << QString("abc \t").repeated(600) << true;
  QTest::newRow("bracket") << "(2)" << false;
  QTest::newRow("two values on a line") << "2 3" << false;
  QTest::newRow("two minus signs") << "--5" << false;
  QTest::newRow("minus at the end of a line") << "5-" << false;
  QTest::newRow("other non-ASCII") << QString::fromUtf8("5\u00A0") << false;
  QTest::newRow("mixed ranks") << "2*3" << false;
  QTest::newRow("too long") << "1234567890123456789" << false;
  QTest::newRow("non-ASCII") << QString::fromUtf8("\u20AC5") << false;
  QTest::newRow("money plus number") << "$5" << false;
}

void FlatTextTest::leavesOtherTextsToTheEvaluation() {
  QFETCH(QString, line);
  QFETCH(bool, alone);
  std::string s = alone ? line.toStdString() : std::string();
  for (int i = 0; i < 600 && !alone; ++i) s += i == 300 ? line.toStdString() + "\n" : "12345.67\n";
  TValue v;
  QVERIFY(!EvaluateFlatText(s.data(), s.size(), v));
}

// The settings rows of the tests below: each changes what a value reads as or whether it reads.
void AddSettingsRows(const char* shape, int k) {
  const char* const names[] = {"usual",
                               "comma separator",
                               "digit 5 separator",
                               "strict '.'",
                               "strict currency, sign after",
                               "strict currency, sign before",
                               "mandatory number",
                               "both arguments required",
                               "identity and zero rates"};
  for (int settings = 0; settings < 9; ++settings)
    QTest::addRow("%s, %s", shape, names[settings]) << k << settings;
}

void ApplySettingsRow(int settings) {
  switch (settings) {
    case 1: FormatSettings.DecimalSeparator = u','; break;
    case 2: FormatSettings.DecimalSeparator = u'5'; break;
    case 3: StrictDecimalSeparator = true; break;
    case 4:
      StrictCurrencyFormat = true;
      FormatSettings.CurrencyFormat = 1;
      break;
    case 5:
      StrictCurrencyFormat = true;
      FormatSettings.CurrencyFormat = 2;
      break;
    case 6: MandatoryNumber = true; break;
    case 7: BothArgumentsRequired = true; break;
    case 8:
      SetRate(u'\u20AC', 1);
      SetRate(u'\u00A5', 0);
      break;
    default: break;
  }
}

void FlatTextTest::everyColumnShapeMatchesWholeEvaluation_data() {
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("settings");
  const char* const names[] = {
      "blank lines", "negative amounts", "currency signs",        "k and M",
      "percentages", "mixed shapes",     "a fault in the middle", "overflow to infinity"};
  for (int k = 0; k < 8; ++k) AddSettingsRows(names[k], k);
}

// Value, formula and fault against the whole evaluation, on every shape; the plain ones must
// fold under the usual settings.
void FlatTextTest::everyColumnShapeMatchesWholeEvaluation() {
  QFETCH(int, shape);
  QFETCH(int, settings);
  ApplySettingsRow(settings);
  std::mt19937 r(unsigned(shape * 16 + settings));
  int foldedCount = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string s = ShapedText(r, Shape(shape), 513 + int(r() % 1500), round % 2 ? ',' : '.');
    const QString fold = Folded(s, true);
    const QString expected = Whole(s, true);
    if (fold == QLatin1String("none")) {
      // Under the usual settings every one of these shapes folds unless it is a fault.
      if (settings == 0 && shape < int(Shape::Faulty))
        QVERIFY2(expected.startsWith(QLatin1String("error")), qPrintable(expected.left(80)));
      continue;
    }
    ++foldedCount;
    CompareFold(fold, expected);
  }
  if (settings == 0 && shape < int(Shape::Faulty)) QVERIFY(foldedCount >= 20);
}

void FlatTextTest::valueTokensReadAsTheTokenizerReadsThem_data() {
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("settings");
  AddSettingsRows("tokens", 0);
}

// Random tokens of value characters among zeros: a reading that differs in the last bit, in
// the kind or in what it refuses shows in the sum or the formula.
void FlatTextTest::valueTokensReadAsTheTokenizerReadsThem() {
  QFETCH(int, settings);
  ApplySettingsRow(settings);
  static const char* const pieces[] = {"0", "1", "5", "9",      "0",      "3",      ".",      ",",  "%",
                                       "k", "M", "$", "\u20AC", "\u00A3", "\u00A5", "\u20BD", "12", "345"};
  std::mt19937 r{unsigned(settings)};
  std::string zeros;
  for (int i = 0; i < 512; ++i) zeros += "0\n";
  int foldedCount = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string token;
    for (int n = 1 + int(r() % 7); n > 0; --n) token += pieces[r() % (sizeof pieces / sizeof *pieces)];
    const std::string s = zeros + token;
    const QString fold = Folded(s, true);
    if (fold == QLatin1String("none")) continue;
    ++foldedCount;
    CompareFold(fold, Whole(s, true));
  }
  QVERIFY(foldedCount > 300);
}

QTEST_GUILESS_MAIN(FlatTextTest)
#include "FlatTextTest.moc"
