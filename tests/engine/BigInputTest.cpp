// Huge and hostile texts: a value or an ECalcError, never a crash, a hang or a deep recursion.
#include "EngineTestSupport.h"

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace Parser;
using namespace EngineTest;

namespace {

// The whole run of a Calc; returns the formatted value or the error message.
QString RunCalc(const String& Text) {
  try {
    const TValue V = Evaluate(ParserState, Text);
    const String Shown = FormatValue(V, -1, u'A', u'N');
    const String Formula = FormulaText(ParserState, true);
    return Q(Shown) + QStringLiteral(" | ") + QString::number(Formula.size());
  } catch (const ECalcError& E) {
    return QString::fromStdString(E.Message);
  }
}

String Repeat(const String& Part, int Times) {
  String S;
  S.reserve(Part.size() * static_cast<size_t>(Times));
  for (int I = 0; I < Times; ++I) S += Part;
  return S;
}

}  // namespace

class BigInputTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ResetEngine();
    SetUsualRates();
  }
  void cleanupTestCase() {
    ParserState.Clear();
    ResetEngine();
  }

  void longCalcs_data();
  void longCalcs();
  void deepTreeIsFreedWithTheState();
  void randomGarbage();
  void keptBuffersStartClean();
  void tokenKeepsItsValueExactly();
  void flatChainMatchesItsTree();
};

void BigInputTest::longCalcs_data() {
  QTest::addColumn<int>("shape");
  QTest::addColumn<QString>("expected");
  // Formula lengths: n numbers of 8 characters and n - 1 operators, plus any brackets.
  QTest::newRow("1,000,000 lines") << 0 << "12,345,670,000 | 8999999";
  QTest::newRow("1,000,000-term - chain") << 1 << "−·12,345,645,309 | 8999999";
  QTest::newRow("1,000,000-term * chain") << 2 << "1 | 1999999";
  QTest::newRow("100,000 nested brackets") << 3 << "1 | 1";
  QTest::newRow("100,000 nested sums") << 4 << "100,001 | 399999";
  QTest::newRow("100,000 nested products") << 5 << "1 | 200001";
  QTest::newRow("100,000 open brackets") << 6 << "2 | 399999";
  QTest::newRow("1,000,000 digits") << 7 << "Argument is too long";
  QTest::newRow("1,000,000 adjacent values") << 8 << "Missing operator between values";
}

void BigInputTest::longCalcs() {
  QFETCH(int, shape);
  QFETCH(QString, expected);
  String Text;
  switch (shape) {
    case 0: Text = Repeat(u"12345.67+", 999999) + u"12345.67"; break;
    case 1: Text = u"12345.67" + Repeat(u"-12345.67", 999999); break;
    case 2: Text = Repeat(u"1*", 999999) + u"1"; break;
    case 3: Text = Repeat(u"(", 100000) + u"1" + Repeat(u")", 100000); break;
    case 4: Text = Repeat(u"1+(", 100000) + u"1" + Repeat(u")", 100000); break;
    case 5: Text = Repeat(u"(", 100000) + u"1" + Repeat(u")*1", 100000); break;
    case 6: Text = Repeat(u"1(", 100000) + u"2"; break;
    case 7: Text = Repeat(u"1", 1000000); break;
    case 8: Text = Repeat(u"1 ", 1000000); break;
  }
  QCOMPARE(RunCalc(Text), expected);
}

void BigInputTest::deepTreeIsFreedWithTheState() {
  Evaluate(ParserState, Repeat(u"1*2+", 500000) + u"1");
  QVERIFY(ParserState.Root);
  // The deep tree is freed here and again on destruction of a local state.
  ParserState.Clear();
  QVERIFY(!ParserState.Root && !ParserState.Tokens);
  TParserState Local;
  Evaluate(Local, u"2*" + Repeat(u"(1+", 200000) + u"1");
  QVERIFY(Local.Root);
}

// Ten megabytes of random code units: controls, lone surrogates, token characters.
void BigInputTest::randomGarbage() {
  std::mt19937 Random(31337);
  static const char16_t Tokens[] = u"+-*/()0123456789.,%kM$\u20AC\u00A3\u00A5\u20BD \n\r";
  for (int Round = 0; Round < 3; ++Round) {
    String Text(10 * 1000 * 1000 / 2, u' ');
    for (char16_t& C : Text) {
      const unsigned R = Random();
      if (Round == 0) C = static_cast<char16_t>(R);  // anything, surrogates included
      else if (Round == 1) C = Tokens[R % (sizeof Tokens / 2 - 1)];
      else C = (R & 1) ? static_cast<char16_t>(0xD800 + (R >> 1) % 0x800) : Tokens[(R >> 1) % 7];
    }
    // Every rule off, then on; the dense token round once each way to keep sanitizer runs short.
    for (int Flags = Round == 2 ? 1 : 0; Flags < (Round == 1 ? 1 : 2); ++Flags) {
      SetRules(Flags ? QStringLiteral("dcmbui") : QString());
      QVERIFY(!RunCalc(Text).isEmpty());
    }
  }
  ParserState.Clear();
}

