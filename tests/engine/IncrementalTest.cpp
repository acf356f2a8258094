// Evaluating after an edit against evaluating the whole text: random Calcs, random edits
// (typing, Backspace, Delete, pastes over selections, at any place), random settings changes;
// the value or error, the tokens and the formulas must be the very same.
#include "EngineTestSupport.h"
#include "engine/EngineInternal.h"

#include <QtTest>

#include <cstdio>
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
// The host's line break, which the engine reads as "+".
char16_t Host = u'\n';

// A term near the largest Float: two of them overflow when added.
const String Huge = [] {
  String S;
  for (int I = 0; I < 273; ++I) S += u"999999999999999999*";
  return S + u"600000000000000000";
}();
const char16_t* const Faults[] = {u"1.2.3", u"1234567890123456789", u"1,234.5", u"(", u")", u"(1\n2)", u"1)+(2"};
const char16_t Alphabet[] = u"0123456789+-*/ \n\nx";
// Within a number these make it faulty.
const char16_t Rare[] = u".,()%kM$\u20AC\u00A3\u00A5\u20BD";

// Line breaks that are not the host's: to the engine they are characters like any other.
const char16_t* const Breaks[] = {u"\r", u"\r\n", u"\u2028", u"\u2029", u"\n"};

// Typed pieces are faulty more often than those of a Calc's first text: a long Calc is mostly
// right, and a fault typed into it is soon deleted again.
String Piece(std::mt19937& R, unsigned FaultRate = 30) {
  if (R() % FaultRate == 0) return Faults[R() % (sizeof Faults / sizeof *Faults)];
  if (R() % 200 == 0) return Huge;
  if (R() % 100 == 0) return Breaks[R() % (sizeof Breaks / sizeof *Breaks)];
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
    if (I) S += Host;
    // Mostly plain amounts, as long Calcs are.
    S += R() % 3 ? String(R() % 2 ? u"12.5" : u"3") : R() % 300 ? Line(R) : Huge;
  }
  return S;
}

// A pasted column of a length at or beside one of the engine's sizes: the terms between stored
// totals, the chain folded without a tree, the tokens a buffer keeps (2^16), or just long.
String LongPaste(std::mt19937& R, char16_t Plus) {
  static const int Sizes[] = {63, 64, 65, 511, 512, 513, 10000, 32767, 32768, 32769, 65536, 100000};
  const int Count = Sizes[R() % (sizeof Sizes / sizeof *Sizes)] + static_cast<int>(R() % 3) - 1;
  const bool Mixed = R() % 2;
  String S;
  S.reserve(static_cast<size_t>(Count) * 6);
  for (int I = 0; I < Count; ++I) {
    S += R() % 100 == 0 && Mixed ? Line(R) : String(R() % 2 ? u"12.5" : u"3");
    S += Plus;  // text copied from a file ends in a break
  }
  if (R() % 2) S.pop_back();
  return S;
}

String Typed(std::mt19937& R) {
  if (R() % 40 == 0) return Host + Huge + Host;  // a line of its own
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
      // The strict separator rule most often: it alone makes the separator change values.
      bool& Rule = R() % 2 ? StrictDecimalSeparator : *InputRules[R() % InputRuleCount].Flag;
      Rule = !Rule;
      break;
    }
    case 1: FormatSettings.DecimalSeparator = u".,5;"[R() % 4]; break;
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

std::string FloatHex(Float X) {
  const auto* B = reinterpret_cast<const unsigned char*>(&X);
  std::string S;
  for (size_t I = 0; I < (std::numeric_limits<Float>::digits == 64 ? 10 : sizeof X); ++I) {
    S += "0123456789abcdef"[B[I] >> 4];
    S += "0123456789abcdef"[B[I] & 15];
  }
  return S;
}

