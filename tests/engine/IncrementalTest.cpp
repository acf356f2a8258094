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
const char16_t* const Pieces[] = {u"12345.67", u"1",
                                  u"0",        u"10%",
                                  u"5%",       u"$5",
                                  u"5$",       u"\u20AC2",
                                  u"3\u00A3",  u"\u00A57",
                                  u"\u20BD1",  u"2k",
                                  u"1.5M",     u"3.25",
                                  u"1,5",      u"(1+2)*3",
                                  u"2(3)",     u"(4)5",
                                  u"-3",       u"5-2-1",
                                  u"6/3",      u"5/0",
                                  u"0/0",      u"2*",
                                  u"*2",       u"+",
                                  u"-",        u"()",
                                  u"(())",     u"abc",
                                  u" ",        u"7 8",
                                  u"$5+5",     u"5+$5",
                                  u"10%+5",    u"100-5%+10%",
                                  u"2*-3",     u"/5",
                                  u"k",        u"%",
                                  u"$",        u"999999999999999999",
                                  u"10$*2$",   u"100$/50$",
                                  u"2/100$",   u"((5))",
                                  u"x(2)",     u"5+",
                                  u"1e308",    u"(2+3)(4-1)",
                                  u"3*(1+2%)", u"9999999999*99999999999*9999999999"};
// The host's line break, which the engine reads as "+".
char16_t Host = u'\n';

// A term near the largest Float: two of them overflow when added.
const String Huge = [] {
  String s;
  for (int i = 0; i < 273; ++i) s += u"999999999999999999*";
  return s + u"600000000000000000";
}();
const char16_t* const Faults[] = {u"1.2.3", u"1234567890123456789", u"1,234.5", u"(", u")", u"(1\n2)",
                                  u"1)+(2"};
const char16_t Alphabet[] = u"0123456789+-*/ \n\nx";
// Within a number these make it faulty.
const char16_t Rare[] = u".,()%kM$\u20AC\u00A3\u00A5\u20BD";

// Line breaks that are not the host's: to the engine they are characters like any other.
const char16_t* const Breaks[] = {u"\r", u"\r\n", u"\u2028", u"\u2029", u"\n"};

// Typed pieces are faulty more often than those of a Calc's first text: a long Calc is mostly
// right, and a fault typed into it is soon deleted again.
String Piece(std::mt19937& r, unsigned faultRate = 30) {
  if (r() % faultRate == 0) return Faults[r() % (sizeof Faults / sizeof *Faults)];
  if (r() % 200 == 0) return Huge;
  if (r() % 100 == 0) return Breaks[r() % (sizeof Breaks / sizeof *Breaks)];
  return Pieces[r() % (sizeof Pieces / sizeof *Pieces)];
}

String Line(std::mt19937& r) {
  String s;
  const int count = static_cast<int>(r() % 4);
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += r() % 4 ? u"+-*/"[r() % 4] : u' ';  // two values cut from one another
    s += Piece(r, 1000);
  }
  return s;
}

String Lines(std::mt19937& r, int count) {
  String s;
  for (int i = 0; i < count; ++i) {
    if (i) s += Host;
    // Mostly plain amounts, as long Calcs are.
    s += r() % 3 ? String(r() % 2 ? u"12.5" : u"3") : r() % 300 ? Line(r) : Huge;
  }
  return s;
}

// A pasted column of a length at or beside one of the engine's sizes: the terms between stored
// totals, the chain folded without a tree, the tokens a buffer keeps (2^16), or just long.
String LongPaste(std::mt19937& r, char16_t lineBreak) {
  static const int sizes[] = {63, 64, 65, 511, 512, 513, 10000, 32767, 32768, 32769, 65536, 100000};
  const int count = sizes[r() % (sizeof sizes / sizeof *sizes)] + static_cast<int>(r() % 3) - 1;
  const bool mixed = r() % 2;
  String s;
  s.reserve(static_cast<size_t>(count) * 6);
  for (int i = 0; i < count; ++i) {
    s += r() % 100 == 0 && mixed ? Line(r) : String(r() % 2 ? u"12.5" : u"3");
    s += lineBreak;  // text copied from a file ends in a break
  }
  if (r() % 2) s.pop_back();
  return s;
}

