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
String CalcTextOf(const std::string& Bytes) {
  const String Units = QString::fromStdString(Bytes).toStdU16String();
  String Text;
  for (size_t I = 0; I < Units.size(); ++I) {
    const size_t Break = LineBreakLength(Units.data(), Units.size(), I);
    if (Break == 0) {
      Text += Units[I];
      continue;
    }
    if (I + Break == Units.size()) break;
    Text += u'+';
    if (Break == 2) Text += u'\n', ++I;
  }
  return Text;
}

// Compares a fold with the whole evaluation; on a difference shows where the two part.
void CompareFold(const QString& Fold, const QString& Expected) {
  if (Fold == Expected) return;
  int At = 0;
  while (At < Fold.size() && At < Expected.size() && Fold[At] == Expected[At]) ++At;
  const int From = At > 60 ? At - 60 : 0;
  QFAIL(qPrintable(QStringLiteral("fold \"%1\" against \"%2\" (from %3)")
                       .arg(Fold.mid(From, 120), Expected.mid(From, 120)).arg(From)));
}

QString Bits(const TValue& V) {
  Float X = V.Float;
  const QByteArray B(reinterpret_cast<const char*>(&X), std::numeric_limits<Float>::digits == 64 ? 10 : sizeof X);
  return QStringLiteral("%1 %2").arg(int(V.Tag)).arg(QString::fromLatin1(B.toHex()));
}

// "value TAG BITS" or "error MESSAGE": what the whole evaluation gives. With the formula, also
// the formula text.
QString Whole(const std::string& Bytes, bool WithFormula = false) {
  try {
    const TValue V = Evaluate(ParserState, CalcTextOf(Bytes));
    return QStringLiteral("value ") + Bits(V) +
           (WithFormula ? QStringLiteral(" = ") + QString::fromStdU16String(FormulaText(ParserState, true))
                        : QString());
  } catch (const ECalcError& E) {
    return QStringLiteral("error ") + QString::fromLatin1(E.Message.c_str());
  }
}

// What the fold gives, "none" when it leaves the text to the evaluation.
QString Folded(const std::string& Bytes, bool WithFormula = false) {
  TValue V;
  std::string Formula;
  if (!EvaluateFlatText(Bytes.data(), Bytes.size(), V, WithFormula ? &Formula : nullptr))
    return QStringLiteral("none");
  return QStringLiteral("value ") + Bits(V) +
         (WithFormula ? QStringLiteral(" = ") + QString::fromStdString(Formula) : QString());
}

std::string Amount(std::mt19937& R, char Separator = '.') {
  const int Digits = 1 + int(R() % 18);
  std::string S;
  for (int I = 0; I < Digits; ++I) S += char('0' + R() % 10);
  if (R() % 3) S.insert(R() % (S.size() + 1), 1, Separator);
  return S;
}

// Values of one of the pieces a column holds beside plain amounts, and some faulty ones.
const char* const OddValues[] = {"10%", "5%", "$5", "5$", "2k", "1.5M", "1,5", "1,234.5", "1.2.3",
                           "1234567890123456789", "0", ".", ",", "k", "%", "$", "00012.50",
                           "9999999999999999.99", "1e308"};

enum class Kind { Column, Chain, Product, Noisy };

// Noisy texts hold a few odd values and operators, so that some of them still fold.
std::string Text(std::mt19937& R, Kind K, int Values, char Separator) {
  const char* const Ends[] = {"\n", "\r\n", "\r"};
  const int Odds = int(R() % 4);
  auto Odd = [&] { return K == Kind::Noisy && int(R() % unsigned(Values)) < Odds; };
  const char* const End = Ends[R() % 3];
  std::string S;
  for (int I = 0; I < Values; ++I) {
    if (I > 0) {
      switch (K) {
        case Kind::Column: S += End; break;
        case Kind::Chain: S += R() % 3 == 0 ? "-" : R() % 2 ? "+" : End; break;
        case Kind::Product: S += R() % 2 ? "*" : "/"; break;
        case Kind::Noisy: S += Odd() ? "+-*/()"[R() % 6] : End[0]; break;
      }
    }
    if (R() % 10 == 0) S += R() % 2 ? " " : "x\t";  // blanks and comments are skipped
    if (K == Kind::Product) S += R() % 50 ? (R() % 2 ? "1.00001" : "0.99999") : (R() % 4 ? Amount(R) : "0");
    else if (Odd()) S += OddValues[R() % (sizeof OddValues / sizeof *OddValues)];
    else S += Amount(R, Separator);
    if (R() % 10 == 0) S += " ab";
  }
  if (R() % 2) S += End;
  if (K == Kind::Noisy && R() % 8 == 0) S += End;  // an empty last line
  return S;
}

