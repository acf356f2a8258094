// TSyntaxMemo's keyboard: the key bindings of the commands, typed text, and input methods.
#include "editor/SyntaxMemo.h"

#include "editor/SyntaxMemoPrivate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>

#include <algorithm>

#include <xcb/xcb.h>

namespace {

// One key with an exact set of modifiers, mapped to a command. keyPressEvent compares the
// modifiers for equality, so a Ctrl+Shift+Left press never matches the Ctrl+Left entry.
struct TBinding {
  int Key;
  Qt::KeyboardModifiers Mods;
  TEditorCommand Command;
};

// keyPressEvent searches these in order, and the first entry whose key and modifiers match wins. A
// command may have several keys, as Undo has Ctrl+Z and Alt+Backspace. Keypad Enter is listed with
// KeypadModifier because keyPressEvent also tries the modifiers with Keypad kept.
const TBinding Bindings[] = {
    {Qt::Key_Left, Qt::NoModifier, TEditorCommand::CharLeft},
    {Qt::Key_Right, Qt::NoModifier, TEditorCommand::CharRight},
    {Qt::Key_Up, Qt::NoModifier, TEditorCommand::LineUp},
    {Qt::Key_Down, Qt::NoModifier, TEditorCommand::LineDown},
    {Qt::Key_Left, Qt::ControlModifier, TEditorCommand::WordLeft},
    {Qt::Key_Right, Qt::ControlModifier, TEditorCommand::WordRight},
    {Qt::Key_Home, Qt::NoModifier, TEditorCommand::LineStart},
    {Qt::Key_End, Qt::NoModifier, TEditorCommand::LineEnd},
    {Qt::Key_PageUp, Qt::NoModifier, TEditorCommand::PageUp},
    {Qt::Key_PageDown, Qt::NoModifier, TEditorCommand::PageDown},
    {Qt::Key_Home, Qt::ControlModifier, TEditorCommand::DocStart},
    {Qt::Key_End, Qt::ControlModifier, TEditorCommand::DocEnd},
    {Qt::Key_Left, Qt::ShiftModifier, TEditorCommand::SelCharLeft},
    {Qt::Key_Right, Qt::ShiftModifier, TEditorCommand::SelCharRight},
    {Qt::Key_Up, Qt::ShiftModifier, TEditorCommand::SelLineUp},
    {Qt::Key_Down, Qt::ShiftModifier, TEditorCommand::SelLineDown},
    {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, TEditorCommand::SelWordLeft},
    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, TEditorCommand::SelWordRight},
    {Qt::Key_Home, Qt::ShiftModifier, TEditorCommand::SelLineStart},
    {Qt::Key_End, Qt::ShiftModifier, TEditorCommand::SelLineEnd},
    {Qt::Key_PageUp, Qt::ShiftModifier, TEditorCommand::SelPageUp},
    {Qt::Key_PageDown, Qt::ShiftModifier, TEditorCommand::SelPageDown},
    {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, TEditorCommand::SelDocStart},
    {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, TEditorCommand::SelDocEnd},
    {Qt::Key_Up, Qt::ControlModifier, TEditorCommand::ScrollUp},
    {Qt::Key_Down, Qt::ControlModifier, TEditorCommand::ScrollDown},
    {Qt::Key_Backspace, Qt::NoModifier, TEditorCommand::DeleteLastChar},
    {Qt::Key_Backspace, Qt::ShiftModifier, TEditorCommand::DeleteLastChar},
    {Qt::Key_Delete, Qt::NoModifier, TEditorCommand::DeleteChar},
    {Qt::Key_Backspace, Qt::ControlModifier, TEditorCommand::DeleteWordLeft},
    {Qt::Key_Delete, Qt::ControlModifier, TEditorCommand::DeleteWordRight},
    {Qt::Key_Return, Qt::NoModifier, TEditorCommand::NewLine},
    {Qt::Key_Enter, Qt::KeypadModifier, TEditorCommand::NewLine},
    {Qt::Key_Return, Qt::ShiftModifier, TEditorCommand::NewLine},
    {Qt::Key_Z, Qt::ControlModifier, TEditorCommand::Undo},
    {Qt::Key_Backspace, Qt::AltModifier, TEditorCommand::Undo},
    {Qt::Key_Y, Qt::ControlModifier, TEditorCommand::Redo},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, TEditorCommand::Redo},
    {Qt::Key_X, Qt::ControlModifier, TEditorCommand::Cut},
    {Qt::Key_Delete, Qt::ShiftModifier, TEditorCommand::Cut},
    {Qt::Key_C, Qt::ControlModifier, TEditorCommand::Copy},
    {Qt::Key_Insert, Qt::ControlModifier, TEditorCommand::Copy},
    {Qt::Key_V, Qt::ControlModifier, TEditorCommand::Paste},
    {Qt::Key_Insert, Qt::ShiftModifier, TEditorCommand::Paste},
    {Qt::Key_A, Qt::ControlModifier, TEditorCommand::SelectAll},
};

