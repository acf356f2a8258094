// Typed arithmetic, missing operands and the faults of an evaluation.
#include "EngineTestSupport.h"

#include <QtTest>

#include <cmath>

using namespace Parser;
using namespace EngineTest;

// Checks what Evaluate gives for whole texts: the tag and value of a result, or the message and
// token span of a fault. Each table row is fetched by its test slot, which sets the rules named by
// letters and evaluates the text. init restores start-up settings and the usual rates before every
// row, so no rule or rate carries over between rows. operationsWithoutASpan calls the value
// operations directly, without any text. hostLineBreakActsAsPlus runs each text twice, once with
// the editor's "\n" as the break and once with "+" written in its place, and compares the
// outcomes.
class EvaluatorTest : public QObject {
  Q_OBJECT

 private slots:
  // The rates are set after the reset, so every row sees the usual rates rather than those the
  // reset applies.
  void init() {
    ResetEngine();
    SetUsualRates();
  }
  void cleanupTestCase() { ResetEngine(); }

  void typedResults_data();
  void typedResults();
  void faultsNameTheirToken_data();
  void faultsNameTheirToken();
  void operationsWithoutASpan();
  void hostLineBreakActsAsPlus_data();
  void hostLineBreakActsAsPlus();
};

void EvaluatorTest::typedResults_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("tag");
  QTest::addColumn<QString>("value");

  // Percentages act on the amount before them.
  QTest::newRow("100+10%") << "100+10%" << "" << "№" << "110";
  QTest::newRow("100-10%") << "100-10%" << "" << "№" << "90";
  QTest::newRow("200*10%") << "200*10%" << "" << "№" << "20";
  QTest::newRow("20/10%") << "20/10%" << "" << "№" << "200";
  // Percent times percent stays a percentage: 10% of 10% is 1%.
  QTest::newRow("10%*10%") << "10%*10%" << "" << "%" << "1";
  QTest::newRow("10%*200") << "10%*200" << "" << "№" << "20";
  QTest::newRow("10%/2") << "10%/2" << "" << "%" << "5";
  // Percent over percent cancels to a plain number: 10/5 = 2.
  QTest::newRow("10%/5%") << "10%/5%" << "" << "№" << "2";
  QTest::newRow("10%+5%") << "10%+5%" << "" << "%" << "15";
  QTest::newRow("10%-5%") << "10%-5%" << "" << "%" << "5";
  QTest::newRow("100+10%-5%") << "100+10%-5%" << "" << "№" << "105";
  // Works left to right: 100-5% is 95, and 95+10% is 104.5.
  QTest::newRow("100-5%+10%") << "100-5%+10%" << "" << "№" << "104.5";
  // Money.
  QTest::newRow("100$+10%") << "100$+10%" << "" << "$" << "110";
  QTest::newRow("100$-10%") << "100$-10%" << "" << "$" << "90";
  QTest::newRow("10$*2") << "10$*2" << "" << "$" << "20";
  QTest::newRow("2*10$") << "2*10$" << "" << "$" << "20";
  QTest::newRow("10$*5%") << "10$*5%" << "" << "$" << "0.5";
  QTest::newRow("5%*10$") << "5%*10$" << "" << "$" << "0.5";
  QTest::newRow("10$/4") << "10$/4" << "" << "$" << "2.5";
  // Dividing by a percentage divides by its fraction: 10/0.04 = 250 dollars.
  QTest::newRow("10$/4%") << "10$/4%" << "" << "$" << "250";
  QTest::newRow("100$/50$") << "100$/50$" << "" << "№" << "2";
  // Mixed currencies add through the rates and take the right-hand sign: (10·38.72 +
  // 10·49.34)/49.34 = 880.6/49.34 ≈ 17.8476 euros.
  QTest::newRow("10$+10€") << "10$+10€" << "" << "€" << "17.8475881637616538313741386";
  QTest::newRow("10€+10$") << "10€+10$" << "" << "$" << "22.7427685950413223140495868";
  QTest::newRow("10$-10€") << "10$-10€" << "" << "€" << "-2.15241183623834616862586137";
  QTest::newRow("10$(2)") << "10$(2)" << "" << "$" << "20";
  // Grouping.
  QTest::newRow("1-2-3") << "1-2-3" << "" << "№" << "-4";
  QTest::newRow("12/2/3") << "12/2/3" << "" << "№" << "2";
  QTest::newRow("12/2*3") << "12/2*3" << "" << "№" << "18";
  QTest::newRow("1+2*3") << "1+2*3" << "" << "№" << "7";
  QTest::newRow("2(3+4)") << "2(3+4)" << "" << "№" << "14";
  // Missing operands are empty values unless both are required.
  QTest::newRow("-5") << "-5" << "" << "№" << "-5";
  QTest::newRow("-5 required") << "-5" << "b" << "№" << "-5";
  QTest::newRow("+5") << "+5" << "" << "№" << "5";
  QTest::newRow("5+") << "5+" << "" << "№" << "5";
  QTest::newRow("5*") << "5*" << "" << "№" << "5";
  QTest::newRow("*5") << "*5" << "" << "№" << "5";
  QTest::newRow("5/") << "5/" << "" << "№" << "5";
  QTest::newRow("-5%") << "-5%" << "" << "%" << "-5";
  QTest::newRow("-$5") << "-$5" << "" << "$" << "-5";
  // Read as (2*_)-3: multiplying by an absent operand gives 2, and 2-3 = -1.
  QTest::newRow("2*-3") << "2*-3" << "" << "№" << "-1";
  // Brackets holding nothing give the empty tag, not a number.
  QTest::newRow("()") << "()" << "" << "" << "0";
  QTest::newRow("()+()") << "()+()" << "" << "" << "0";
  // The trailing "+" stands for an empty last line of a column.
  QTest::newRow("empty line") << "1+2+" << "" << "№" << "3";
  // Tiny results vanish silently.
  QString tiny = QStringLiteral(".000000000000000001");
  // The text holds 301 factors of 1e-18, a product of about 1e-5418. This is far below the
  // smallest extended value, and it becomes 0 with no fault.
  QTest::newRow("underflow") << (tiny + QStringLiteral("*")).repeated(300) + tiny << ""
                             << "№" << "0";
}