String Typed(std::mt19937& r) {
  if (r() % 40 == 0) return Host + Huge + Host;  // a line of its own
  switch (r() % 6) {
    case 0: return Piece(r);
    case 1: return Lines(r, 1 + static_cast<int>(r() % 5));  // a paste
    case 2: return u"\n";
    default: {
      String s;
      const int n = 1 + static_cast<int>(r() % 3);
      for (int i = 0; i < n; ++i)
        s += r() % 8 ? Alphabet[r() % (sizeof Alphabet / 2 - 1)] : Rare[r() % (sizeof Rare / 2 - 1)];
      return s;
    }
  }
}

void ChangeSettings(std::mt19937& r) {
  switch (r() % 6) {
    case 0: {
      // The strict separator rule most often: it alone makes the separator change values.
      bool& rule = r() % 2 ? StrictDecimalSeparator : *InputRules[r() % InputRuleCount].Flag;
      rule = !rule;
      break;
    }
    case 1: FormatSettings.DecimalSeparator = u".,5;"[r() % 4]; break;
    case 2: FormatSettings.ThousandSeparator = u",. \0"[r() % 4]; break;
    case 3: FormatSettings.CurrencyFormat = static_cast<uint8_t>(r() % 4); break;
    case 4: SetRate(CurrencySigns[r() % 5], r() % 4 ? Float(1 + r() % 100) / 4 : 0); break;
    default: SetUsualRates(); break;
  }
}

// A place in the line to delete: the faulty one, else one with a bracket.
size_t Repair(std::mt19937& r, const String& Text, int errorPos) {
  if (errorPos >= 0 && r() % 2) return std::min(static_cast<size_t>(errorPos), Text.size());
  const size_t bracket = Text.find_first_of(u"()");
  return bracket == String::npos ? 0 : bracket;
}

uint64_t TakenIn(const TParserState& State) { return State.Chain ? State.Chain->EditsTakenIn : 0; }

std::string FloatHex(Float x) {
  const auto* b = reinterpret_cast<const unsigned char*>(&x);
  std::string s;
  for (size_t i = 0; i < (std::numeric_limits<Float>::digits == 64 ? 10 : sizeof x); ++i) {
    s += "0123456789abcdef"[b[i] >> 4];
    s += "0123456789abcdef"[b[i] & 15];
  }
  return s;
}

// What a host reads after an evaluation, as text, so that a difference shows itself.
QString Outcome(TParserState& State, std::u16string_view Text, const TTextEdit* edit,
                int* errorPos = nullptr) {
  std::string out;
  try {
    const TValue v = edit ? Evaluate(State, Text, Host, *edit) : Evaluate(State, Text, Host);
    out =
        "value " + std::to_string(int(v.Tag)) + " " + FloatHex(v.Float) + " " + Q(TokenText(v)).toStdString();
  } catch (const ECalcError& e) {
    if (errorPos) *errorPos = e.Pos;
    out = "error " + e.Message + " @" + std::to_string(e.Pos) + "/" + std::to_string(e.Len);
  }
  if (!State.Tokens) {
    out += "\nno tokens";
  } else {
    out += "\n" + std::to_string(State.Tokens->size()) + " tokens:";
    char buffer[80];
    for (const TToken& t : *State.Tokens) {
      const TValue v = t.Value;
      std::snprintf(buffer, sizeof buffer, " %d@%d/%d:", int(v.Tag), int(t.Pos), int(t.Len));
      out += buffer;
      out += FloatHex(v.Float);
    }
  }
  return QString::fromStdString(out) + QStringLiteral("\nformula ") + Q(FormulaText(State, true)) +
         QStringLiteral("\nbare ") + Q(FormulaText(State, false)) + QStringLiteral("\nshown ") +
         Q(FormulaText(State, true, 20));
}

// The two outcomes from a little before where they part.
QString Difference(const QString& got, const QString& want) {
  int at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const int from = std::max(0, at - 200);
  return QStringLiteral("at %1\n got: ...%2\nwant: ...%3")
      .arg(at)
      .arg(got.mid(from, 600), want.mid(from, 600));
}

// One random step taken in by state and evaluated whole by reference: what to report when the
// two differ, empty when they agree. Counts the step, and whether it went the edit's way.
QString CheckStep(TParserState& state, TParserState& reference, const String& text, const TTextEdit& edit,
                  int* errorPos, const QString& where, int& steps, int& editPaths) {
  const uint64_t taken = TakenIn(state);
  const QString got = Outcome(state, text, &edit, errorPos);
  const QString want = Outcome(reference, text, nullptr);
  if (got != want) {
    QString shown = QString::fromStdU16String(text.substr(0, 300));
    shown.replace(QChar(Host), QStringLiteral("|"));
    return QStringLiteral("%1, edit at %2 -%3 +%4 of %5, text \"%6\"\n%7")
        .arg(where)
        .arg(edit.Pos)
        .arg(edit.Removed)
        .arg(edit.Inserted)
        .arg(text.size())
        .arg(shown, Difference(got, want));
  }
  if (TakenIn(state) != taken) ++editPaths;
  ++steps;
  return QString();
}