// What a host reads after an evaluation, as text, so that a difference shows itself.
QString Outcome(TParserState& State, std::u16string_view Text, const TTextEdit* Edit, int* ErrorPos = nullptr) {
  std::string Out;
  try {
    const TValue V = Edit ? Evaluate(State, Text, Host, *Edit) : Evaluate(State, Text, Host);
    Out = "value " + std::to_string(int(V.Tag)) + " " + FloatHex(V.Float) + " " + Q(TokenText(V)).toStdString();
  } catch (const ECalcError& E) {
    if (ErrorPos) *ErrorPos = E.Pos;
    Out = "error " + E.Message + " @" + std::to_string(E.Pos) + "/" + std::to_string(E.Len);
  }
  if (!State.Tokens) {
    Out += "\nno tokens";
  } else {
    Out += "\n" + std::to_string(State.Tokens->size()) + " tokens:";
    char Buffer[80];
    for (const TToken& T : *State.Tokens) {
      const TValue V = T.Value;
      std::snprintf(Buffer, sizeof Buffer, " %d@%d/%d:", int(V.Tag), int(T.Pos), int(T.Len));
      Out += Buffer;
      Out += FloatHex(V.Float);
    }
  }
  return QString::fromStdString(Out) + QStringLiteral("\nformula ") + Q(FormulaText(State, true)) +
         QStringLiteral("\nbare ") + Q(FormulaText(State, false)) + QStringLiteral("\nshown ") +
         Q(FormulaText(State, true, 20));
}

// The two outcomes from a little before where they part.
QString Difference(const QString& Got, const QString& Want) {
  int At = 0;
  while (At < Got.size() && At < Want.size() && Got[At] == Want[At]) ++At;
  const int From = std::max(0, At - 200);
  return QStringLiteral("at %1\n got: ...%2\nwant: ...%3").arg(At).arg(Got.mid(From, 600), Want.mid(From, 600));
}

// The one change an editor reports for the edits made since the last evaluation.
struct TMergedEdit {
  bool Any = false;
  size_t Start = 0, OldEnd = 0, NewEnd = 0;
  void Add(size_t Pos, size_t Removed, size_t Inserted) {
    if (!Any) {
      Any = true;
      Start = Pos;
      OldEnd = NewEnd = Pos + Removed;
    } else {
      Start = std::min(Start, Pos);
      if (Pos + Removed > NewEnd) {
        OldEnd += Pos + Removed - NewEnd;
        NewEnd = Pos + Removed;
      }
    }
    NewEnd = NewEnd - Removed + Inserted;
  }
  TTextEdit Edit(uint64_t Since) const {
    return Any ? TTextEdit{Since, Start, OldEnd - Start, NewEnd - Start} : TTextEdit{Since, 0, 0, 0};
  }
};

// Going back to Old from Text, as an undo reports it: the span between what they share at
// either end, or the whole text.
TTextEdit Replacement(const String& Text, const String& Old, bool Whole, uint64_t Since) {
  size_t Head = 0, Tail = 0;
  if (!Whole) {
    while (Head < Text.size() && Head < Old.size() && Text[Head] == Old[Head]) ++Head;
    while (Tail < Text.size() - Head && Tail < Old.size() - Head &&
           Text[Text.size() - 1 - Tail] == Old[Old.size() - 1 - Tail])
      ++Tail;
  }
  return TTextEdit{Since, Head, Text.size() - Head - Tail, Old.size() - Head - Tail};
}

// What is typed and pasted in the random edits of one shape of Calc: brackets that open and
// close across lines and stay unmatched, values the tokenizer refuses coming and going, one
// long line of terms, long pastes.
enum class TEditShape { Brackets, Refused, OneLine, Pastes };

String ShapeTyped(std::mt19937& R, TEditShape Shape) {
  static const char16_t* const Brackets[] = {
      u"(", u")", u"(", u")", u"(1+2", u"\n(", u")\n", u"2*(", u")*3", u"(\n1\n2)", u"((", u"))", u"()",
      u"1", u"+", u"-", u"\n", u"5", u"3%", u" ", u"$2", u"(5/0", u"2(", u")4"};
  static const char16_t* const Refused[] = {
      u"5..", u"1,234.5", u"1234567890123456789", u".", u",", u".", u"1", u"\n", u"$", u"2k", u"(",
      u")", u"5/0", u"+", u"12.5", u"\n1.2.3\n", u"kk", u"%%", u"2(", u"7"};
  static const char16_t* const OneLine[] = {
      u"+1", u"1", u"+", u"-", u"*", u"(", u")", u"2", u"+3)", u"(4+", u".", u"5..", u"+2.5", u"/", u"%"};
  switch (Shape) {
    case TEditShape::Brackets: return Brackets[R() % (sizeof Brackets / sizeof *Brackets)];
    case TEditShape::Refused: return Refused[R() % (sizeof Refused / sizeof *Refused)];
    case TEditShape::OneLine: return R() % 50 ? OneLine[R() % (sizeof OneLine / sizeof *OneLine)] : u"\n";
    case TEditShape::Pastes: break;
  }
  return R() % 3 ? Typed(R) : R() % 2 ? Lines(R, 1 + static_cast<int>(R() % 3000)) : LongPaste(R, Host);
}

