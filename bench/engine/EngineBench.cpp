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

String Column(int lines) {
  String s;
  s.reserve(static_cast<size_t>(lines) * 10);
  for (int i = 0; i < lines; ++i) {
    if (i) s += u'+';  // a line break acts as "+"
    s += u"12345.67";
  }
  return s;
}

String MinusChain(int terms) {
  String s;
  for (int i = 0; i < terms; ++i) {
    if (i) s += u'-';
    s += u"12345.67";
  }
  return s;
}

// "*" and "/" with brackets: (1.5*2)/(2*1.5)*... keeps the product at 1.
String ProductChain(int terms) {
  String s;
  for (int i = 0; i < terms; i += 4) {
    if (i) s += u'*';
    s += u"(1.5*2)/(2*1.5)";
  }
  return s;
}

double Run(const String& Text, int lines, String& shown, size_t& formulaLength) {
  const auto start = std::chrono::steady_clock::now();
  try {
    const TValue v = Evaluate(ParserState, Text);
    shown = FormatValue(v, -1, u'A', u'N');
    formulaLength = FormulaText(ParserState, true).size();
  } catch (const ECalcError& e) {
    shown = String(e.Message.begin(), e.Message.end());
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / lines;
}

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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

String ShapeText(const TShape& shape, int lines) {
  String s;
  s.reserve(static_cast<size_t>(lines) * 13);
  if (shape.Top) s += shape.Top;
  if (shape.OneLine) {
    for (int i = 0; i < lines / 2; ++i) s += i ? u"+1" : u"1";
    return s;
  }
  for (int i = 0; i < lines; ++i) {
    if (i) s += u'\n';
    if (shape.EmptyMiddle && i == lines / 2) continue;
    if (shape.Span && i == lines / 2) s += u'(';
    if (shape.Middle && i == lines / 2)
      s += shape.Middle;
    else
      s += shape.Brackets && i % 4 == 0 ? u"(1234.5+6)*2" : u"12345.67";
    if (shape.Span && i == lines / 2 + shape.Span - 1) s += u')';
  }
  if (shape.EmptyLast) s += u'\n';
  if (shape.Last) s += String(u"\n") + shape.Last;
  return s;
}

// Where the key goes: at the end of the middle line, at the top or at the end.
size_t KeyPos(const TShape& shape, const String& Text, int lines) {
  if (shape.AtTop) return 0;
  if (!shape.AtMiddle) return Text.size();
  size_t pos = 0;
  for (int line = 0; line < lines / 2; ++line) pos = Text.find(u'\n', pos) + 1;
  return Text.find(u'\n', pos);
}

// Median CPU time in ms of one key press's engine work on a Calc of Lines lines, after a first
// evaluation of the text before it (a key press follows others). Typing inserts the key at the
// end, the top or the middle line; Backspace deletes the character before. Full: every key
// evaluates the whole text, as the reference does. CPU time: the machine may be shared.
double KeyPress(int lines, int repeats, const TShape& shape = Shapes[0], bool full = false) {
  const String before = ShapeText(shape, lines);
  // The edit takes Before to After; undoing it takes After back to Before, untimed.
  const size_t pos = KeyPos(shape, before, lines) - (shape.Backspace && !shape.AtTop ? 1 : 0);
  const String after = before.substr(0, pos) + (shape.Backspace ? String() : String(1, shape.Key)) +
                       before.substr(pos + (shape.Backspace ? 1 : 0));
  const TTextEdit forward{0, pos, shape.Backspace ? 1u : 0u, shape.Backspace ? 0u : 1u};
  const TTextEdit back{0, pos, forward.Inserted, forward.Removed};
  auto run = [&](const String& Text, TTextEdit edit) {
    edit.Since = ParserState.Stamp;
    try {
      if (full) return Evaluate(ParserState, Text, u'\n');
      return Evaluate(ParserState, Text, u'\n', edit);
    } catch (const ECalcError&) {
      return MakeValue(NumberTag, 0);  // the fault shapes: the error is what is shown
    }
  };
  run(before, TTextEdit());
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const double start = CpuSeconds();
    const TValue v = run(after, forward);
    const size_t shown = FormatValue(v, -1, u'A', u'N').size() + FormulaText(ParserState, true, 513).size();
    times.push_back((CpuSeconds() - start) * 1e3);
    if (shown == 0) std::abort();
    run(before, back);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Results are BMP text (minus sign, hair space, currency signs): UTF-8 for the terminal.
// Results are BMP text (minus sign, hair space, currency signs): UTF-8 for the terminal.
std::string Narrow(const String& S) {
  std::string r;
  for (char16_t c : S) {
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--keypress") == 0) {
    const bool full = argc > 2 && std::strcmp(argv[2], "--full") == 0;
    for (int lines : {100000, 1000000})
      for (const TShape& shape : Shapes) {
        std::printf("%d %.3f%s%s\n", lines, KeyPress(lines, 9, shape, full), *shape.Name ? " " : "",
                    shape.Name);
        std::fflush(stdout);
      }
    ParserState.Clear();
    return 0;
  }
  int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  std::printf("%-14s %10s %12s  %s\n", "calc", "lines", "ns/line", "result");
  for (int lines : {1000, 100000, 1000000}) {
    struct {
      const char* Name;
      String Text;
    } cases[] = {{"column", Column(lines)},
                 {"minus chain", MinusChain(lines)},
                 {"product chain", ProductChain(lines)}};
    for (auto& c : cases) {
      double best = 1e300;
      String shown;
      size_t formulaLength = 0;
      for (int r = 0; r < repeats; ++r) {
        double t = Run(c.Text, lines, shown, formulaLength);
        if (t < best) best = t;
      }
      std::printf("%-14s %10d %12.1f  %s (formula %zu)\n", c.Name, lines, best, Narrow(shown).c_str(),
                  formulaLength);
    }
  }
  std::printf("\n%-14s %10s %12s %12s  (CPU, median of %d)\n", "key press", "lines", "ns/line", "ms",
              repeats + 4);
  for (int lines : {100000, 1000000}) {
    const double ms = KeyPress(lines, repeats + 4);
    std::printf("%-14s %10d %12.1f %12.3f\n", "column", lines, ms * 1e6 / lines, ms);
  }
  ParserState.Clear();
  return 0;
}