// Empty text is not printable, and neither is text holding any control character, such as the '\t'
// of Tab or the '\x1b' of Escape. Such keys are left to the hooks and to the parent widget.
bool isPrintable(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text)
    if (C.category() == QChar::Other_Control) return false;
  return true;
}

// Keys an editor keeps from the window's shortcuts: plain and shifted typing and movement,
// and the standard editing sequences.
bool isEditorShortcut(const QKeyEvent* E) {
  // Only these three exact modifier sets count as typing. Any other combination is checked against
  // the platform's standard sequences further down.
  const Qt::KeyboardModifiers Mods = E->modifiers();
  if (Mods == Qt::NoModifier || Mods == Qt::ShiftModifier || Mods == Qt::KeypadModifier) {
    // Every key code below Qt::Key_Escape is a character key in Qt's enum, so plain and shifted
    // typing always stays with the editor.
    if (E->key() < Qt::Key_Escape) return true;
    switch (E->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Delete:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Backspace:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Tab: return true;
      default: return false;
    }
  }
  // For modified keys, QKeyEvent::matches compares the press with the platform's own binding of
  // each sequence, such as Ctrl+C for Copy on most desktops.
  static const QKeySequence::StandardKey Keys[] = {QKeySequence::Copy,
                                                   QKeySequence::Paste,
                                                   QKeySequence::Cut,
                                                   QKeySequence::Redo,
                                                   QKeySequence::Undo,
                                                   QKeySequence::MoveToNextWord,
                                                   QKeySequence::MoveToPreviousWord,
                                                   QKeySequence::MoveToStartOfDocument,
                                                   QKeySequence::MoveToEndOfDocument,
                                                   QKeySequence::SelectNextWord,
                                                   QKeySequence::SelectPreviousWord,
                                                   QKeySequence::SelectStartOfLine,
                                                   QKeySequence::SelectEndOfLine,
                                                   QKeySequence::SelectStartOfDocument,
                                                   QKeySequence::SelectEndOfDocument,
                                                   QKeySequence::SelectAll};
  for (const QKeySequence::StandardKey K : Keys)
    if (E->matches(K)) return true;
  return false;
}

// On X11 the editor sees every key press before the input method does (see below), so the
// owner's keys can be told apart one by one.
bool seesKeysFirst() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

