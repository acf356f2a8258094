// Keyboard and text input of a Calc: word characters, Comment Mode, the digit-row keypad
// layout, caret movement across Calcs and the editor commands a Calc does not want.
#include <QGuiApplication>
#include <QKeyEvent>

#include "calc/Frame.h"

namespace {

// The digit row is identified by place, left to right: grave accent, 1 to 9, 0, minus,
// equals, Backspace. -1: not a key of the row.
int placeFromScanCode(quint32 Code) {
  if (QGuiApplication::platformName() == QLatin1String("windows")) {
    if (Code == 0x29) return 0;
    if (Code >= 0x02 && Code <= 0x0E) return int(Code) - 1;  // 1..0, minus, equals, Backspace
    return -1;
  }
  // X11 and Wayland report X keycodes (evdev + 8).
  if (Code == 49) return 0;
  if (Code >= 10 && Code <= 22) return int(Code) - 9;
  return -1;
}

// Without a scan code (synthetic events, some platforms) fall back to the key identities of a
// US layout, including its shifted symbols, which only count with Shift held.
int placeFromKey(int Key, bool Shift) {
  switch (Key) {
    case Qt::Key_QuoteLeft: return 0;
    case Qt::Key_Minus: return 11;
    case Qt::Key_Equal: return 12;
    case Qt::Key_Backspace: return 13;
    default: break;
  }
  if (Key >= Qt::Key_1 && Key <= Qt::Key_9) return Key - Qt::Key_1 + 1;
  if (Key == Qt::Key_0) return 10;
  if (!Shift) return -1;
  static const int shifted[14] = {Qt::Key_AsciiTilde,  Qt::Key_Exclam,     Qt::Key_At,
                                  Qt::Key_NumberSign,  Qt::Key_Dollar,     Qt::Key_Percent,
                                  Qt::Key_AsciiCircum, Qt::Key_Ampersand,  Qt::Key_Asterisk,
                                  Qt::Key_ParenLeft,   Qt::Key_ParenRight, Qt::Key_Underscore,
                                  Qt::Key_Plus,        -1};
  for (int i = 0; i < 14; ++i)
    if (shifted[i] == Key) return i;
  return -1;
}

int digitRowPlace(const QKeyEvent* Event) {
  const bool shift = Event->modifiers() & Qt::ShiftModifier;
  const bool cocoa = QGuiApplication::platformName() == QLatin1String("cocoa");
  if (Event->nativeScanCode() != 0 && !cocoa) return placeFromScanCode(Event->nativeScanCode());
  return placeFromKey(Event->key(), shift);
}

constexpr char16_t NewLineMark = u'\u00B6';
constexpr char16_t BackspaceMark = u'\u2190';

// The character a place of the row stands for: the lower keypad row without Shift, the
// upper one with it. "C", "¶" and "←" are commands.
char16_t digitRowChar(int Place, bool Shift) {
  static const char16_t plain[14] = {0,   u'1', u'2', u'3', u'4', u'5',        u'6',
                                     u'7', u'8', u'9', u'0', u'-', NewLineMark, BackspaceMark};
  static const char16_t shifted[14] = {0,    0,    0,    0,    0,    u'%', u'k',
                                       u'M', u'*', u'(', u')', u'/', u'+', u'C'};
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
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier | Qt::KeypadModifier))
    return;
  const int place = digitRowPlace(Key);
  if (place < 0) return;
  const char16_t c = digitRowChar(place, mods & Qt::ShiftModifier);
  switch (c) {
    case u'C':
      SyntaxMemo1->ExecCommand(TEditorCommand::ClearAll);
      break;
    case NewLineMark:
      SyntaxMemo1->ExecCommand(TEditorCommand::NewLine);
      break;
    case BackspaceMark:
      SyntaxMemo1->ExecCommand(TEditorCommand::DeleteLastChar);
      break;
    default:
      SyntaxMemo1->InsertText(QString(QChar(c)));
      break;
  }
  Consumed = true;
  SkipChar = true;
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
    case TEditorCommand::GotoLine:
      Handled = true;
      return;
    default:
      return;
  }
}