String ShapeText(std::mt19937& R, TEditShape Shape) {
  // A bracket around all of it, now and then: typed at the top, closed by hand or not.
  if (Shape == TEditShape::Brackets && R() % 3 == 0)
    return u"(" + Lines(R, 1 + static_cast<int>(R() % 300)) + (R() % 2 ? u")" : u"");
  if (Shape != TEditShape::OneLine) return Lines(R, 1 + static_cast<int>(R() % 300));
  // Up to a few thousand terms, past many stored totals.
  String S;
  const int Terms = 1 + static_cast<int>(R() % 4000);
  for (int I = 0; I < Terms; ++I) {
    if (I) S += R() % 10 ? u'+' : u"-*/"[R() % 3];
    S += R() % 20 ? String(R() % 2 ? u"1" : u"2.5") : Piece(R, 1000);
  }
  return S;
}

// Where the next edit goes: the end, a bracket's place, the end of a line, or anywhere.
size_t EditPos(std::mt19937& R, const String& Text) {
  switch (R() % 5) {
    case 0: return Text.size();
    case 1: {
      const size_t At = Text.find_first_of(u"()", R() % (Text.size() + 1));
      return At == String::npos ? Text.size() : At + R() % 2;
    }
    case 2: return std::min(Text.find(Host, R() % (Text.size() + 1)), Text.size());
    default: return R() % (Text.size() + 1);
  }
}

}  // namespace

class IncrementalTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ResetEngine();
    SetUsualRates();
  }
  void cleanupTestCase() {
    ResetEngine();
    Host = u'\n';
  }

  void randomEditsMatchWholeEvaluation_data();
  void randomEditsMatchWholeEvaluation();
  void longPastesKeepEveryTerm_data();
  void longPastesKeepEveryTerm();
  void shapedEditsMatchWholeEvaluation_data();
  void shapedEditsMatchWholeEvaluation();
  void keysAreTakenInAsEdits_data();
  void keysAreTakenInAsEdits();
  void sumsThatOverflowFailAsAWhole();
  void staleEditsEvaluateWhole();
};

void IncrementalTest::randomEditsMatchWholeEvaluation_data() {
  QTest::addColumn<int>("seed");
  QTest::addColumn<int>("calcs");
  QTest::addColumn<int>("lines");
  QTest::addColumn<int>("edits");
  QTest::addColumn<QChar>("host");
  QTest::addColumn<bool>("longPastes");
  QTest::newRow("short calcs") << 1 << 300 << 12 << 60 << QChar('\n') << false;
  QTest::newRow("longer calcs") << 2 << 40 << 200 << 80 << QChar('\n') << false;
  QTest::newRow("past several stored totals") << 3 << 6 << 1500 << 200 << QChar('\n') << false;
  QTest::newRow("U+2028 as the host's break") << 4 << 100 << 40 << 80 << QChar(0x2028) << false;
  QTest::newRow("long pastes") << 5 << 4 << 200 << 100 << QChar('\n') << true;
}

