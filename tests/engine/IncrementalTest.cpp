// Evaluating after an edit against evaluating the whole text: random Calcs, random edits
// (typing, Backspace, Delete, pastes over selections, at any place), random settings changes;
// the value or error, the tokens and the formulas must be the very same.
#include "EngineTestSupport.h"
#include "engine/EngineInternal.h"

#include <QtTest>

#include <cstring>
#include <limits>
#include <random>

using namespace Parser;
using namespace EngineTest;

namespace {

// Pieces of lines: money arithmetic with percentages, currencies, metric suffixes, brackets,
// implied "*", comments and evaluation faults; then the pieces the tokenizer refuses or that
// make brackets span lines, which send a Calc to the whole evaluation until they are gone.
const char16_t* const Pieces[] = {
    u"12345.67", u"1",        u"0",        u"10%",      u"5%",    u"$5",     u"5$",    u"\u20AC2",
    u"3\u00A3",  u"\u00A57",  u"\u20BD1",  u"2k",       u"1.5M",  u"3.25",   u"1,5",   u"(1+2)*3",
    u"2(3)",     u"(4)5",     u"-3",       u"5-2-1",    u"6/3",   u"5/0",    u"0/0",   u"2*",
    u"*2",       u"+",        u"-",        u"()",       u"(())",  u"abc",    u" ",     u"7 8",
    u"$5+5",     u"5+$5",     u"10%+5",    u"100-5%+10%", u"2*-3", u"/5",    u"k",     u"%",
    u"$",        u"999999999999999999",    u"10$*2$",   u"100$/50$", u"2/100$", u"((5))", u"x(2)",
    u"5+",       u"1e308",    u"(2+3)(4-1)", u"3*(1+2%)", u"9999999999*99999999999*9999999999"};
const char16_t* const Faults[] = {u"1.2.3", u"1234567890123456789", u"1,234.5", u"(", u")", u"(1\n2)", u"1)+(2"};
const char16_t Alphabet[] = u"0123456789+-*/ \n\nx";
// Within a number these make it faulty.
const char16_t Rare[] = u".,()%kM$\u20AC\u00A3\u00A5\u20BD";

// Typed pieces are faulty more often than those of a Calc's first text: a long Calc is mostly
// right, and a fault typed into it is soon deleted again.
String Piece(std::mt19937& R, unsigned FaultRate = 30) {
  if (R() % FaultRate == 0) return Faults[R() % (sizeof Faults / sizeof *Faults)];
  return Pieces[R() % (sizeof Pieces / sizeof *Pieces)];
}

String Line(std::mt19937& R) {
  String S;
  const int Count = static_cast<int>(R() % 4);
  for (int I = 0; I < Count; ++I) {
    if (I > 0) S += R() % 4 ? u"+-*/"[R() % 4] : u' ';  // two values cut from one another
    S += Piece(R, 1000);
  }
  return S;
}

String Lines(std::mt19937& R, int Count) {
  String S;
  for (int I = 0; I < Count; ++I) {
    if (I) S += u'\n';
    // Mostly plain amounts, as long Calcs are.
    S += R() % 3 ? String(R() % 2 ? u"12.5" : u"3") : Line(R);
  }
  return S;
}

String Typed(std::mt19937& R) {
  switch (R() % 6) {
    case 0: return Piece(R);
    case 1: return Lines(R, 1 + static_cast<int>(R() % 5));  // a paste
    case 2: return u"\n";
    default: {
      String S;
      const int N = 1 + static_cast<int>(R() % 3);
      for (int I = 0; I < N; ++I)
        S += R() % 8 ? Alphabet[R() % (sizeof Alphabet / 2 - 1)] : Rare[R() % (sizeof Rare / 2 - 1)];
      return S;
    }
  }
}

void ChangeSettings(std::mt19937& R) {
  switch (R() % 6) {
    case 0: {
      bool* Rules[] = {&StrictDecimalSeparator, &StrictCurrencyFormat,     &MandatoryNumber,
                       &BothArgumentsRequired,  &DisableUnmatchedBrackets, &DisableImplicitMultiplication};
      bool& Rule = *Rules[R() % 6];
      Rule = !Rule;
      break;
    }
    case 1: FormatSettings.DecimalSeparator = R() % 2 ? u'.' : u','; break;
    case 2: FormatSettings.ThousandSeparator = u",. \0"[R() % 4]; break;
    case 3: FormatSettings.CurrencyFormat = static_cast<uint8_t>(R() % 4); break;
    case 4: SetRate(CurrencySigns[R() % 5], R() % 4 ? Float(1 + R() % 100) / 4 : 0); break;
    default: SetUsualRates(); break;
  }
}

// A place in the line to delete: the faulty one, else one with a bracket.
size_t Repair(std::mt19937& R, const String& Text, int ErrorPos) {
  if (ErrorPos >= 0 && R() % 2) return std::min(static_cast<size_t>(ErrorPos), Text.size());
  const size_t Bracket = Text.find_first_of(u"()");
  return Bracket == String::npos ? 0 : Bracket;
}

uint64_t TakenIn(const TParserState& State) { return State.Chain ? State.Chain->EditsTakenIn : 0; }

// What a host reads after an evaluation, as text, so that a difference shows itself.
QString Outcome(TParserState& State, std::u16string_view Text, const TTextEdit* Edit, int* ErrorPos = nullptr) {
  QString Out;
  try {
    const TValue V = Edit ? Evaluate(State, Text, u'\n', *Edit) : Evaluate(State, Text, u'\n');
    Parser::Float X = V.Float;
    QByteArray Bits(reinterpret_cast<const char*>(&X), std::numeric_limits<Float>::digits == 64 ? 10 : sizeof X);
    Out = QStringLiteral("value %1 %2 %3").arg(int(V.Tag)).arg(QString::fromLatin1(Bits.toHex()), Q(TokenText(V)));
  } catch (const ECalcError& E) {
    if (ErrorPos) *ErrorPos = E.Pos;
    Out = QStringLiteral("error %1 @%2/%3").arg(QString::fromLatin1(E.Message.c_str())).arg(E.Pos).arg(E.Len);
  }
  if (!State.Tokens) {
    Out += QStringLiteral("\nno tokens");
  } else {
    Out += QStringLiteral("\n%1 tokens:").arg(State.Tokens->size());
    for (const TToken& T : *State.Tokens) {
      const TValue V = T.Value;
      Parser::Float X = V.Float;
      QByteArray Bits(reinterpret_cast<const char*>(&X), std::numeric_limits<Float>::digits == 64 ? 10 : sizeof X);
      Out += QStringLiteral(" %1@%2/%3:%4").arg(int(V.Tag)).arg(T.Pos).arg(T.Len).arg(QString::fromLatin1(Bits.toHex()));
    }
  }
  Out += QStringLiteral("\nformula ") + Q(FormulaText(State, true));
  Out += QStringLiteral("\nbare ") + Q(FormulaText(State, false));
  Out += QStringLiteral("\nshown ") + Q(FormulaText(State, true, 20));
  return Out;
}

}  // namespace

class IncrementalTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ResetEngine();
    SetUsualRates();
  }
  void cleanupTestCase() { ResetEngine(); }

  void randomEditsMatchWholeEvaluation_data();
  void randomEditsMatchWholeEvaluation();
  void longPastesKeepEveryTerm_data();
  void longPastesKeepEveryTerm();
  void staleEditsEvaluateWhole();
};

void IncrementalTest::randomEditsMatchWholeEvaluation_data() {
  QTest::addColumn<int>("seed");
  QTest::addColumn<int>("calcs");
  QTest::addColumn<int>("lines");
  QTest::addColumn<int>("edits");
  QTest::newRow("short calcs") << 1 << 300 << 12 << 60;
  QTest::newRow("longer calcs") << 2 << 40 << 200 << 80;
  QTest::newRow("past several stored totals") << 3 << 6 << 1500 << 200;
}

// Two Calcs share one state, as all Calcs do, and take turns; each passes the stamp its own
// evaluation before left, as the desktop does.
void IncrementalTest::randomEditsMatchWholeEvaluation() {
  QFETCH(int, seed);
  QFETCH(int, calcs);
  QFETCH(int, lines);
  QFETCH(int, edits);
  std::mt19937 R(static_cast<unsigned>(seed));
  int EditPaths = 0, Steps = 0;
  for (int Calc = 0; Calc < calcs; ++Calc) {
    TParserState State, Reference;
    String Texts[2] = {Lines(R, 1 + static_cast<int>(R() % lines)), Lines(R, 1 + static_cast<int>(R() % 4))};
    uint64_t Stamps[2] = {0, 0};
    int ErrorPos = -1;
    for (int Step = 0; Step < edits; ++Step) {
      if (R() % 80 == 0) ChangeSettings(R);
      const int Which = R() % 16 == 0 ? 1 : 0;
      String& Text = Texts[Which];
      TTextEdit Edit;
      Edit.Since = Stamps[Which];
      Edit.Pos = R() % (Text.size() + 1);
      // Mostly where people type: at the end of a line.
      if (R() % 2) Edit.Pos = std::min(Text.find(u'\n', Edit.Pos), Text.size());
      const size_t Left = Text.size() - Edit.Pos;
      // A user mends a fault, or brackets that span lines, by deleting the line.
      const size_t Mend = Which == 0 && State.Stamp == 0 && R() % 3 ? Repair(R, Text, ErrorPos) : String::npos;
      if (Mend != String::npos) Edit.Pos = Mend;
      const unsigned Kind = Mend != String::npos ? 3 : R() % 7;
      switch (Kind) {
        case 0:  // Backspace or Delete
          Edit.Removed = std::min<size_t>(Left, 1);
          break;
        case 1:  // a selection deleted
          Edit.Removed = std::min<size_t>(Left, R() % 30);
          break;
        case 2:  // a paste over a selection
          Edit.Removed = std::min<size_t>(Left, R() % 12);
          break;
        case 3: {  // a whole line deleted, break and all
          if (Mend == String::npos && R() % 2) break;
          while (Edit.Pos > 0 && Text[Edit.Pos - 1] != u'\n') --Edit.Pos;
          const size_t End = Text.find(u'\n', Edit.Pos);
          Edit.Removed = End == String::npos ? Text.size() - Edit.Pos : End + 1 - Edit.Pos;
          break;
        }
        default: break;  // typing
      }
      const String Inserted = Kind == 1 || Kind == 3 ? String() : Typed(R);
      if (R() % 50 == 0) {  // a re-evaluation without an edit (new options)
        Edit.Removed = 0;
      } else {
        Text.replace(Edit.Pos, Edit.Removed, Inserted);
        Edit.Inserted = Inserted.size();
      }
      const uint64_t Taken = TakenIn(State);
      ErrorPos = -1;
      const QString Got = Outcome(State, Text, &Edit, Which == 0 ? &ErrorPos : nullptr);
      const QString Want = Outcome(Reference, Text, nullptr);
      if (Got != Want) {
        QString Shown = QString::fromStdU16String(Text);
        Shown.replace(QLatin1Char('\n'), QStringLiteral("|"));
        QFAIL(qPrintable(QStringLiteral("calc %1 step %2, edit at %3 -%4 +%5, text \"%6\"\n got: %7\nwant: %8")
                             .arg(Calc).arg(Step).arg(Edit.Pos).arg(Edit.Removed).arg(Edit.Inserted)
                             .arg(Shown.left(300), Got.left(1500), Want.left(1500))));
      }
      if (TakenIn(State) != Taken) ++EditPaths;
      ++Steps;
      Stamps[Which] = State.Stamp;
    }
    ResetEngine();
    SetUsualRates();
  }
  // The test is about the path that takes edits in: many steps must have gone that way (the
  // others follow a turn of the other Calc, a settings change, a fault or an empty text).
  QVERIFY2(EditPaths * 8 > Steps, qPrintable(QStringLiteral("%1 of %2").arg(EditPaths).arg(Steps)));
}