void EvaluatorTest::typedResults() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  QFETCH(QString, tag);
  QFETCH(QString, value);
  SetRules(rules);
  const TValue v = Evaluate(ParserState, U16(text));
  // An empty tag column stands for EmptyTag; otherwise the first character of the column is the
  // tag.
  QCOMPARE(v.Tag, tag.isEmpty() ? EmptyTag : tag.at(0).unicode());
  const Float want = Decimal(value);
  // The tolerance is relative above a magnitude of 1 and absolute below it. For example, a wanted
  // 250 allows an error of 2.5e-16.
  const Float error = v.Float > want ? v.Float - want : want - v.Float;
  if (error > Float(1e-18) * (want > 1 || want < -1 ? (want < 0 ? -want : want) : Float(1)))
    QFAIL(qPrintable(QStringLiteral("%1 is %2").arg(text).arg(static_cast<double>(v.Float), 0, 'g', 19)));
}

void EvaluatorTest::faultsNameTheirToken_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("pos");
  QTest::addColumn<int>("len");
  QTest::newRow("2 3") << "2 3" << "" << "Missing operator between values" << 2 << 1;
  // "1 22+3 4" holds two missing operators, and the fault names the "22" at offset 2 rather than
  // the "4".
  QTest::newRow("leftmost run first") << "1 22+3 4" << "" << "Missing operator between values" << 2 << 2;
  QTest::newRow("/5") << "/5" << "" << "Missing argument" << 0 << 1;
  QTest::newRow("+5 required") << "+5" << "b" << "Missing argument" << 0 << 1;
  QTest::newRow("5+ required") << "5+" << "b" << "Missing argument" << 1 << 1;
  QTest::newRow("5- required") << "5-" << "b" << "Missing argument" << 1 << 1;
  QTest::newRow("*5 required") << "*5" << "b" << "Missing argument" << 0 << 1;
  // With rule b, the last "+" at offset 3 lacks its right operand.
  QTest::newRow("empty last line required") << "1+2+" << "b" << "Missing argument" << 3 << 1;
  QTest::newRow("10%+100$") << "10%+100$" << "" << "Invalid percentage operation" << 3 << 1;
  QTest::newRow("10%+5") << "10%+5" << "" << "Invalid percentage operation" << 3 << 1;
  QTest::newRow("10%-5") << "10%-5" << "" << "Invalid percentage operation" << 3 << 1;
  // Faults of a typed operation name the operator's token, here the "+" at offset 1.
  QTest::newRow("5+10$") << "5+10$" << "" << "Invalid money operation" << 1 << 1;
  QTest::newRow("10$+5") << "10$+5" << "" << "Invalid money operation" << 3 << 1;
  QTest::newRow("10$-5") << "10$-5" << "" << "Invalid money operation" << 3 << 1;
  QTest::newRow("10$*2$") << "10$*2$" << "" << "Invalid money operation" << 3 << 1;
  QTest::newRow("2/100$") << "2/100$" << "" << "Invalid money operation" << 1 << 1;
  QTest::newRow("10%/5$") << "10%/5$" << "" << "Invalid money operation" << 3 << 1;
  // Implicit multiplication inserts a "*" of length 0 at the bracket's offset, and the fault names
  // that inserted token.
  QTest::newRow("inserted star") << "10$(2$)" << "" << "Invalid money operation" << 3 << 0;
  QTest::newRow("5/0") << "5/0" << "" << "Division by zero" << 1 << 1;
  QTest::newRow("5/0%") << "5/0%" << "" << "Division by zero" << 1 << 1;
  QTest::newRow("5$/0$") << "5$/0$" << "" << "Division by zero" << 2 << 1;
  // 0/0 reports an invalid operation instead of a division by zero.
  QTest::newRow("0/0") << "0/0" << "" << "Invalid floating point operation" << 1 << 1;
  QTest::newRow("0$/0$") << "0$/0$" << "" << "Invalid floating point operation" << 2 << 1;
  QTest::newRow("first of two") << "(1/0)+(2/0)" << "" << "Division by zero" << 2 << 1;
  // The fault keeps the span of the "/" inside the inner brackets, not that of the outer "*".
  QTest::newRow("inner span kept") << "2*(1+(3/0))" << "" << "Division by zero" << 7 << 1;
  // 1e24 to the 206th power passes the extended range at the 205th "*".
  QTest::newRow("overflow") << QStringLiteral("999999999999999999M*").repeated(300) + "1" << ""
                            << "Floating point overflow" << 205 * 20 - 1 << 1;
}

