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
    const TValue v = Evaluate(ParserState, Text);
    const String shown = FormatValue(v, -1, u'A', u'N');
    const String formula = FormulaText(ParserState, true);
    return Q(shown) + QStringLiteral(" | ") + QString::number(formula.size());
  } catch (const ECalcError& e) {
    return QString::fromStdString(e.Message);
  }
}

String Repeat(const String& part, int times) {
  String s;
  s.reserve(part.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) s += part;
  return s;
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
  String text;
  switch (shape) {
    case 0: text = Repeat(u"12345.67+", 999999) + u"12345.67"; break;
    case 1: text = u"12345.67" + Repeat(u"-12345.67", 999999); break;
    case 2: text = Repeat(u"1*", 999999) + u"1"; break;
    case 3: text = Repeat(u"(", 100000) + u"1" + Repeat(u")", 100000); break;
    case 4: text = Repeat(u"1+(", 100000) + u"1" + Repeat(u")", 100000); break;
    case 5: text = Repeat(u"(", 100000) + u"1" + Repeat(u")*1", 100000); break;
    case 6: text = Repeat(u"1(", 100000) + u"2"; break;
    case 7: text = Repeat(u"1", 1000000); break;
    case 8: text = Repeat(u"1 ", 1000000); break;
  }
  QCOMPARE(RunCalc(text), expected);
}

void BigInputTest::deepTreeIsFreedWithTheState() {
  Evaluate(ParserState, Repeat(u"1*2+", 500000) + u"1");
  QVERIFY(ParserState.Root);
  // The deep tree is freed here and again on destruction of a local state.
  ParserState.Clear();
  QVERIFY(!ParserState.Root && !ParserState.Tokens);
  TParserState local;
  Evaluate(local, u"2*" + Repeat(u"(1+", 200000) + u"1");
  QVERIFY(local.Root);
}

// Ten megabytes of random code units: controls, lone surrogates, token characters.
void BigInputTest::randomGarbage() {
  std::mt19937 random(31337);
  static const char16_t tokens[] = u"+-*/()0123456789.,%kM$\u20AC\u00A3\u00A5\u20BD \n\r";
  for (int round = 0; round < 3; ++round) {
    String text(10 * 1000 * 1000 / 2, u' ');
    for (char16_t& c : text) {
      const unsigned r = random();
      if (round == 0)
        c = static_cast<char16_t>(r);  // anything, surrogates included
      else if (round == 1)
        c = tokens[r % (sizeof tokens / 2 - 1)];
      else
        c = (r & 1) ? static_cast<char16_t>(0xD800 + (r >> 1) % 0x800) : tokens[(r >> 1) % 7];
    }
    // Every rule off, then on; the dense token round once each way to keep sanitizer runs short.
    for (int flags = round == 2 ? 1 : 0; flags < (round == 1 ? 1 : 2); ++flags) {
      SetRules(flags ? QStringLiteral("dcmbui") : QString());
      QVERIFY(!RunCalc(text).isEmpty());
    }
  }
  ParserState.Clear();
}

// The engine keeps its buffers from one evaluation to the next, including one that failed
// half-way: nothing of an earlier run may show in a later one.
void BigInputTest::keptBuffersStartClean() {
  const String longSum = Repeat(u"12345.67+", 199999) + u"12345.67";
  const QString longResult = RunCalc(longSum);
  QCOMPARE(longResult, QStringLiteral("2,469,134,000 | 1799999"));
  const struct {
    String Text;
    QString Expected;
  } steps[] = {
      {u"1+2", "3 | 3"},
      {Repeat(u"1+", 100000) + u"(4/0)+" + Repeat(u"1+", 100000) + u"1", "Division by zero"},
      {u"5", "5 | 1"},
      {Repeat(u"(2", 50000) + u"1.2.3", "Invalid argument"},
      {u"(7", "7 | 1"},
      {u"", " | 0"},
      {longSum, longResult},
      {u"2*3", "6 | 3"},
  };
  for (const auto& step : steps) {
    QCOMPARE(RunCalc(step.Text), step.Expected);
    if (step.Text.empty()) QVERIFY(!ParserState.Tokens && !ParserState.Root);
  }
  QCOMPARE(static_cast<int>(ParserState.Tokens->size()), 3);
  // Released buffers come back on demand, a long Calc and a failing one alike.
  for (const String& text : {longSum, Repeat(u"1+", 100000) + u"(4/0)", String(u"1+2")}) {
    const QString expected = RunCalc(text);
    ReleaseMemory();
    QVERIFY(!ParserState.Tokens && !ParserState.Root && !ParserState.FlatChain);
    QCOMPARE(RunCalc(text), expected);
  }
}

