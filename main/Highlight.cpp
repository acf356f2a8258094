// The main window's side of highlighting: the custom character classes and the font size.
#include "main/Main.h"

#include <cmath>

#include "calc/Frame.h"
#include "main/Keypad.h"
#include "platform/PaletteColors.h"
#include "editor/SyntAnalyzer.h"

bool TForm1::IsCalcClass(char16_t Letter) { return ::IsCalcClass(Letter); }

bool TForm1::CalcClassContains(char16_t Letter, char16_t C, bool& Member) {
  return ::CalcClassContains(Letter, C, Member);
}

int TForm1::FontSize() const { return SyntAnalyzer1->FontSize(TSyntAnalyzer::Operator); }

void TForm1::SetFontSize(int v) {
  if (v < 10 || v > 28) return;
  if (v != FontSize()) KeepViewPlace();  // every Calc's height changes
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Value, v);
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Operator, v);
  SyntAnalyzer1->SetFontSize(TSyntAnalyzer::Comment, int(std::lround(0.6 * v)));
}

void TForm1::ApplyPaletteColors() {
  // The formats hold colours, not palette roles: a new palette recolours them.
  const QPalette P = QGuiApplication::palette();
  auto Recolour = [this](int Index, const QColor& Text, const QColor& Background = QColor()) {
    TSyntFormat F = SyntAnalyzer1->Format(Index);
    if (F.FontColor == Text && F.BgColor == Background) return;
    F.FontColor = Text;
    F.BgColor = Background;
    SyntAnalyzer1->SetFormat(Index, F);
  };
  Recolour(TSyntAnalyzer::MarkedBlock, P.color(QPalette::Active, QPalette::HighlightedText),
           P.color(QPalette::Active, QPalette::Highlight));
  Recolour(TSyntAnalyzer::Value, P.color(QPalette::Active, QPalette::WindowText));
  Recolour(TSyntAnalyzer::Operator, P.color(QPalette::Active, QPalette::WindowText));
  Recolour(TSyntAnalyzer::Comment, CommentTextColor(P));
  TSyntStyle Empty = SyntStyles1->Style(TSyntStyles::Empty);
  if (Empty.FontColor != ButtonShadowColor(P)) {
    Empty.FontColor = ButtonShadowColor(P);
    SyntStyles1->SetStyle(TSyntStyles::Empty, Empty);
  }
  // The Calcs and the keypad hold derived colours of their own.
  for (int I = 0; I < FrameCount(); ++I) FrameByIndex(I)->PaletteChanged();
  if (Keypad) Keypad->ApplyCaptionColors();
  ScheduleRefresh();
}