// The one change an editor reports for the edits made since the last evaluation.
struct TMergedEdit {
  bool Any = false;
  size_t Start = 0, OldEnd = 0, NewEnd = 0;
  void Add(size_t Pos, size_t removed, size_t inserted) {
    if (!Any) {
      Any = true;
      Start = Pos;
      OldEnd = NewEnd = Pos + removed;
    } else {
      Start = std::min(Start, Pos);
      if (Pos + removed > NewEnd) {
        OldEnd += Pos + removed - NewEnd;
        NewEnd = Pos + removed;
      }
    }
    NewEnd = NewEnd - removed + inserted;
  }
  TTextEdit Edit(uint64_t since) const {
    return Any ? TTextEdit{since, Start, OldEnd - Start, NewEnd - Start} : TTextEdit{since, 0, 0, 0};
  }
};

// Going back to Old from Text, as an undo reports it: the span between what they share at
// either end, or the whole text.
TTextEdit Replacement(const String& Text, const String& old, bool whole, uint64_t since) {
  size_t head = 0, tail = 0;
  if (!whole) {
    while (head < Text.size() && head < old.size() && Text[head] == old[head]) ++head;
    while (tail < Text.size() - head && tail < old.size() - head &&
           Text[Text.size() - 1 - tail] == old[old.size() - 1 - tail])
      ++tail;
  }
  return TTextEdit{since, head, Text.size() - head - tail, old.size() - head - tail};
}

// What is typed and pasted in the random edits of one shape of Calc: brackets that open and
// close across lines and stay unmatched, values the tokenizer refuses coming and going, one
// long line of terms, long pastes.
enum class TEditShape { Brackets, Refused, OneLine, Pastes };

String ShapeTyped(std::mt19937& r, TEditShape shape) {
  static const char16_t* const brackets[] = {
      u"(",  u")", u"(", u")", u"(1+2", u"\n(", u")\n", u"2*(", u")*3", u"(\n1\n2)", u"((", u"))",
      u"()", u"1", u"+", u"-", u"\n",   u"5",   u"3%",  u" ",   u"$2",  u"(5/0",     u"2(", u")4"};
  static const char16_t* const refused[] = {u"5..",       u"1,234.5", u"1234567890123456789",
                                            u".",         u",",       u".",
                                            u"1",         u"\n",      u"$",
                                            u"2k",        u"(",       u")",
                                            u"5/0",       u"+",       u"12.5",
                                            u"\n1.2.3\n", u"kk",      u"%%",
                                            u"2(",        u"7"};
  static const char16_t* const oneLine[] = {u"+1",  u"1",   u"+", u"-",   u"*",    u"(", u")", u"2",
                                            u"+3)", u"(4+", u".", u"5..", u"+2.5", u"/", u"%"};
  switch (shape) {
    case TEditShape::Brackets: return brackets[r() % (sizeof brackets / sizeof *brackets)];
    case TEditShape::Refused: return refused[r() % (sizeof refused / sizeof *refused)];
    case TEditShape::OneLine: return r() % 50 ? oneLine[r() % (sizeof oneLine / sizeof *oneLine)] : u"\n";
    case TEditShape::Pastes: break;
  }
  return r() % 3 ? Typed(r) : r() % 2 ? Lines(r, 1 + static_cast<int>(r() % 3000)) : LongPaste(r, Host);
}

String ShapeText(std::mt19937& r, TEditShape shape) {
  // A bracket around all of it, now and then: typed at the top, closed by hand or not.
  if (shape == TEditShape::Brackets && r() % 3 == 0)
    return u"(" + Lines(r, 1 + static_cast<int>(r() % 300)) + (r() % 2 ? u")" : u"");
  if (shape != TEditShape::OneLine) return Lines(r, 1 + static_cast<int>(r() % 300));
  // Up to a few thousand terms, past many stored totals.
  String s;
  const int terms = 1 + static_cast<int>(r() % 4000);
  for (int i = 0; i < terms; ++i) {
    if (i) s += r() % 10 ? u'+' : u"-*/"[r() % 3];
    s += r() % 20 ? String(r() % 2 ? u"1" : u"2.5") : Piece(r, 1000);
  }
  return s;
}