// Three Calcs share one state, as all Calcs do, and take turns; each passes the stamp its own
// evaluation before left, as the desktop does, with the change the editor reports for all the
// edits since: one or several merged, an undo to an older text, a long paste.
void IncrementalTest::randomEditsMatchWholeEvaluation() {
  QFETCH(int, seed);
  QFETCH(int, calcs);
  QFETCH(int, lines);
  QFETCH(int, edits);
  QFETCH(QChar, host);
  QFETCH(bool, longPastes);
  Host = host.unicode();
  std::mt19937 R(static_cast<unsigned>(seed));
  int EditPaths = 0, Steps = 0;
  for (int Calc = 0; Calc < calcs; ++Calc) {
    // The process's own state half the time, which releasing the engine's memory clears.
    TParserState Local, Reference;
    TParserState& State = Calc % 2 ? ParserState : Local;
    String Texts[3] = {Lines(R, 1 + static_cast<int>(R() % lines)), Lines(R, 1 + static_cast<int>(R() % 4)),
                       Lines(R, 1 + static_cast<int>(R() % 4))};
    uint64_t Stamps[3] = {0, 0, 0};
    std::vector<String> History[3];
    int ErrorPos = -1;
    for (int Step = 0; Step < edits; ++Step) {
      if (R() % 40 == 0) ChangeSettings(R);
      if (R() % 100 == 0) ReleaseMemory();
      const int Which = R() % 16 == 0 ? 1 + static_cast<int>(R() % 2) : 0;
      String& Text = Texts[Which];
      if (R() % 6 == 0) History[Which].push_back(Text);
      if (History[Which].size() > 6) History[Which].erase(History[Which].begin());
      TMergedEdit Merged;
      TTextEdit Edit;
      if (!History[Which].empty() && R() % 20 == 0) {  // Undo, one step or several
        const String Old = History[Which][R() % History[Which].size()];
        Edit = Replacement(Text, Old, R() % 3 == 0, Stamps[Which]);
        Text = Old;
      } else {
        const int Count = R() % 6 ? 1 : 2 + static_cast<int>(R() % 3);
        for (int E = 0; E < Count; ++E) {
          size_t Pos = R() % (Text.size() + 1), Removed = 0;
          // Mostly where people type: at the end of a line.
          if (R() % 2) Pos = std::min(Text.find(Host, Pos), Text.size());
          // A user mends a fault, or brackets that span lines, by deleting the line.
          const size_t Mend = Which == 0 && State.Stamp == 0 && R() % 3 ? Repair(R, Text, ErrorPos) : String::npos;
          if (Mend != String::npos) Pos = Mend;
          const size_t Left = Text.size() - Pos;
          const unsigned Kind = Mend != String::npos ? 3 : longPastes && R() % 12 == 0 ? 7 : R() % 7;
          switch (Kind) {
            case 0: Removed = std::min<size_t>(Left, 1); break;  // Backspace or Delete
            case 1: Removed = std::min<size_t>(Left, R() % 30); break;  // a selection deleted
            case 2: Removed = std::min<size_t>(Left, R() % 12); break;  // a paste over a selection
            case 3: {  // a whole line deleted, break and all
              if (Mend == String::npos && R() % 2) break;
              while (Pos > 0 && Text[Pos - 1] != Host) --Pos;
              const size_t End = Text.find(Host, Pos);
              Removed = End == String::npos ? Text.size() - Pos : End + 1 - Pos;
              break;
            }
            case 7:  // a column pasted, or a long text cut
              if (Text.size() > 200000 || R() % 4 == 0) {
                Pos = R() % 2 ? 0 : Pos;
                Removed = R() % 2 ? Text.size() - Pos : std::min<size_t>(Text.size() - Pos, R() % 300000);
              }
              break;
            default: break;  // typing
          }
          String Inserted = Kind == 1 || Kind == 3 || (Kind == 7 && Removed > 0) ? String()
                            : Kind == 7                                         ? LongPaste(R, Host)
                                                                                : Typed(R);
          // The editor makes every break its own; the engine must read any text alike.
          if (Host == u'\n' && R() % 2) Inserted = NormalizeLineBreaks(Inserted);
          if (R() % 50 == 0) continue;  // a re-evaluation without an edit (new options)
          Text.replace(Pos, Removed, Inserted);
          Merged.Add(Pos, Removed, Inserted.size());
        }
        Edit = Merged.Edit(Stamps[Which]);
      }
      const uint64_t Taken = TakenIn(State);
      ErrorPos = -1;
      const QString Got = Outcome(State, Text, &Edit, Which == 0 ? &ErrorPos : nullptr);
      const QString Want = Outcome(Reference, Text, nullptr);
      if (Got != Want) {
        QString Shown = QString::fromStdU16String(Text.substr(0, 300));
        Shown.replace(QChar(Host), QStringLiteral("|"));
        QFAIL(qPrintable(QStringLiteral("calc %1 step %2, edit at %3 -%4 +%5 of %6, text \"%7\"\n%8")
                             .arg(Calc).arg(Step).arg(Edit.Pos).arg(Edit.Removed).arg(Edit.Inserted)
                             .arg(Text.size()).arg(Shown, Difference(Got, Want))));
      }
      if (TakenIn(State) != Taken) ++EditPaths;
      ++Steps;
      Stamps[Which] = State.Stamp;
    }
    ReleaseMemory();
    ResetEngine();
    SetUsualRates();
  }
  std::printf("%d random steps, %d taken in as edits\n", Steps, EditPaths);
  // The test is about the path that takes edits in: many steps must have gone that way (the
  // others follow a turn of another Calc, a settings change, released memory, a fault, brackets
  // across lines or an empty text).
  QVERIFY2(EditPaths * 16 > Steps, qPrintable(QStringLiteral("%1 of %2").arg(EditPaths).arg(Steps)));
}