// Tokens keep their Float in its 10 significant bytes, on every machine; every value must come
// back bit for bit.
void BigInputTest::tokenKeepsItsValueExactly() {
  QCOMPARE(sizeof(TToken), size_t{20});
  std::mt19937_64 random(80);
  std::vector<Float> values = {0.0L,
                               -0.0L,
                               1.0L,
                               12345.67L,
                               1e-4950L,
                               std::numeric_limits<Float>::max(),
                               std::numeric_limits<Float>::infinity(),
                               -std::numeric_limits<Float>::infinity(),
                               std::numeric_limits<Float>::quiet_NaN()};
  for (int i = 0; i < 10000; ++i) {
    const Float x = Ldexp(static_cast<Float>(random() | 1), static_cast<int>(random() % 200) - 150);
    values.push_back(i % 2 ? x : -x);
  }
  for (const Float x : values) {
    TToken t;
    t.Value = MakeValue(u'$', x);
    const TValue back = t.Value;
    QCOMPARE(back.Tag, u'$');
    if (IsNan(x))
      QVERIFY(IsNan(back.Float));
    else
      QVERIFY2(back.Float == x && SignBit(back.Float) == SignBit(x), qPrintable(QString::number(double(x))));
  }
}

QTEST_APPLESS_MAIN(BigInputTest)
#include "BigInputTest.moc"

namespace {

// A value, or the error with its span, as one comparable text.
QString Outcome(const std::function<TValue()>& run) {
  try {
    const TValue v = run();
    // Every bit counts.
    return QStringLiteral("%1 %2:%3")
        .arg(unsigned{v.Tag})
        .arg(SignExponentOf(v.Float))
        .arg(MantissaOf(v.Float));
  } catch (const ECalcError& e) {
    return QStringLiteral("%1 at %2+%3").arg(QString::fromStdString(e.Message)).arg(e.Pos).arg(e.Len);
  }
}

}  // namespace

// A long chain of "+" and "-" (lines) or of "*" and "/" is evaluated without a tree: it must
// give what the tree gives, error spans and formula included, whatever mix of operators, money
// and percentages it holds.
void BigInputTest::flatChainMatchesItsTree() {
  std::mt19937 random(4242);
  static const char16_t* const values[] = {u"12345.67", u"0.1", u"7",  u"1k",        u"2M",
                                           u"0",        u"10%", u"$3", u"\u20AC2.5", u"\u00A31"};
  for (int round = 0; round < 80; ++round) {
    const int count = 600 + static_cast<int>(random() % 1500);
    // Plain numbers in half the rounds; percentages and money mostly end in an error.
    const unsigned kinds = round % 4 == 0 ? 10 : round % 4 == 1 ? 7 : 6;
    const unsigned second = random() % 5;  // 0 = only the first operator ... 4 = mostly the second
    const bool product = round % 2 == 1;   // "*" and "/" (by 0 too), or lines and "-"
    String text = values[random() % kinds];
    for (int i = 1; i < count; ++i) {
      text += random() % 4 < second ? (product ? u"/" : u"-") : (product ? u"*" : u"\n");
      text += product && random() % 3 ? u"1.0001" : values[random() % kinds];
    }
    for (char16_t& c : text)
      if (c == u'\n') c = u'+';
    const QString flat = Outcome([&] { return Evaluate(ParserState, text); });
    QVERIFY(ParserState.FlatChain && !ParserState.Root);
    const String flatFormula = FormulaText(ParserState, true);
    const String flatShort = FormulaText(ParserState, true, 513);
    // The tree over the same tokens, as any shorter Calc would get it.
    TParserState tree;
    tree.Root = BuildTree(0, static_cast<int>(ParserState.Tokens->size()) - 1);
    QCOMPARE(flat, Outcome([&] { return EvaluateNode(tree.Root); }));
    QCOMPARE(flatFormula, FormulaText(tree, true));
    QCOMPARE(flatShort, FormulaText(tree, true, 513));
  }
  ParserState.Clear();
}