// On X11 the input method gets a key before any widget does: this sees the key press first, so
// that the editor with the focus can decline input methods for that key alone.
class TDirectKeyFilter : public QAbstractNativeEventFilter {
 public:
  // Always returns false, so the press still reaches Qt and the input method. The filter only
  // warns the focused editor of what is coming.
  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t") return false;
    const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
    // The high bit of response_type marks an event sent by another client. Masking it off lets
    // such key presses count as well.
    if ((Event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    // Presses go to the focused widget only when it is a TSyntaxMemo; with any other focus they
    // pass unseen.
    if (auto* Memo = qobject_cast<TSyntaxMemo*>(QApplication::focusWidget())) {
      const auto* Key = static_cast<const xcb_key_press_event_t*>(Message);
      // detail is the X keycode and state is the modifier mask at the time of the press.
      Memo->directKeyComing(Key->detail, Key->state);
    }
    return false;
  }
};

// Installs at most once per process, only on xcb, and only once an application object exists. When
// it returns early because there is no application yet, Installed stays false, so a later call can
// still install. The static filter outlives the installation.
void TSyntaxMemo::installDirectKeyFilter() {
  static TDirectKeyFilter Filter;
  static bool Installed = false;
  if (Installed || !QCoreApplication::instance() || !seesKeysFirst()) return;
  Installed = true;
  QCoreApplication::instance()->installNativeEventFilter(&Filter);
}

void TSyntaxMemo::directKeyComing(quint32 NativeScanCode, quint32 NativeModifiers) {
  // Ctrl, Alt and AltGr chords are not typing: they compose as the keyboard layout says.
  const quint32 Chords = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_5;
  // Direct only when no chord modifier is held and OnDirectKey is set and says yes to this scan
  // code.
  const bool Direct = !(NativeModifiers & Chords) && OnDirectKey && OnDirectKey(NativeScanCode);
  // Only a change of answer reaches UpdateInputMethod, so a run of keys with the same answer costs
  // nothing.
  if (Direct == m_directKey) return;
  m_directKey = Direct;
  UpdateInputMethod();
}

// Accepting ShortcutOverride makes Qt deliver the key as a key press to this widget instead of
// firing a window shortcut. A read-only editor lets every shortcut through.
bool TSyntaxMemo::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride && !isReadOnly() &&
      isEditorShortcut(static_cast<QKeyEvent*>(Event))) {
    Event->accept();
    return true;
  }
  return QAbstractScrollArea::event(Event);
}

// The steps run in order. The OnKeyDown hook goes first and may consume the key. Then the bindings
// run a command. Anything left over is typed text.
void TSyntaxMemo::keyPressEvent(QKeyEvent* Event) {
  bool Consumed = false;
  if (OnKeyDown) OnKeyDown(Event, Consumed);
  if (Consumed) {
    Event->accept();
    return;
  }
  // Mods keeps the four chord modifiers. KeypadMods adds Keypad. For example, keypad Enter gives
  // Mods = NoModifier and KeypadMods = KeypadModifier, which matches the {Key_Enter,
  // KeypadModifier} entry. A keypad arrow still matches its NoModifier entry through Mods.
  const Qt::KeyboardModifiers Mods =
      Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const Qt::KeyboardModifiers KeypadMods = Mods | (Event->modifiers() & Qt::KeypadModifier);
  for (const TBinding& B : Bindings) {
    if (B.Key != Event->key()) continue;
    if (B.Mods != Mods && B.Mods != KeypadMods) continue;
    ExecCommand(B.Command);
    Event->accept();
    return;
  }
  // Ctrl and Meta chords are never typed. Alt is typed only together with GroupSwitchModifier,
  // which lets layouts that report AltGr that way still enter their characters.
  const bool Command = Mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool AltOnly = (Mods & Qt::AltModifier) && !(Event->modifiers() & Qt::GroupSwitchModifier);
  // An ignored event goes on to the parent widget.
  if (isReadOnly() || Command || AltOnly || !isPrintable(Event->text())) {
    Event->ignore();
    return;
  }
  QString Text;
  // Each UTF-16 code unit goes through OnKeyPress, which may replace it or set it to 0 to drop it.
  // A surrogate pair therefore passes as two calls.
  for (const QChar C : Event->text()) {
    char16_t Key = C.unicode();
    if (OnKeyPress) OnKeyPress(Key);
    if (Key != 0) Text.append(QChar(Key));
  }
  if (!Text.isEmpty()) insertChecked(Text, true);
  Event->accept();
}