// The shapes a statement's column has, each line an amount in that shape.
enum class Shape { Blank, Negative, Currency, Metric, Percent, Mixed, Faulty, Overflow };

std::string ShapedLine(std::mt19937& R, Shape K, char Separator) {
  static const char* const Signs[] = {"$", "\u20AC", "\u00A3", "\u00A5", "\u20BD"};
  // Mixed lines take the shapes a sum of plain numbers allows, with either decimal separator.
  const Shape Mixable[] = {Shape::Blank, Shape::Negative, Shape::Metric, Shape::Percent};
  const Shape Line = K == Shape::Mixed ? Mixable[R() % 4] : K == Shape::Faulty ? Shape(R() % 5) : K;
  std::string S = Amount(R, K == Shape::Mixed && R() % 2 ? ',' : Separator);
  switch (Line) {
    case Shape::Blank: if (R() % 10 == 0) S = R() % 2 ? "" : " "; break;
    case Shape::Negative:
      if (R() % 2) S = (R() % 4 ? "-" : "- ") + S;
      if (R() % 4 == 0) S += (R() % 2 ? "-" : " - ") + Amount(R, Separator);  // a run of "-"
      break;
    case Shape::Currency:
      S = R() % 2 ? Signs[R() % 5] + S : S + Signs[R() % 5];
      if (R() % 5 == 0) S += "-" + Amount(R, Separator) + Signs[R() % 5];
      break;
    case Shape::Metric: S += R() % 2 ? "k" : "M"; break;
    case Shape::Percent: if (R() % 8 == 0) S += "%"; break;
    case Shape::Overflow: S = R() % 4 ? "99999999999999999M" : "1e20%"; break;
    default: break;
  }
  if (K == Shape::Faulty && R() % 400 == 0) S = OddValues[R() % (sizeof OddValues / sizeof *OddValues)];
  if (K == Shape::Faulty && R() % 400 == 0) S += R() % 2 ? "-" : "+";
  return S;
}

std::string ShapedText(std::mt19937& R, Shape K, int Lines, char Separator) {
  static const char* const Breaks[] = {"\n", "\r\n", "\r", "\u2028", "\u2029"};
  const int Break = int(R() % 6);  // 5: every line its own break
  std::string S;
  for (int I = 0; I < Lines; ++I) {
    if (I > 0) S += Breaks[Break == 5 ? R() % 5 : unsigned(Break)];
    S += ShapedLine(R, K, Separator);
  }
  if (R() % 2) S += Breaks[R() % 5];
  if (R() % 8 == 0) S += Breaks[R() % 5];  // an empty last line
  return S;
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
  std::mt19937 R(unsigned(kind * 10 + settings));
  int FoldedCount = 0;
  for (int Case = 0; Case < 150; ++Case) {
    // Around the length from which the evaluation folds a chain without a tree.
    const int Values = Case % 3 == 0 ? 511 + int(R() % 4) : 513 + int(R() % 2000);
    const std::string S = Text(R, Kind(kind), Values, settings == 4 ? '.' : settings >= 1 ? ',' : '.');
    const QString Fold = Folded(S);
    if (Fold == QLatin1String("none")) {
      QVERIFY2(!alwaysFolded || Values < 513, qPrintable(QString::fromStdString(S.substr(0, 200))));
      continue;
    }
    ++FoldedCount;
    QCOMPARE(Fold, Whole(S));
  }
  QVERIFY(FoldedCount > 0);
}

// One amount among zeros: the sum is the amount itself, so a reading that differs in the last
// bit shows.
void FlatTextTest::eachAmountReadsAsTheTokenizerReadsIt() {
  std::mt19937 R(5);
  std::string Zeros;
  for (int I = 0; I < 520; ++I) Zeros += "\n0";
  for (int Case = 0; Case < 20000; ++Case) {
    const std::string A = Amount(R);
    TValue V;
    QVERIFY(EvaluateFlatText((A + Zeros).data(), A.size() + Zeros.size(), V));
    const TValue Expected = ParseValue(String(A.begin(), A.end()));
    QCOMPARE(Bits(V), Bits(Expected));
  }
}

// Any character may be the decimal separator, a digit too: the tokenizer then reads the "." of
// "1.5" as that digit.
void FlatTextTest::decimalSeparatorsReadAsTheTokenizerReadsThem_data() {
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<bool>("strict");
  for (const bool Strict : {false, true}) {
    const char* const Rule = Strict ? ", strict" : "";
    QTest::addRow("'.'%s", Rule) << QChar('.') << Strict;
    QTest::addRow("','%s", Rule) << QChar(',') << Strict;
    QTest::addRow("';'%s", Rule) << QChar(';') << Strict;
    QTest::addRow("digit 5%s", Rule) << QChar('5') << Strict;
    QTest::addRow("digit 0%s", Rule) << QChar('0') << Strict;
  }
}