// A paste of more tokens than the buffer of touched text keeps, and keys after it: every term
// behind the paste keeps its place, and none of the paste's is taken for one of them.
void IncrementalTest::longPastesKeepEveryTerm_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("pos");
  QTest::addColumn<int>("removed");
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("count");
  QTest::newRow("ones at the top") << "10\n20\n30" << 0 << 0 << "1" << 33000;
  QTest::newRow("amounts at line 2") << "1200\n350.50\n99.90" << 5 << 0 << "12.5" << 40000;
  QTest::newRow("just past 2^16 tokens") << "7\n8" << 0 << 0 << "3" << 32769;
  QTest::newRow("over a longer selection") << QStringLiteral("3\n").repeated(50000) + "3" << 0 << 90000 << "12.5"
                                           << 40000;
  QTest::newRow("over a selection with a refused value")
      << QStringLiteral("3\n").repeated(50000) + "1.2.3" << 2 << 90000 << "12.5" << 40000;
}

void IncrementalTest::longPastesKeepEveryTerm() {
  QFETCH(QString, before);
  QFETCH(int, pos);
  QFETCH(int, removed);
  QFETCH(QString, line);
  QFETCH(int, count);
  TParserState State, Reference;
  String Text = before.toStdU16String();
  try {
    Evaluate(State, Text, u'\n', TTextEdit());
  } catch (const ECalcError&) {  // a refused value: the pastes are taken in all the same
  }
  String Paste;
  for (int I = 0; I < count; ++I) Paste += line.toStdU16String() + u'\n';
  const auto Step = [&](size_t At, size_t Removed, const String& Inserted) {
    const TTextEdit Edit{State.Stamp, At, Removed, Inserted.size()};
    Text.replace(At, Removed, Inserted);
    const uint64_t Taken = TakenIn(State);
    QCOMPARE(Outcome(State, Text, &Edit), Outcome(Reference, Text, nullptr));
    QCOMPARE(TakenIn(State), Taken + 1);
  };
  Step(static_cast<size_t>(pos), static_cast<size_t>(removed), Paste);
  Step(Text.size(), 0, u"5");
  Step(0, 0, u"4");
}

// Random edits in the shapes that move the terms: brackets opened and closed across lines or
// left unmatched, refused values typed and mended, one long line, long pastes. Three Calcs take
// turns, sharing the process's state or each with its own, under rules picked per Calc.
void IncrementalTest::shapedEditsMatchWholeEvaluation_data() {
  QTest::addColumn<int>("seed");
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("calcs");
  QTest::addColumn<int>("edits");
  QTest::addColumn<bool>("ownStates");
  QTest::newRow("brackets across lines") << 11 << int(TEditShape::Brackets) << 60 << 150 << false;
  QTest::newRow("brackets, a state per Calc") << 12 << int(TEditShape::Brackets) << 60 << 150 << true;
  QTest::newRow("refused values") << 13 << int(TEditShape::Refused) << 60 << 150 << false;
  QTest::newRow("refused values, a state per Calc") << 14 << int(TEditShape::Refused) << 60 << 150 << true;
  QTest::newRow("one long line") << 15 << int(TEditShape::OneLine) << 30 << 150 << true;
  QTest::newRow("pastes of many lines") << 16 << int(TEditShape::Pastes) << 8 << 60 << true;
}