// A read-only editor refuses input methods. Without OnDirectKey it always accepts them. On xcb the
// answer follows the last key seen by the native filter; elsewhere OnDirectKey(0) answers for
// every key at once.
bool TSyntaxMemo::acceptsInputMethod() const {
  if (isReadOnly()) return false;
  if (!OnDirectKey) return true;
  return seesKeysFirst() ? !m_directKey : !OnDirectKey(0);
}

// m_imAccepted mirrors what the input method was last told. Only a focused editor whose answer
// differs from it takes any action.
void TSyntaxMemo::UpdateInputMethod() {
  // Input methods cache the focus object's answer; a composing one would swallow the key.
  if (!hasFocus() || acceptsInputMethod() == m_imAccepted) return;
  if (m_imAccepted) {
    // What is composed so far goes in; a dead key still waiting is dropped, not joined to
    // whatever the next key makes.
    QGuiApplication::inputMethod()->commit();
    QGuiApplication::inputMethod()->reset();
  }
  // Flipping gives the new answer, since it differs from the old one. update(Qt::ImEnabled) then
  // makes the input method query again.
  m_imAccepted = !m_imAccepted;
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

// Only the commit string is used; preedit text is not shown. For example, with a caret at 105 on a
// line spanning 100..120, replacementStart -3 and length 3 select 102..105, which the commit then
// replaces. The clamps keep the selection within the line.
void TSyntaxMemo::inputMethodEvent(QInputMethodEvent* Event) {
  if (!isReadOnly() && !Event->commitString().isEmpty()) {
    // A commit may replace text around the caret (a correction), within the caret's line.
    if (Event->replacementLength() > 0 && !HasSelection()) {
      const int Line = CaretLine();
      const int Start = d->Lines.LineStart(Line);
      const int End = Start + d->Lines.LineLength(Line);
      const int From = std::clamp(d->Caret + Event->replacementStart(), Start, End);
      const int To = std::clamp(From + Event->replacementLength(), From, End);
      setCaretAndAnchor(To, From);
    }
    insertChecked(Event->commitString(), true);
  }
  // The event is accepted even when read-only or empty, so it does not travel to the parent.
  Event->accept();
}

// Positions are relative to Start, the beginning of the window of surrounding text. For example, a
// caret at 5000 on a line spanning 0..8000 gives Start = wholeCharAt(3976) and End =
// wholeCharAt(6024). If wholeCharAt leaves 3976 as it is, ImCursorPosition is 1024.
QVariant TSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery Query) const {
  const int Line = CaretLine();
  const int LineStart = d->Lines.LineStart(Line);
  const int LineEnd = LineStart + d->Lines.LineLength(Line);
  // The text around the caret is its line, but of a long line only a stretch on either side:
  // an input method is sent it after every key, and a whole long line would cost each key.
  constexpr int Reach = 1024;
  const int Start = wholeCharAt(std::max(LineStart, d->Caret - Reach));
  // The max keeps End from falling before Start, so the window's length is never negative.
  const int End = std::max(Start, wholeCharAt(std::min(LineEnd, d->Caret + Reach)));
  switch (Query) {
    // Answering also stores the answer in m_imAccepted, which is what UpdateInputMethod compares
    // against.
    case Qt::ImEnabled: return m_imAccepted = acceptsInputMethod();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: return caretRect();
    case Qt::ImCursorPosition: return d->Caret - Start;
    // The anchor may lie far outside the window, unlike the caret, so it is clamped into [0, End -
    // Start].
    case Qt::ImAnchorPosition: return std::clamp(d->Anchor - Start, 0, End - Start);
    case Qt::ImSurroundingText: return d->Lines.Mid(Start, End - Start, QLatin1Char('\n'));
    case Qt::ImCurrentSelection: return SelText();
    case Qt::ImHints: return int(inputMethodHints());
    case Qt::ImFont: return font();
    // This is the offset in the whole text, not in the window.
    case Qt::ImAbsolutePosition: return d->Caret;
    default: return QAbstractScrollArea::inputMethodQuery(Query);
  }
}
