// Time per line of the whole Calc run (Evaluate, FormatValue, FormulaText) on long Calcs, and
// the engine's share of a key press in a long Calc: the same text evaluated again, with only
// the part of the formula that the status bar shows.
//   engine_bench [REPEATS]      both tables
//   engine_bench --keypress     "LINES MS" per line count for typing at the end of a column,
//                               "LINES MS SHAPE" for the other edits, for ./benchmark
//   engine_bench --keypress --full   the same with every key evaluating the whole text
// Run by hand or through ./benchmark; never by the tests.
#include "engine/Parser.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

using namespace Parser;

namespace {

String Column(int Lines) {
  String S;
  S.reserve(static_cast<size_t>(Lines) * 10);
  for (int I = 0; I < Lines; ++I) {
    if (I) S += u'+';  // a line break acts as "+"
    S += u"12345.67";
  }
  return S;
}

String MinusChain(int Terms) {
  String S;
  for (int I = 0; I < Terms; ++I) {
    if (I) S += u'-';
    S += u"12345.67";
  }
  return S;
}

// "*" and "/" with brackets: (1.5*2)/(2*1.5)*... keeps the product at 1.
String ProductChain(int Terms) {
  String S;
  for (int I = 0; I < Terms; I += 4) {
    if (I) S += u'*';
    S += u"(1.5*2)/(2*1.5)";
  }
  return S;
}

double Run(const String& Text, int Lines, String& Shown, size_t& FormulaLength) {
  const auto Start = std::chrono::steady_clock::now();
  try {
    const TValue V = Evaluate(ParserState, Text);
    Shown = FormatValue(V, -1, u'A', u'N');
    FormulaLength = FormulaText(ParserState, true).size();
  } catch (const ECalcError& E) {
    Shown = String(E.Message.begin(), E.Message.end());
  }
  const auto End = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(End - Start).count() / Lines;
}

double CpuSeconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// The edits a user makes in a long Calc, as the desktop hands them to the engine: the Calc's
// text with "\n" breaks and what changed since the evaluation before.
struct TShape {
  const char* Name;  // "" for typing at the end of a plain column
  bool Brackets, EmptyMiddle, EmptyLast, AtTop, Backspace;
  const char16_t* Middle = nullptr;  // the line in the middle, when not an amount
  const char16_t* Last = nullptr;    // a last line after the amounts
  char16_t Key = u'1';               // the key typed
  bool OneLine = false;   // "1+1+...+1" on one line: a term per two of the Calc's lines
  int Span = 0;           // a bracket from the middle line over this many lines
  bool AtMiddle = false;  // the key at the end of the middle line, not of the last
  const char16_t* Top = nullptr;  // text before the first line
};

const TShape Shapes[] = {
    {"", false, false, false, false, false},
    {"type-top", false, false, false, true, false},
    {"backspace-end", false, false, false, false, true},
    {"backspace-top", false, false, false, true, true},
    {"empty-last", false, false, true, false, false},
    {"empty-middle", false, true, false, false, false},
    {"brackets", true, false, false, false, false},
    // Typing "(1+2)" at the end: the "(", each key while it is open, Backspace, the closing ")".
    {"open-at-end", false, false, false, false, false, nullptr, nullptr, u'('},
    {"open-bracket", false, false, false, false, false, nullptr, u"(1+2"},
    {"backspace-open", false, false, false, false, true, nullptr, u"(1+2"},
    {"closing-bracket", false, false, false, false, false, nullptr, u"(1+2", u')'},
    // A value the tokenizer refuses: typed, typed after, mended.
    {"make-fault", false, false, false, false, false, nullptr, nullptr, u'.'},
    {"tokenizer-fault", false, false, false, false, false, u"5..", nullptr},
    {"mend-fault", false, false, false, false, true, nullptr, u"5.."},
    {"evaluation-fault", false, false, false, false, false, u"5/0", nullptr},
    // One line of half as many terms as the Calc has lines.
    {"long-line", false, false, false, false, false, nullptr, nullptr, u'1', true},
    {"long-line-top", false, false, false, true, false, nullptr, nullptr, u'1', true},
    // A bracket over 1000 lines in the middle: a key after it, and one inside it.
    {"bracket-lines", false, false, false, false, false, nullptr, nullptr, u'1', false, 1000},
    {"in-bracket-lines", false, false, false, false, false, nullptr, nullptr, u'1', false, 1000, true},
    // A "(" typed at the top, and a key at the end while it is open around everything.
    {"open-at-top", false, false, false, true, false, nullptr, nullptr, u'('},
    {"in-open-at-top", false, false, false, false, false, nullptr, nullptr, u'1', false, 0, false, u"("},
};

String ShapeText(const TShape& Shape, int Lines) {
  String S;
  S.reserve(static_cast<size_t>(Lines) * 13);
  if (Shape.Top) S += Shape.Top;
  if (Shape.OneLine) {
    for (int I = 0; I < Lines / 2; ++I) S += I ? u"+1" : u"1";
    return S;
  }
  for (int I = 0; I < Lines; ++I) {
    if (I) S += u'\n';
    if (Shape.EmptyMiddle && I == Lines / 2) continue;
    if (Shape.Span && I == Lines / 2) S += u'(';
    if (Shape.Middle && I == Lines / 2) S += Shape.Middle;
    else S += Shape.Brackets && I % 4 == 0 ? u"(1234.5+6)*2" : u"12345.67";
    if (Shape.Span && I == Lines / 2 + Shape.Span - 1) S += u')';
  }
  if (Shape.EmptyLast) S += u'\n';
  if (Shape.Last) S += String(u"\n") + Shape.Last;
  return S;
}

// Where the key goes: at the end of the middle line, at the top or at the end.
size_t KeyPos(const TShape& Shape, const String& Text, int Lines) {
  if (Shape.AtTop) return 0;
  if (!Shape.AtMiddle) return Text.size();
  size_t Pos = 0;
  for (int Line = 0; Line < Lines / 2; ++Line) Pos = Text.find(u'\n', Pos) + 1;
  return Text.find(u'\n', Pos);
}

// Median CPU time in ms of one key press's engine work on a Calc of Lines lines, after a first
// evaluation of the text before it (a key press follows others). Typing inserts the key at the
// end, the top or the middle line; Backspace deletes the character before. Full: every key
// evaluates the whole text, as the reference does. CPU time: the machine may be shared.
double KeyPress(int Lines, int Repeats, const TShape& Shape = Shapes[0], bool Full = false) {
  const String Before = ShapeText(Shape, Lines);
  // The edit takes Before to After; undoing it takes After back to Before, untimed.
  const size_t Pos = KeyPos(Shape, Before, Lines) - (Shape.Backspace && !Shape.AtTop ? 1 : 0);
  const String After = Before.substr(0, Pos) + (Shape.Backspace ? String() : String(1, Shape.Key)) +
                       Before.substr(Pos + (Shape.Backspace ? 1 : 0));
  const TTextEdit Forward{0, Pos, Shape.Backspace ? 1u : 0u, Shape.Backspace ? 0u : 1u};
  const TTextEdit Back{0, Pos, Forward.Inserted, Forward.Removed};
  auto Run = [&](const String& Text, TTextEdit Edit) {
    Edit.Since = ParserState.Stamp;
    try {
      if (Full) return Evaluate(ParserState, Text, u'\n');
      return Evaluate(ParserState, Text, u'\n', Edit);
    } catch (const ECalcError&) {
      return MakeValue(NumberTag, 0);  // the fault shapes: the error is what is shown
    }
  };
  Run(Before, TTextEdit());
  std::vector<double> Times;
  for (int R = 0; R < Repeats; ++R) {
    const double Start = CpuSeconds();
    const TValue V = Run(After, Forward);
    const size_t Shown = FormatValue(V, -1, u'A', u'N').size() + FormulaText(ParserState, true, 513).size();
    Times.push_back((CpuSeconds() - Start) * 1e3);
    if (Shown == 0) std::abort();
    Run(Before, Back);
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

// Results are BMP text (minus sign, hair space, currency signs): UTF-8 for the terminal.
// Results are BMP text (minus sign, hair space, currency signs): UTF-8 for the terminal.
std::string Narrow(const String& S) {
  std::string R;
  for (char16_t C : S) {
    if (C < 0x80) {
      R += static_cast<char>(C);
    } else if (C < 0x800) {
      R += static_cast<char>(0xC0 | (C >> 6));
      R += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      R += static_cast<char>(0xE0 | (C >> 12));
      R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return R;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--keypress") == 0) {
    const bool Full = argc > 2 && std::strcmp(argv[2], "--full") == 0;
    for (int Lines : {100000, 1000000})
      for (const TShape& Shape : Shapes) {
        std::printf("%d %.3f%s%s\n", Lines, KeyPress(Lines, 9, Shape, Full), *Shape.Name ? " " : "", Shape.Name);
        std::fflush(stdout);
      }
    ParserState.Clear();
    return 0;
  }
  int Repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  std::printf("%-14s %10s %12s  %s\n", "calc", "lines", "ns/line", "result");
  for (int Lines : {1000, 100000, 1000000}) {
    struct {
      const char* Name;
      String Text;
    } Cases[] = {{"column", Column(Lines)},
                 {"minus chain", MinusChain(Lines)},
                 {"product chain", ProductChain(Lines)}};
    for (auto& C : Cases) {
      double Best = 1e300;
      String Shown;
      size_t FormulaLength = 0;
      for (int R = 0; R < Repeats; ++R) {
        double T = Run(C.Text, Lines, Shown, FormulaLength);
        if (T < Best) Best = T;
      }
      std::printf("%-14s %10d %12.1f  %s (formula %zu)\n", C.Name, Lines, Best,
                  Narrow(Shown).c_str(), FormulaLength);
    }
  }
  std::printf("\n%-14s %10s %12s %12s  (CPU, median of %d)\n", "key press", "lines", "ns/line", "ms",
              Repeats + 4);
  for (int Lines : {100000, 1000000}) {
    const double Ms = KeyPress(Lines, Repeats + 4);
    std::printf("%-14s %10d %12.1f %12.3f\n", "column", Lines, Ms * 1e6 / Lines, Ms);
  }
  ParserState.Clear();
  return 0;
}