// Where the next edit goes: the end, a bracket's place, the end of a line, or anywhere.
size_t EditPos(std::mt19937& r, const String& Text) {
  switch (r() % 5) {
    case 0: return Text.size();
    case 1: {
      const size_t at = Text.find_first_of(u"()", r() % (Text.size() + 1));
      return at == String::npos ? Text.size() : at + r() % 2;
    }
    case 2: return std::min(Text.find(Host, r() % (Text.size() + 1)), Text.size());
    default: return r() % (Text.size() + 1);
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
  std::mt19937 r(static_cast<unsigned>(seed));
  int editPaths = 0, steps = 0;
  for (int calc = 0; calc < calcs; ++calc) {
    // The process's own state half the time, which releasing the engine's memory clears.
    TParserState local, reference;
    TParserState& state = calc % 2 ? ParserState : local;
    String texts[3] = {Lines(r, 1 + static_cast<int>(r() % lines)), Lines(r, 1 + static_cast<int>(r() % 4)),
                       Lines(r, 1 + static_cast<int>(r() % 4))};
    uint64_t stamps[3] = {0, 0, 0};
    std::vector<String> history[3];
    int errorPos = -1;
    for (int step = 0; step < edits; ++step) {
      if (r() % 40 == 0) ChangeSettings(r);
      if (r() % 100 == 0) ReleaseMemory();
      const int which = r() % 16 == 0 ? 1 + static_cast<int>(r() % 2) : 0;
      String& text = texts[which];
      if (r() % 6 == 0) history[which].push_back(text);
      if (history[which].size() > 6) history[which].erase(history[which].begin());
      TMergedEdit merged;
      TTextEdit edit;
      if (!history[which].empty() && r() % 20 == 0) {  // Undo, one step or several
        const String old = history[which][r() % history[which].size()];
        edit = Replacement(text, old, r() % 3 == 0, stamps[which]);
        text = old;
      } else {
        const int count = r() % 6 ? 1 : 2 + static_cast<int>(r() % 3);
        for (int e = 0; e < count; ++e) {
          size_t pos = r() % (text.size() + 1), removed = 0;
          // Mostly where people type: at the end of a line.
          if (r() % 2) pos = std::min(text.find(Host, pos), text.size());
          // A user mends a fault, or brackets that span lines, by deleting the line.
          const size_t mend =
              which == 0 && state.Stamp == 0 && r() % 3 ? Repair(r, text, errorPos) : String::npos;
          if (mend != String::npos) pos = mend;
          const size_t left = text.size() - pos;
          const unsigned kind = mend != String::npos ? 3 : longPastes && r() % 12 == 0 ? 7 : r() % 7;
          switch (kind) {
            case 0: removed = std::min<size_t>(left, 1); break;  // Backspace or Delete
            case 1: removed = std::min<size_t>(left, r() % 30); break;  // a selection deleted
            case 2: removed = std::min<size_t>(left, r() % 12); break;  // a paste over a selection
            case 3: {  // a whole line deleted, break and all
              if (mend == String::npos && r() % 2) break;
              while (pos > 0 && text[pos - 1] != Host) --pos;
              const size_t end = text.find(Host, pos);
              removed = end == String::npos ? text.size() - pos : end + 1 - pos;
              break;
            }
            case 7:  // a column pasted, or a long text cut
              if (text.size() > 200000 || r() % 4 == 0) {
                pos = r() % 2 ? 0 : pos;
                removed = r() % 2 ? text.size() - pos : std::min<size_t>(text.size() - pos, r() % 300000);
              }
              break;
            default: break;  // typing
          }
          String inserted = kind == 1 || kind == 3 || (kind == 7 && removed > 0) ? String()
                            : kind == 7                                          ? LongPaste(r, Host)
                                                                                 : Typed(r);
          // The editor makes every break its own; the engine must read any text alike.
          if (Host == u'\n' && r() % 2) inserted = NormalizeLineBreaks(inserted);
          if (r() % 50 == 0) continue;  // a re-evaluation without an edit (new options)
          text.replace(pos, removed, inserted);
          merged.Add(pos, removed, inserted.size());
        }
        edit = merged.Edit(stamps[which]);
      }
      errorPos = -1;
      const QString fault =
          CheckStep(state, reference, text, edit, which == 0 ? &errorPos : nullptr,
                    QStringLiteral("calc %1 step %2").arg(calc).arg(step), steps, editPaths);
      if (!fault.isEmpty()) QFAIL(qPrintable(fault));
      stamps[which] = state.Stamp;
    }
    ReleaseMemory();
    ResetEngine();
    SetUsualRates();
  }
  std::printf("%d random steps, %d taken in as edits\n", steps, editPaths);
  // The test is about the path that takes edits in: many steps must have gone that way (the
  // others follow a turn of another Calc, a settings change, released memory, a fault, brackets
  // across lines or an empty text).
  QVERIFY2(editPaths * 16 > steps, qPrintable(QStringLiteral("%1 of %2").arg(editPaths).arg(steps)));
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
  QTest::newRow("over a longer selection")
      << QStringLiteral("3\n").repeated(50000) + "3" << 0 << 90000 << "12.5" << 40000;
  QTest::newRow("over a selection with a refused value")
      << QStringLiteral("3\n").repeated(50000) + "1.2.3" << 2 << 90000 << "12.5" << 40000;
}

void IncrementalTest::longPastesKeepEveryTerm() {
  QFETCH(QString, before);
  QFETCH(int, pos);
  QFETCH(int, removed);
  QFETCH(QString, line);
  QFETCH(int, count);
  TParserState state, reference;
  String text = before.toStdU16String();
  try {
    Evaluate(state, text, u'\n', TTextEdit());
  } catch (const ECalcError&) {  // a refused value: the pastes are taken in all the same
  }
  String paste;
  for (int i = 0; i < count; ++i) paste += line.toStdU16String() + u'\n';
  const auto step = [&](size_t at, size_t removed, const String& inserted) {
    const TTextEdit edit{state.Stamp, at, removed, inserted.size()};
    text.replace(at, removed, inserted);
    const uint64_t taken = TakenIn(state);
    QCOMPARE(Outcome(state, text, &edit), Outcome(reference, text, nullptr));
    QCOMPARE(TakenIn(state), taken + 1);
  };
  step(static_cast<size_t>(pos), static_cast<size_t>(removed), paste);
  step(text.size(), 0, u"5");
  step(0, 0, u"4");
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
  const TEditShape editShape = static_cast<TEditShape>(shape);
  Host = u'\n';
  std::mt19937 r(static_cast<unsigned>(seed));
  int editPaths = 0, steps = 0;
  for (int calc = 0; calc < calcs; ++calc) {
    // Mostly the rules a run starts with; now and then others, under which more text is a fault.
    if (r() % 3 == 0)
      for (const TInputRule& rule : InputRules) *rule.Flag = r() % 3 == 0;
    if (r() % 8 == 0) SetRate(CurrencySigns[r() % CurrencyCount], 0);
    TParserState own[3], reference;
    String texts[3];
    uint64_t stamps[3] = {0, 0, 0};
    for (String& text : texts) text = ShapeText(r, editShape);
    for (int step = 0; step < edits; ++step) {
      if (r() % 60 == 0) ChangeSettings(r);
      const int which = r() % 8 == 0 ? 1 + static_cast<int>(r() % 2) : 0;
      TParserState& state = ownStates ? own[which] : ParserState;
      String& text = texts[which];
      TMergedEdit merged;
      const int count = r() % 8 ? 1 : 2;
      for (int e = 0; e < count; ++e) {
        size_t pos = EditPos(r, text), removed = 0;
        String inserted;
        switch (r() % 6) {
          case 0:  // Backspace
            if (pos > 0) {
              --pos;
              removed = 1;
            }
            break;
          case 1: removed = std::min<size_t>(text.size() - pos, r() % 2 ? 1 : r() % 40); break;
          case 2:  // a paste over a selection
            removed = std::min<size_t>(text.size() - pos, r() % 8);
            inserted = ShapeTyped(r, editShape);
            break;
          default: inserted = ShapeTyped(r, editShape); break;
        }
        text.replace(pos, removed, inserted);
        merged.Add(pos, removed, inserted.size());
      }
      const TTextEdit edit = merged.Edit(stamps[which]);
      const QString fault =
          CheckStep(state, reference, text, edit, nullptr,
                    QStringLiteral("calc %1 step %2").arg(calc).arg(step), steps, editPaths);
      if (!fault.isEmpty()) QFAIL(qPrintable(fault));
      stamps[which] = state.Stamp;
    }
    ReleaseMemory();
    ResetEngine();
    SetUsualRates();
  }
  std::printf("%d random steps, %d taken in as edits\n", steps, editPaths);
  // Brackets, refused values and long lines are taken in; what is left follows a turn of
  // another Calc on a shared state, a settings change, a change in the ")" that close nothing
  // before any "(", or a fault of a rule.
  QVERIFY2(editPaths * 3 > steps, qPrintable(QStringLiteral("%1 of %2").arg(editPaths).arg(steps)));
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
  QTest::newRow("a long line") << QStringLiteral("1+").repeated(300) + "1" << -1 << "+2<<(3" << ""
                               << "yyyyyy";
  QTest::newRow("a long line, at its top")
      << QStringLiteral("1+").repeated(300) + "1" << 0 << "2+5..<<<" << ""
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
  const auto host16 = [](QString S) {
    S.replace(QStringLiteral("|"), QStringLiteral("\n"));
    return S.toStdU16String();
  };
  String hostText = host16(text);
  size_t at = caret < 0 ? hostText.size() : static_cast<size_t>(caret);
  TParserState state, reference;
  const TTextEdit first;
  Outcome(state, hostText, &first);
  for (int k = 0; k < keys.size(); ++k) {
    TTextEdit edit{state.Stamp, at, 0, 1};
    if (keys[k] == QLatin1Char('<')) {
      edit = TTextEdit{state.Stamp, --at, 1, 0};
      hostText.erase(at, 1);
    } else {
      hostText.insert(at++, 1, keys[k] == QLatin1Char('|') ? u'\n' : keys[k].unicode());
    }
    const uint64_t takenBefore = TakenIn(state);
    QCOMPARE(Outcome(state, hostText, &edit), Outcome(reference, hostText, nullptr));
    QVERIFY2((TakenIn(state) != takenBefore) == (taken[k] == QLatin1Char('y')),
             qPrintable(QStringLiteral("key %1").arg(k)));
  }
}

// Terms whose values are known already are summed again in a fast loop after an edit before
// them; a sum too large must still fail on its own "+".
void IncrementalTest::sumsThatOverflowFailAsAWhole() {
  TParserState state, reference;
  String text = u"1\n" + Huge + u"\n5\n" + Huge + u"\n7";
  const TTextEdit first;
  QVERIFY(Outcome(state, text, &first).startsWith(QStringLiteral("error Floating point overflow @5209/1\n")));
  for (const char16_t* typed : {u"2", u"3"}) {
    const TTextEdit edit{state.Stamp, 0, 1, 1};
    text.replace(0, 1, typed);
    const uint64_t taken = TakenIn(state);
    QCOMPARE(Outcome(state, text, &edit), Outcome(reference, text, nullptr));
    QCOMPARE(TakenIn(state), taken + 1);
  }
}

// An edit told against an evaluation the state no longer holds, made under other settings, or
// that does not fit the text is not taken in: the text is evaluated whole.
void IncrementalTest::staleEditsEvaluateWhole() {
  TParserState state, reference;
  const String a = u"1\n2\n3";
  Evaluate(state, a, u'\n', TTextEdit());
  const uint64_t stampA = state.Stamp;
  QVERIFY(stampA != 0);
  Evaluate(state, u"10\n20", u'\n', TTextEdit());
  const auto check = [&](const String& Text, const TTextEdit& edit) {
    const uint64_t taken = TakenIn(state);
    QCOMPARE(Outcome(state, Text, &edit), Outcome(reference, Text, nullptr));
    QCOMPARE(TakenIn(state), taken);
  };
  // "1\n2\n3" -> "1\n2\n35" against A's stamp: the state holds the other text.
  check(u"1\n2\n35", TTextEdit{stampA, 5, 0, 1});
  // A rate changed since.
  SetRate(u'$', 2);
  check(u"1\n2\n352", TTextEdit{state.Stamp, 6, 0, 1});
  // Lengths that do not add up.
  check(u"1\n2\n3521", TTextEdit{state.Stamp, 7, 0, 2});
  // The decimal separator changed since: "1.5" now reads as 155.
  Evaluate(state, u"1.5\n2", u'\n', TTextEdit());
  FormatSettings.DecimalSeparator = u'5';
  check(u"1.5\n23", TTextEdit{state.Stamp, 5, 0, 1});
}

QTEST_APPLESS_MAIN(IncrementalTest)
#include "IncrementalTest.moc"
