// Time per line of the whole Calc run (Evaluate, FormatValue, FormulaText) on long Calcs, and
// the engine's share of a key press in a long Calc: the same text evaluated again, with only
// the part of the formula that the status bar shows.
//   engine_bench [REPEATS]      both tables
//   engine_bench --keypress     "LINES MS" per line count, for ./benchmark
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

// Median CPU time in ms of one key press's engine work on a column of Lines lines, after a
// first evaluation of the same text (a key press follows others). CPU time: the machine may
// be shared.
double KeyPress(int Lines, int Repeats) {
  const String Text = Column(Lines);
  Evaluate(ParserState, Text);
  std::vector<double> Times;
  for (int R = 0; R < Repeats; ++R) {
    const double Start = CpuSeconds();
    const TValue V = Evaluate(ParserState, Text);
    const size_t Shown = FormatValue(V, -1, u'A', u'N').size() + FormulaText(ParserState, true, 513).size();
    Times.push_back((CpuSeconds() - Start) * 1e3);
    if (Shown == 0) std::abort();
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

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
    for (int Lines : {100000, 1000000}) std::printf("%d %.3f\n", Lines, KeyPress(Lines, 9));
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
