// The main window's side of highlighting: the custom character classes and the font size.
#include "main/Main.h"

#include <cmath>

#include "platform/SyntAnalyzer.h"

bool TForm1::IsCalcClass(char16_t Letter) { return ::IsCalcClass(Letter); }

bool TForm1::CalcClassContains(char16_t Letter, char16_t C, bool& Member) {
  return ::CalcClassContains(Letter, C, Member);
}

int TForm1::FontSize() const { return SyntAnalyzer1->FontSize(TSyntAnalyzer::Operator); }

void TForm1::SetFontSize(int v) {
  if (v < 10 || v > 28) return;
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Value, v);
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Operator, v);
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Comment, int(std::lround(0.6 * v)));
}
