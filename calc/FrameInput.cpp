// Keyboard and text input of a Calc: word characters, Comment Mode, the digit-row keypad
// layout, caret movement across Calcs and the editor commands a Calc does not want.
#include <QKeyEvent>

#include "calc/Frame.h"
#include "platform/DigitRow.h"

namespace {

constexpr char16_t NewLineMark = u'\u00B6';
constexpr char16_t BackspaceMark = u'\u2190';

// The character a place of the row stands for: the lower keypad row without Shift, the
// upper one with it. "C", "¶" and "←" are commands.
char16_t digitRowChar(int Place, bool Shift) {
  static const char16_t plain[14] = {0,    u'1', u'2', u'3', u'4', u'5',        u'6',
                                     u'7', u'8', u'9', u'0', u'-', NewLineMark, BackspaceMark};
  static const char16_t shifted[14] = {0, 0, 0, 0, 0, u'%', u'k', u'M', u'*', u'(', u')', u'/', u'+', u'C'};
  const Parser::String& signs = Parser::CurrencySigns;  // "$€£¥₽"
  if (!Shift) return Place == 0 ? Parser::FormatSettings.DecimalSeparator : plain[Place];
  if (Place <= 4) return signs[4 - Place];  // grave: "₽", 1: "¥", ..., 4: "$"
  return shifted[Place];
}

bool digitRowLayoutOn(const TCalcHost* Host) { return Host->DigitRowLayout() && !Host->CommentMode(); }

}  // namespace

void TFrame1::SyntaxMemo1CheckChar(char16_t C, bool& IsWord) { IsWord = Parser::IsValueChar(C); }

void TFrame1::SyntaxMemo1BeforeInsert(int& Pos, QString& S, bool& Accept) {
  Q_UNUSED(Pos);
  Q_UNUSED(Accept);
  if (m_host->IsKeypadPressed() || !m_host->CommentMode()) return;
  // Value and operator characters become look-alikes outside those sets: comment text.
  for (QChar& c : S) {
    const char16_t u = c.unicode();
    if (!Parser::IsTokenChar(u)) continue;
    if (u >= 0x0020 && u <= 0x00BF)
      c = QChar(char16_t((u + 0xFEE0) & 0xFFFF));
    else if (u >= 0x20A0 && u <= 0x20CF)
      c = QChar(char16_t((u + 0xDF00) & 0xFFFF));
  }
}

void TFrame1::SyntaxMemo1KeyDown(QKeyEvent* Key, bool& Consumed) {
  SkipChar = false;
  if (Key->key() == Qt::Key_Escape) {
    if (m_host->CommentMode()) m_host->SetCommentMode(false);
    return;
  }
  if (Key->key() == Qt::Key_Left && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // At the start, step into the previous Calc. The editor's own move left is disabled at
    // offset 0, so the caret moves only once.
    if (SyntaxMemo1->CaretStrPos() == 0) m_host->SetCaretStrPos(m_host->CaretStrPos() - 1);
    return;
  }

  if (!digitRowLayoutOn(m_host)) return;
  const Qt::KeyboardModifiers mods = Key->modifiers();
  // AltGr (group switch here, Ctrl+Alt on Windows) counts as Alt.
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier | Qt::KeypadModifier)) return;
  const int place = DigitRowPlace(*Key);
  if (place < 0) return;
  const char16_t c = digitRowChar(place, mods & Qt::ShiftModifier);
  switch (c) {
    case u'C': SyntaxMemo1->ExecCommand(TEditorCommand::ClearAll); break;
    case NewLineMark: SyntaxMemo1->ExecCommand(TEditorCommand::NewLine); break;
    case BackspaceMark: SyntaxMemo1->ExecCommand(TEditorCommand::DeleteLastChar); break;
    default: SyntaxMemo1->InsertText(QString(QChar(c))); break;
  }
  Consumed = true;
  SkipChar = true;
}

// Only the row's keys go to the layout; every other key keeps its dead keys and input methods.
// A scan code of 0 asks whether the layout takes keys at all.
bool TFrame1::TakesDigitRowKey(quint32 NativeScanCode) const {
  return digitRowLayoutOn(m_host) && (NativeScanCode == 0 || DigitRowPlaceOfScanCode(NativeScanCode) >= 0);
}

void TFrame1::SyntaxMemo1KeyPress(char16_t& Key) {
  if (SkipChar) Key = 0;
}

void TFrame1::SyntaxMemo1ExecuteCommand(TEditorCommand Command, bool& Handled) {
  switch (Command) {
    case TEditorCommand::CharLeft:
      if (SyntaxMemo1->CaretStrPos() != 0) return;
      Handled = true;
      m_host->SetCaretStrPos(m_host->CaretStrPos() - 1);
      return;
    case TEditorCommand::CharRight:
      if (SyntaxMemo1->CaretStrPos() != SyntaxMemo1->TextLength()) return;
      Handled = true;
      m_host->SetCaretStrPos(m_host->CaretStrPos() + 1);
      return;
    case TEditorCommand::LineUp:
      if (SyntaxMemo1->CaretLine() != 0) return;
      Handled = true;
      m_host->SetCurrentLine(m_host->CurrentLine() - 1);
      return;
    case TEditorCommand::LineDown:
      if (SyntaxMemo1->CaretLine() < SyntaxMemo1->LineCount() - 1) return;
      Handled = true;
      m_host->SetCurrentLine(m_host->CurrentLine() + 1);
      return;
    case TEditorCommand::PageDown:
    case TEditorCommand::SelPageDown:
    case TEditorCommand::ScrollDown:
    case TEditorCommand::SetMarker:
    case TEditorCommand::GotoMarker:
    case TEditorCommand::SwapMarker:
    case TEditorCommand::GotoLine: Handled = true; return;
    default: return;
  }
}