void FlatTextTest::decimalSeparatorsReadAsTheTokenizerReadsThem() {
  QFETCH(QChar, separator);
  QFETCH(bool, strict);
  FormatSettings.DecimalSeparator = separator.unicode();
  StrictDecimalSeparator = strict;
  std::mt19937 R(7);
  std::string Mixed;
  for (int I = 0; I < 600; ++I) Mixed += Amount(R, R() % 2 ? '.' : ',') + "\n";
  for (const std::string& S : {[] {
                                 std::string T;
                                 for (int I = 0; I < 513; ++I) T += "1.5\n";
                                 return T;
                               }(),
                               Mixed}) {
    const QString Fold = Folded(S);
    if (Fold != QLatin1String("none")) QCOMPARE(Fold, Whole(S));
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
  std::string S = alone ? line.toStdString() : std::string();
  for (int I = 0; I < 600 && !alone; ++I) S += I == 300 ? line.toStdString() + "\n" : "12345.67\n";
  TValue V;
  QVERIFY(!EvaluateFlatText(S.data(), S.size(), V));
}

// The settings rows of the tests below: each changes what a value reads as or whether it reads.
void AddSettingsRows(const char* Shape, int K) {
  const char* const Names[] = {"usual",          "comma separator",    "digit 5 separator",
                               "strict '.'",     "strict currency, sign after", "strict currency, sign before",
                               "mandatory number", "both arguments required", "identity and zero rates"};
  for (int Settings = 0; Settings < 9; ++Settings)
    QTest::addRow("%s, %s", Shape, Names[Settings]) << K << Settings;
}

void ApplySettingsRow(int Settings) {
  switch (Settings) {
    case 1: FormatSettings.DecimalSeparator = u','; break;
    case 2: FormatSettings.DecimalSeparator = u'5'; break;
    case 3: StrictDecimalSeparator = true; break;
    case 4: StrictCurrencyFormat = true; FormatSettings.CurrencyFormat = 1; break;
    case 5: StrictCurrencyFormat = true; FormatSettings.CurrencyFormat = 2; break;
    case 6: MandatoryNumber = true; break;
    case 7: BothArgumentsRequired = true; break;
    case 8: SetRate(u'\u20AC', 1); SetRate(u'\u00A5', 0); break;
    default: break;
  }
}

void FlatTextTest::everyColumnShapeMatchesWholeEvaluation_data() {
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("settings");
  const char* const Names[] = {"blank lines", "negative amounts", "currency signs", "k and M",
                               "percentages", "mixed shapes", "a fault in the middle",
                               "overflow to infinity"};
  for (int K = 0; K < 8; ++K) AddSettingsRows(Names[K], K);
}

// Value, formula and fault against the whole evaluation, on every shape; the plain ones must
// fold under the usual settings.
void FlatTextTest::everyColumnShapeMatchesWholeEvaluation() {
  QFETCH(int, shape);
  QFETCH(int, settings);
  ApplySettingsRow(settings);
  std::mt19937 R(unsigned(shape * 16 + settings));
  int FoldedCount = 0;
  for (int Case = 0; Case < 40; ++Case) {
    const std::string S = ShapedText(R, Shape(shape), 513 + int(R() % 1500), Case % 2 ? ',' : '.');
    const QString Fold = Folded(S, true);
    const QString Expected = Whole(S, true);
    if (Fold == QLatin1String("none")) {
      // Under the usual settings every one of these shapes folds unless it is a fault.
      if (settings == 0 && shape < int(Shape::Faulty))
        QVERIFY2(Expected.startsWith(QLatin1String("error")), qPrintable(Expected.left(80)));
      continue;
    }
    ++FoldedCount;
    CompareFold(Fold, Expected);
  }
  if (settings == 0 && shape < int(Shape::Faulty)) QVERIFY(FoldedCount >= 20);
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
  static const char* const Pieces[] = {"0", "1", "5", "9", "0", "3", ".", ",", "%", "k", "M", "$",
                                       "\u20AC", "\u00A3", "\u00A5", "\u20BD", "12", "345"};
  std::mt19937 R{unsigned(settings)};
  std::string Zeros;
  for (int I = 0; I < 512; ++I) Zeros += "0\n";
  int FoldedCount = 0;
  for (int Case = 0; Case < 3000; ++Case) {
    std::string Token;
    for (int N = 1 + int(R() % 7); N > 0; --N) Token += Pieces[R() % (sizeof Pieces / sizeof *Pieces)];
    const std::string S = Zeros + Token;
    const QString Fold = Folded(S, true);
    if (Fold == QLatin1String("none")) continue;
    ++FoldedCount;
    CompareFold(Fold, Whole(S, true));
  }
  QVERIFY(FoldedCount > 300);
}

QTEST_GUILESS_MAIN(FlatTextTest)
#include "FlatTextTest.moc"