void IncrementalTest::shapedEditsMatchWholeEvaluation() {
  QFETCH(int, seed);
  QFETCH(int, shape);
  QFETCH(int, calcs);
  QFETCH(int, edits);
  QFETCH(bool, ownStates);
  const TEditShape Shape = static_cast<TEditShape>(shape);
  Host = u'\n';
  std::mt19937 R(static_cast<unsigned>(seed));
  int EditPaths = 0, Steps = 0;
  for (int Calc = 0; Calc < calcs; ++Calc) {
    // Mostly the rules a run starts with; now and then others, under which more text is a fault.
    if (R() % 3 == 0)
      for (const TInputRule& Rule : InputRules) *Rule.Flag = R() % 3 == 0;
    if (R() % 8 == 0) SetRate(CurrencySigns[R() % CurrencyCount], 0);
    TParserState Own[3], Reference;
    String Texts[3];
    uint64_t Stamps[3] = {0, 0, 0};
    for (String& Text : Texts) Text = ShapeText(R, Shape);
    for (int Step = 0; Step < edits; ++Step) {
      if (R() % 60 == 0) ChangeSettings(R);
      const int Which = R() % 8 == 0 ? 1 + static_cast<int>(R() % 2) : 0;
      TParserState& State = ownStates ? Own[Which] : ParserState;
      String& Text = Texts[Which];
      TMergedEdit Merged;
      const int Count = R() % 8 ? 1 : 2;
      for (int E = 0; E < Count; ++E) {
        size_t Pos = EditPos(R, Text), Removed = 0;
        String Inserted;
        switch (R() % 6) {
          case 0:  // Backspace
            if (Pos > 0) {
              --Pos;
              Removed = 1;
            }
            break;
          case 1: Removed = std::min<size_t>(Text.size() - Pos, R() % 2 ? 1 : R() % 40); break;
          case 2:  // a paste over a selection
            Removed = std::min<size_t>(Text.size() - Pos, R() % 8);
            Inserted = ShapeTyped(R, Shape);
            break;
          default: Inserted = ShapeTyped(R, Shape); break;
        }
        Text.replace(Pos, Removed, Inserted);
        Merged.Add(Pos, Removed, Inserted.size());
      }
      const TTextEdit Edit = Merged.Edit(Stamps[Which]);
      const uint64_t Taken = TakenIn(State);
      const QString Got = Outcome(State, Text, &Edit);
      const QString Want = Outcome(Reference, Text, nullptr);
      if (Got != Want) {
        QString Shown = QString::fromStdU16String(Text.substr(0, 300));
        Shown.replace(QChar(Host), QStringLiteral("|"));
        QFAIL(qPrintable(QStringLiteral("calc %1 step %2, edit at %3 -%4 +%5 of %6, text \"%7\"\n%8")
                             .arg(Calc).arg(Step).arg(Edit.Pos).arg(Edit.Removed).arg(Edit.Inserted)
                             .arg(Text.size()).arg(Shown, Difference(Got, Want))));
      }
      if (TakenIn(State) != Taken) ++EditPaths;
      ++Steps;
      Stamps[Which] = State.Stamp;
    }
    ReleaseMemory();
    ResetEngine();
    SetUsualRates();
  }
  std::printf("%d random steps, %d taken in as edits\n", Steps, EditPaths);
  // Brackets, refused values and long lines are taken in; what is left follows a turn of
  // another Calc on a shared state, a settings change, a change in the ")" that close nothing
  // before any "(", or a fault of a rule.
  QVERIFY2(EditPaths * 3 > Steps, qPrintable(QStringLiteral("%1 of %2").arg(EditPaths).arg(Steps)));
}