// The engine keeps its buffers from one evaluation to the next, including one that failed
// half-way: nothing of an earlier run may show in a later one.
void BigInputTest::keptBuffersStartClean() {
  const String Long = Repeat(u"12345.67+", 199999) + u"12345.67";
  const QString LongResult = RunCalc(Long);
  QCOMPARE(LongResult, QStringLiteral("2,469,134,000 | 1799999"));
  const struct {
    String Text;
    QString Expected;
  } Steps[] = {
      {u"1+2", "3 | 3"},
      {Repeat(u"1+", 100000) + u"(4/0)+" + Repeat(u"1+", 100000) + u"1", "Division by zero"},
      {u"5", "5 | 1"},
      {Repeat(u"(2", 50000) + u"1.2.3", "Invalid argument"},
      {u"(7", "7 | 1"},
      {u"", " | 0"},
      {Long, LongResult},
      {u"2*3", "6 | 3"},
  };
  for (const auto& Step : Steps) {
    QCOMPARE(RunCalc(Step.Text), Step.Expected);
    if (Step.Text.empty()) QVERIFY(!ParserState.Tokens && !ParserState.Root);
  }
  QCOMPARE(static_cast<int>(ParserState.Tokens->size()), 3);
  // Released buffers come back on demand, a long Calc and a failing one alike.
  for (const String& Text : {Long, Repeat(u"1+", 100000) + u"(4/0)", String(u"1+2")}) {
    const QString Expected = RunCalc(Text);
    ReleaseMemory();
    QVERIFY(!ParserState.Tokens && !ParserState.Root && !ParserState.FlatChain);
    QCOMPARE(RunCalc(Text), Expected);
  }
}

// Tokens keep their Float in its 10 significant bytes, on every machine; every value must come
// back bit for bit.
void BigInputTest::tokenKeepsItsValueExactly() {
  QCOMPARE(sizeof(TToken), size_t{20});
  std::mt19937_64 Random(80);
  std::vector<Float> Values = {0.0L, -0.0L, 1.0L, 12345.67L, 1e-4950L,
                               std::numeric_limits<Float>::max(),
                               std::numeric_limits<Float>::infinity(),
                               -std::numeric_limits<Float>::infinity(),
                               std::numeric_limits<Float>::quiet_NaN()};
  for (int I = 0; I < 10000; ++I) {
    const Float X = Ldexp(static_cast<Float>(Random() | 1), static_cast<int>(Random() % 200) - 150);
    Values.push_back(I % 2 ? X : -X);
  }
  for (const Float X : Values) {
    TToken T;
    T.Value = MakeValue(u'$', X);
    const TValue Back = T.Value;
    QCOMPARE(Back.Tag, u'$');
    if (IsNan(X))
      QVERIFY(IsNan(Back.Float));
    else
      QVERIFY2(Back.Float == X && SignBit(Back.Float) == SignBit(X),
               qPrintable(QString::number(double(X))));
  }
}

QTEST_APPLESS_MAIN(BigInputTest)
#include "BigInputTest.moc"

namespace {

// A value, or the error with its span, as one comparable text.
QString Outcome(const std::function<TValue()>& Run) {
  try {
    const TValue V = Run();
    // Every bit counts.
    return QStringLiteral("%1 %2:%3").arg(unsigned{V.Tag}).arg(SignExponentOf(V.Float)).arg(MantissaOf(V.Float));
  } catch (const ECalcError& E) {
    return QStringLiteral("%1 at %2+%3").arg(QString::fromStdString(E.Message)).arg(E.Pos).arg(E.Len);
  }
}

}  // namespace

// A long chain of "+" and "-" (lines) or of "*" and "/" is evaluated without a tree: it must
// give what the tree gives, error spans and formula included, whatever mix of operators, money
// and percentages it holds.
void BigInputTest::flatChainMatchesItsTree() {
  std::mt19937 Random(4242);
  static const char16_t* const Values[] = {u"12345.67", u"0.1", u"7",  u"1k",        u"2M",
                                           u"0",        u"10%", u"$3", u"\u20AC2.5", u"\u00A31"};
  for (int Round = 0; Round < 80; ++Round) {
    const int Count = 600 + static_cast<int>(Random() % 1500);
    // Plain numbers in half the rounds; percentages and money mostly end in an error.
    const unsigned Kinds = Round % 4 == 0 ? 10 : Round % 4 == 1 ? 7 : 6;
    const unsigned Second = Random() % 5;  // 0 = only the first operator ... 4 = mostly the second
    const bool Product = Round % 2 == 1;   // "*" and "/" (by 0 too), or lines and "-"
    String Text = Values[Random() % Kinds];
    for (int I = 1; I < Count; ++I) {
      Text += Random() % 4 < Second ? (Product ? u"/" : u"-") : (Product ? u"*" : u"\n");
      Text += Product && Random() % 3 ? u"1.0001" : Values[Random() % Kinds];
    }
    for (char16_t& C : Text)
      if (C == u'\n') C = u'+';
    const QString Flat = Outcome([&] { return Evaluate(ParserState, Text); });
    QVERIFY(ParserState.FlatChain && !ParserState.Root);
    const String FlatFormula = FormulaText(ParserState, true);
    const String FlatShort = FormulaText(ParserState, true, 513);
    // The tree over the same tokens, as any shorter Calc would get it.
    TParserState Tree;
    Tree.Root = BuildTree(0, static_cast<int>(ParserState.Tokens->size()) - 1);
    QCOMPARE(Flat, Outcome([&] { return EvaluateNode(Tree.Root); }));
    QCOMPARE(FlatFormula, FormulaText(Tree, true));
    QCOMPARE(FlatShort, FormulaText(Tree, true, 513));
  }
  ParserState.Clear();
}