void EvaluatorTest::faultsNameTheirToken() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  QFETCH(QString, message);
  QFETCH(int, pos);
  QFETCH(int, len);
  SetRules(rules);
  try {
    // Reaching the QFAIL means Evaluate threw no ECalcError.
    Evaluate(ParserState, U16(text));
    QFAIL("no error");
  } catch (const ECalcError& e) {
    QCOMPARE(QString::fromStdString(e.Message), message);
    QCOMPARE(e.Pos, pos);
    QCOMPARE(e.Len, len);
  }
}

void EvaluatorTest::operationsWithoutASpan() {
  // A default TValue is empty, and an empty operand yields to the other one in + and *.
  const TValue empty;
  const TValue five = MakeValue(NumberTag, 5);
  const TValue dollars = MakeValue(u'$', 5);
  QCOMPARE(AddValues(empty, empty).Tag, EmptyTag);
  // An empty minuend negates the subtrahend and keeps its currency.
  QVERIFY(SubtractValues(empty, dollars).Tag == u'$' && SubtractValues(empty, dollars).Float == -5);
  QVERIFY(MultiplyValues(five, empty).Float == 5);
  try {
    // A direct call has no token, so the fault carries offset 0 and length 0.
    DivideValues(empty, five);
    QFAIL("no error");
  } catch (const ECalcError& e) {
    QCOMPARE(e.Message, std::string("Missing argument"));
    QCOMPARE(e.Pos, 0);
    QCOMPARE(e.Len, 0);
  }
  try {
    // No QFAIL follows, so the message is only compared if the call throws.
    InvalidOperation("percentage");
  } catch (const ECalcError& e) {
    QCOMPARE(e.Message, std::string("Invalid percentage operation"));
  }
}

// No application object is created. The moc output is included here because the class is declared
// in this source.
QTEST_APPLESS_MAIN(EvaluatorTest)
#include "EvaluatorTest.moc"

void EvaluatorTest::hostLineBreakActsAsPlus_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::newRow("lines") << "5\n3\n-2" << "";
  QTest::newRow("empty last line") << "5\n" << "";
  QTest::newRow("empty last line required") << "5\n" << "b";
  QTest::newRow("error after a line") << "100$\n5/0" << "";
  // The fault falls on the break itself, which must get the same offset as the "+" in the other
  // text.
  QTest::newRow("error on the break") << "10$\n5" << "";
  QTest::newRow("brackets across lines") << "2\n(3\n4)5" << "";
  // Rule b with "1+\n2" compares against "1++2", where the written plus and the break each need
  // operands.
  QTest::newRow("a plus of its own") << "1+\n2" << "b";
}

// The editor hands over its own text, each break one "\n" read as "+": the same result or
// fault, at the same offsets, as the text with "+" written out.
void EvaluatorTest::hostLineBreakActsAsPlus() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  SetRules(rules);
  // A lineBreak of 0 evaluates the "+" text with no host break character.
  auto run = [](const String& Text, char16_t lineBreak) {
    try {
      const TValue v = Evaluate(ParserState, std::u16string_view(Text), lineBreak);
      return QStringLiteral("%1 %2 %3")
          .arg(QChar(v.Tag))
          .arg(double(v.Float))
          .arg(QString::fromStdU16String(FormulaText(ParserState, true)));
    } catch (const ECalcError& e) {
      return QStringLiteral("%1 at %2+%3").arg(QString::fromStdString(e.Message)).arg(e.Pos).arg(e.Len);
    }
  };
  // Replacing each "\n" with a single "+" keeps every later offset unchanged, so spans and formula
  // text compare directly.
  QCOMPARE(run(U16(text), u'\n'), run(U16(QString(text).replace(QLatin1Char('\n'), QLatin1Char('+'))), 0));
}