// Keys typed at a caret one by one, each compared with the whole evaluation; "<" is Backspace
// and "|" a line break. Taken says which keys must take the short way.
void IncrementalTest::keysAreTakenInAsEdits_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caret");  // -1: at the end
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("taken");
  QTest::newRow("a bracket opened and closed at the end") << "1|2" << -1 << "|(1+2)" << "" << "yyyyyy";
  QTest::newRow("lines while a bracket is open") << "1|2" << -1 << "|(1|2|3<<)" << "" << "yyyyyyyyyy";
  QTest::newRow("a bracket over lines, a key inside") << "1|(2|3)|4" << 5 << "5<+6|" << "" << "yyyyy";
  QTest::newRow("an opening bracket at the top") << "1|2|3" << 0 << "(<(" << "" << "yyy";
  QTest::newRow("keys inside a bracket around all") << "(1|2|3" << -1 << "|4+5<<<6" << "" << "yyyyyyyy";
  QTest::newRow("a key after the bracket around all") << "(1|2|3" << 1 << "7<" << "" << "yy";
  QTest::newRow("a key before a typed bracket around all") << "(1|2|3)" << 6 << "4<" << "" << "yy";
  QTest::newRow("the bracket around all closed early") << "(1|2|3" << 2 << ")<" << "" << "ny";
  QTest::newRow("the bracket around all deleted") << "(1|2|3" << 1 << "<(" << "" << "yy";
  QTest::newRow("a closing bracket before any opening") << "1|2" << -1 << ")|3+4<<<5" << "" << "nyyyyyyyy";
  QTest::newRow("the first term taken back to its bracket") << "1)|2|3" << 2 << "<)+(" << "" << "nnyy";
  QTest::newRow("a refused value typed and mended") << "1|2" << -1 << "..<<5" << "" << "yyyyy";
  QTest::newRow("keys after a refused value") << "1,234.5|2" << -1 << "|3|4<" << "" << "yyyyy";
  QTest::newRow("refused values typed before another") << "9|1.2.3|4" << 0 << "1..<<" << "" << "yyyyy";
  QTest::newRow("a long line") << QStringLiteral("1+").repeated(300) + "1" << -1 << "+2<<(3" << "" << "yyyyyy";
  QTest::newRow("a long line, at its top") << QStringLiteral("1+").repeated(300) + "1" << 0 << "2+5..<<<" << ""
                                           << "yyyyyyyy";
  QTest::newRow("an open bracket refused by the rules") << "1|2" << -1 << "|(1)" << "u" << "ynnn";
  QTest::newRow("an implied * refused by the rules") << "1|2" << -1 << "(3)<<" << "i" << "nnnnn";
  QTest::newRow("a refused value beside a bracket") << "1|2" << -1 << "(5..)<<<" << "" << "yyyyyyyy";
}

void IncrementalTest::keysAreTakenInAsEdits() {
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(QString, keys);
  QFETCH(QString, rules);
  QFETCH(QString, taken);
  SetRules(rules);
  const auto Host16 = [](QString S) {
    S.replace(QStringLiteral("|"), QStringLiteral("\n"));
    return S.toStdU16String();
  };
  String Text = Host16(text);
  size_t Caret = caret < 0 ? Text.size() : static_cast<size_t>(caret);
  TParserState State, Reference;
  const TTextEdit First;
  Outcome(State, Text, &First);
  for (int K = 0; K < keys.size(); ++K) {
    TTextEdit Edit{State.Stamp, Caret, 0, 1};
    if (keys[K] == QLatin1Char('<')) {
      Edit = TTextEdit{State.Stamp, --Caret, 1, 0};
      Text.erase(Caret, 1);
    } else {
      Text.insert(Caret++, 1, keys[K] == QLatin1Char('|') ? u'\n' : keys[K].unicode());
    }
    const uint64_t Taken = TakenIn(State);
    QCOMPARE(Outcome(State, Text, &Edit), Outcome(Reference, Text, nullptr));
    QVERIFY2((TakenIn(State) != Taken) == (taken[K] == QLatin1Char('y')), qPrintable(QStringLiteral("key %1").arg(K)));
  }
}

// Terms whose values are known already are summed again in a fast loop after an edit before
// them; a sum too large must still fail on its own "+".
void IncrementalTest::sumsThatOverflowFailAsAWhole() {
  TParserState State, Reference;
  String Text = u"1\n" + Huge + u"\n5\n" + Huge + u"\n7";
  const TTextEdit First;
  QVERIFY(Outcome(State, Text, &First).startsWith(QStringLiteral("error Floating point overflow @5209/1\n")));
  for (const char16_t* Typed : {u"2", u"3"}) {
    const TTextEdit Edit{State.Stamp, 0, 1, 1};
    Text.replace(0, 1, Typed);
    const uint64_t Taken = TakenIn(State);
    QCOMPARE(Outcome(State, Text, &Edit), Outcome(Reference, Text, nullptr));
    QCOMPARE(TakenIn(State), Taken + 1);
  }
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
  // The decimal separator changed since: "1.5" now reads as 155.
  Evaluate(State, u"1.5\n2", u'\n', TTextEdit());
  FormatSettings.DecimalSeparator = u'5';
  Check(u"1.5\n23", TTextEdit{State.Stamp, 5, 0, 1});
}

QTEST_APPLESS_MAIN(IncrementalTest)
#include "IncrementalTest.moc"