// A paste of more tokens than the buffer of touched lines keeps, and keys after it: every term
// behind the paste keeps its place.
void IncrementalTest::longPastesKeepEveryTerm_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("pos");
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("count");
  QTest::newRow("ones at the top") << "10\n20\n30" << 0 << "1" << 33000;
  QTest::newRow("amounts at line 2") << "1200\n350.50\n99.90" << 5 << "12.5" << 40000;
  QTest::newRow("just past 2^16 tokens") << "7\n8" << 0 << "3" << 32769;
}

void IncrementalTest::longPastesKeepEveryTerm() {
  QFETCH(QString, before);
  QFETCH(int, pos);
  QFETCH(QString, line);
  QFETCH(int, count);
  TParserState State, Reference;
  String Text = before.toStdU16String();
  Evaluate(State, Text, u'\n', TTextEdit());
  String Paste;
  for (int I = 0; I < count; ++I) Paste += line.toStdU16String() + u'\n';
  const auto Step = [&](size_t At, size_t Removed, const String& Inserted) {
    const TTextEdit Edit{State.Stamp, At, Removed, Inserted.size()};
    Text.replace(At, Removed, Inserted);
    const uint64_t Taken = TakenIn(State);
    QCOMPARE(Outcome(State, Text, &Edit), Outcome(Reference, Text, nullptr));
    QCOMPARE(TakenIn(State), Taken + 1);
  };
  Step(static_cast<size_t>(pos), 0, Paste);
  Step(Text.size(), 0, u"5");
  Step(0, 0, u"4");
}

// An edit told against an evaluation the state no longer holds, made under other settings, or
// that does not fit the text is not taken in: the text is evaluated whole.
void IncrementalTest::staleEditsEvaluateWhole() {
  TParserState State, Reference;
  const String A = u"1\n2\n3";
  Evaluate(State, A, u'\n', TTextEdit());
  const uint64_t StampA = State.Stamp;
  QVERIFY(StampA != 0);
  Evaluate(State, u"10\n20", u'\n', TTextEdit());
  const auto Check = [&](const String& Text, const TTextEdit& Edit) {
    const uint64_t Taken = TakenIn(State);
    QCOMPARE(Outcome(State, Text, &Edit), Outcome(Reference, Text, nullptr));
    QCOMPARE(TakenIn(State), Taken);
  };
  // "1\n2\n3" -> "1\n2\n35" against A's stamp: the state holds the other text.
  Check(u"1\n2\n35", TTextEdit{StampA, 5, 0, 1});
  // A rate changed since.
  SetRate(u'$', 2);
  Check(u"1\n2\n352", TTextEdit{State.Stamp, 6, 0, 1});
  // Lengths that do not add up.
  Check(u"1\n2\n3521", TTextEdit{State.Stamp, 7, 0, 2});
}

QTEST_APPLESS_MAIN(IncrementalTest)
#include "IncrementalTest.moc"
