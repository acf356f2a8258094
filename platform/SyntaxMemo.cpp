/*
 * Implements the editor's text access, caret and selection, guarded insertion, change tracking and
 * commands on top of QPlainTextEdit. The private cursor d->Cursor is the caret for every
 * operation, while the base class's own text cursor stays parked. Keys are matched against the
 * Bindings table and run through ExecCommand, which checks IsCommandEnabled and the
 * OnExecuteCommand hook before runCommand. Typed, pasted, dropped and input-method text goes
 * through insertChecked and the OnBeforeInsert hook. For each edit, onContentsChange records the
 * dirty line range and forgets the touched lines' widths; onContentsChanged then schedules width
 * measurement, repaints, fires Changed and OnChange, and reports the caret through caretMoved.
 */
#include "platform/SyntaxMemo.h"

#include "platform/SyntAnalyzer.h"
#include "platform/SyntaxMemoPrivate.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

namespace {

// Line breaks of inserted text become the document's block separators.
QString normalizeBreaks(QString Text) {
  // "\r\n" is replaced first so that a pair becomes one break: "a\r\nb" gives "a\nb", not the
  // "a\n\nb" that replacing the lone "\r" first would give.
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Block separators (U+2029) and line separators (U+2028) also become '\n', which the cursor
  // turns into a new block on insertion.
  Text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  Text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return Text;
}

// One row of the key table: a key code and the exact modifier set that selects a command.
struct TBinding {
  int Key;
  Qt::KeyboardModifiers Mods;
  TEditorCommand Command;
};

// keyPressEvent searches the rows in order and runs the first match. Several keys can reach one
// command, e.g. both Ctrl+Y and Ctrl+Shift+Z run Redo. Modifiers must match exactly, so
// Ctrl+Shift+Left never hits the Ctrl+Left row.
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

// Empty text, or text that holds any control character, is not typed. Keys such as Tab ("\t") or
// Escape therefore never insert anything.
bool isPrintable(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text)
    if (C.category() == QChar::Other_Control) return false;
  return true;
}

}  // namespace

TSyntaxMemo::TSyntaxMemo(QWidget* Parent) : QPlainTextEdit(Parent), d(new TPrivate) {
  // No wrap, so each block is one visual row. Tab moves focus instead of inserting a tab.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setTabChangesFocus(true);
  // Keeps the base class from walking all blocks to size a vertical bar we never show.
  setCenterOnScroll(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  // With a fixed vertical policy the height follows the size hint rather than spare layout space.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A 16-px horizontal bar in palette colours; zero-width add-line and sub-line hide the arrow
  // buttons.
  horizontalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:horizontal { height: 16px; border: none; background: palette(window); }"
      "QScrollBar::handle:horizontal { background: palette(mid); min-width: 24px; margin: 4px 0; }"
      "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"));
  QFont F(QStringLiteral("Courier"));
  F.setPixelSize(24);
  // If the Courier family is missing, the Monospace hint lets Qt fall back to another fixed-pitch
  // font.
  F.setStyleHint(QFont::Monospace);
  setFont(F);
  // The viewport receives move events even when no mouse button is held.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);

  // The base class's cursor sits at offset 0 and keeps its position on insert, because editing
  // goes through d->Cursor. d->Marker is a second document cursor, so both shift with edits made
  // elsewhere.
  QTextCursor Parked(document());
  Parked.setKeepPositionOnInsert(true);
  setTextCursor(Parked);
  d->Cursor = QTextCursor(document());
  d->Marker = QTextCursor(document());

  // The base class answers a one-line change by measuring every block above it; the
  // editor repaints changes itself.
  disconnect(document()->documentLayout(), &QAbstractTextDocumentLayout::updateBlock, nullptr, nullptr);
  // contentsChange reports each edit's range before contentsChanged fires, so the dirty range is
  // complete before widths are scheduled.
  connect(document(), &QTextDocument::contentsChange, this, &TSyntaxMemo::onContentsChange);
  connect(document(), &QTextDocument::contentsChanged, this, &TSyntaxMemo::onContentsChanged);
  // The base class sizes its bars from its own layout; ours follow the editor's geometry.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int Max) {
    // Any nonzero range set by the base class is pulled back to 0, so the hidden bar never scrolls
    // the viewport. The reset itself reports Max 0 and stops there.
    if (Max != 0) verticalScrollBar()->setRange(0, 0);
  });
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    // While d->SettingRange is set, range changes do not call updateHorzRange again.
    if (!d->SettingRange) updateHorzRange();
  });
}

// d is nulled after deletion; onContentsChanged tests it before calling caretMoved.
TSyntaxMemo::~TSyntaxMemo() {
  delete d;
  d = nullptr;
}

// Setting the same analyzer again does nothing. Otherwise the old analyzer's connections to this
// editor are dropped first. If an analyzer is destroyed, the pointer is cleared and every line is
// marked for a redraw.
void TSyntaxMemo::SetSyntAnalyzer(TSyntAnalyzer* Analyzer) {
  if (m_analyzer == Analyzer) return;
  if (m_analyzer) disconnect(m_analyzer, nullptr, this, nullptr);
  m_analyzer = Analyzer;
  if (m_analyzer) {
    connect(m_analyzer, &TSyntAnalyzer::Changed, this, &TSyntaxMemo::onAnalyzerChanged);
    connect(m_analyzer, &QObject::destroyed, this, [this] { m_analyzer = nullptr; onAnalyzerChanged(); });
  }
  onAnalyzerChanged();
}

// Unlike SetSyntAnalyzer this reconnects even for the same pointer. A style change only repaints,
// because styles do not affect line widths.
void TSyntaxMemo::SetSyntStyles(TSyntStyles* Styles) {
  if (m_styles) disconnect(m_styles, nullptr, this, nullptr);
  m_styles = Styles;
  if (m_styles) {
    connect(m_styles, &TSyntStyles::Changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_styles, &QObject::destroyed, this, [this] { m_styles = nullptr; });
  }
  viewport()->update();
}

// Highlighting depends on the analyzer, so every line is dirty and widths are measured again.
void TSyntaxMemo::onAnalyzerChanged() {
  d->AllDirty = true;
  scheduleWidths();
  viewport()->update();
}

// --- text

QString TSyntaxMemo::Text() const {
  // The document counts one extra character for the last block's end, and truncating to TextLength
  // drops it. For lines "ab" and "c", characterCount is 5 and Text() is the 4 characters "ab\rc".
  QString S = document()->toRawText();
  S.truncate(TextLength());
  // Each block separator maps one-for-one to '\r', so string indexes equal caret offsets.
  for (QChar& C : S)
    if (C == QChar::ParagraphSeparator) C = QLatin1Char('\r');
  return S;
}

// Breaks are normalized first so that "\r" and "\r\n" also split lines.
void TSyntaxMemo::SetText(const QString& Text) { setPlainText(normalizeBreaks(Text)); }

QString TSyntaxMemo::LineText(int Line) const {
  // A negative or too-large line number yields an invalid block, which returns an empty string
  // here.
  const QTextBlock B = document()->findBlockByNumber(Line);
  return B.isValid() ? B.text() : QString();
}

int TSyntaxMemo::LineCount() const { return document()->blockCount(); }
// Minus one for the final block's end: an empty document has characterCount 1 and length 0.
int TSyntaxMemo::TextLength() const { return document()->characterCount() - 1; }

// --- caret and selection

int TSyntaxMemo::CaretStrPos() const { return d->Cursor.position(); }

void TSyntaxMemo::SetCaretStrPos(int Offset) { moveCaret(Offset, false); }

int TSyntaxMemo::CaretLine() const { return d->Cursor.blockNumber(); }
int TSyntaxMemo::CaretCol() const { return d->Cursor.positionInBlock(); }

// The line is clamped to 0..LineCount()-1 and the column to 0..length-1; a block's length counts
// its break. For line "abc" (length 4), Col 10 becomes 3, the end of the line.
int TSyntaxMemo::OffsetOf(int Col, int Line) const {
  Line = std::clamp(Line, 0, LineCount() - 1);
  const QTextBlock B = document()->findBlockByNumber(Line);
  return B.position() + std::clamp(Col, 0, B.length() - 1);
}

void TSyntaxMemo::SetCaretPos(int Col, int Line) { moveCaret(OffsetOf(Col, Line), false); }

bool TSyntaxMemo::HasSelection() const { return d->Cursor.hasSelection(); }
int TSyntaxMemo::SelStart() const { return d->Cursor.selectionStart(); }
int TSyntaxMemo::SelLength() const { return d->Cursor.selectionEnd() - d->Cursor.selectionStart(); }

QString TSyntaxMemo::SelText() const {
  QString S = d->Cursor.selectedText();
  S.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
  return S;
}

// The anchor is placed first and the caret second, so End holds the caret; Start > End gives a
// backward selection. Clearing DesiredCol makes the next vertical move start from the new column.
void TSyntaxMemo::SetSelection(int Start, int End) {
  const int N = TextLength();
  d->Cursor.setPosition(std::clamp(Start, 0, N));
  d->Cursor.setPosition(std::clamp(End, 0, N), QTextCursor::KeepAnchor);
  d->DesiredCol = -1;
  viewport()->update();
  caretMoved();
}

void TSyntaxMemo::ResetSelection() {
  if (!HasSelection()) return;
  d->Cursor.clearSelection();
  viewport()->update();
}

// KeepColumn preserves DesiredCol, so a run of up and down moves comes back to the first column
// after passing shorter lines. The viewport is repainted when a selection existed or is being
// made, since its highlight changes.
void TSyntaxMemo::moveCaret(int Offset, bool Select, bool KeepColumn) {
  const bool HadSelection = HasSelection();
  d->Cursor.setPosition(std::clamp(Offset, 0, TextLength()),
                        Select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  if (!KeepColumn) d->DesiredCol = -1;
  if (HadSelection || Select) viewport()->update();
  caretMoved();
}

// Each call shows the caret and restarts blinking at half the flash time, e.g. a 1000-ms flash
// time toggles every 500 ms, so the caret is visible right after a move. A flash time of 0 or less
// means no blinking.
void TSyntaxMemo::caretMoved() {
  const int Pos = d->Cursor.position();
  d->CaretOn = true;
  if (hasFocus()) {
    const int Flash = QApplication::cursorFlashTime();
    if (Flash > 0) d->Blink.start(Flash / 2, this);
  }
  viewport()->update(caretRect());
  // The caret rectangle is repainted even when the offset is unchanged. The old line repaint and
  // the hook run only when the offset changed.
  if (Pos == d->LastCaret) return;
  if (d->LastCaret >= 0) {
    // The old caret's line, cheaply: the whole line strip at the old position.
    const QTextBlock B = document()->findBlock(std::min(d->LastCaret, TextLength()));
    viewport()->update(QRect(0, lineTop(B.blockNumber()), viewport()->width(), LineHeight()));
  }
  d->LastCaret = Pos;
  if (OnCaretPosChanged) OnCaretPosChanged();
}

// --- insertion

void TSyntaxMemo::InsertText(const QString& Text) { insertChecked(Text, false); }

// Returns false only when the OnBeforeInsert hook rejects the text.
bool TSyntaxMemo::insertChecked(QString Text, bool Typed) {
  // The hook sees normalized breaks. Normalizing again afterwards covers any "\r" the hook put
  // back.
  Text = normalizeBreaks(Text);
  int SelFrom = SelStart();
  const int SelLen = SelLength();
  int Pos = SelFrom;
  bool Accept = true;
  if (OnBeforeInsert) OnBeforeInsert(Pos, Text, Accept);
  if (!Accept) return false;
  Text = normalizeBreaks(Text);
  // The hook may move the insertion: positions after the selection shift left with it.
  if (Pos > SelFrom + SelLen)
    Pos -= SelLen;
  else if (Pos > SelFrom)
    Pos = SelFrom;
  // Removal and insertion share one edit block, so replacing a selection is a single undo step.
  if (SelLen > 0) {
    d->Cursor.beginEditBlock();
    d->Cursor.removeSelectedText();
  }
  // The hook may return any position, so it is clamped to the text.
  Pos = std::clamp(Pos, 0, TextLength());
  if (d->Cursor.position() != Pos) d->Cursor.setPosition(Pos);
  d->Cursor.insertText(Text);
  if (SelLen > 0) d->Cursor.endEditBlock();
  d->DesiredCol = -1;
  if (Typed) hidePointer();
  caretMoved();
  return true;
}

// Drops and base-class pastes arrive here and pass through the same hook; data without text is
// ignored.
void TSyntaxMemo::insertFromMimeData(const QMimeData* Source) {
  if (Source && Source->hasText()) insertChecked(Source->text(), false);
}

// --- change tracking

void TSyntaxMemo::onContentsChange(int From, int Removed, int Added) {
  QTextDocument* Doc = document();
  const int Count = Doc->blockCount();
  // d->BlockCount holds the count from the previous edit, so Diff is the number of lines added
  // (positive) or removed (negative).
  const int Diff = Count - d->BlockCount;
  d->BlockCount = Count;
  // A removal may have taken out the widest line, so the maximum width must be searched again.
  if (Removed > 0) d->RescanMax = true;
  // Setting the whole text runs with undo switched off; the caret then starts at the top.
  if (!Doc->isUndoRedoEnabled() && From == 0) d->TextReplaced = true;
  // First and Last span the blocks holding the new text. Past the end, findBlock is invalid and
  // the last line is used.
  const int First = Doc->findBlock(From).blockNumber();
  const QTextBlock LastB = Doc->findBlock(From + Added);
  const int Last = LastB.isValid() ? LastB.blockNumber() : Count - 1;
  if (!d->AllDirty) {
    if (d->DirtyTo < d->DirtyFrom) {
      d->DirtyFrom = First;
      d->DirtyTo = Last;
    } else {
      if (First <= d->DirtyTo) d->DirtyTo += Diff;
      d->DirtyFrom = std::min(d->DirtyFrom, First);
      d->DirtyTo = std::max(d->DirtyTo, Last);
    }
  }
  // Each touched line forgets its measured width (userState -1). A line at or above MaxWidth may
  // have been the widest, so a rescan is requested.
  for (QTextBlock B = Doc->findBlockByNumber(First); B.isValid(); B = B.next()) {
    if (B.userState() >= d->MaxWidth) d->RescanMax = true;
    B.setUserState(-1);
    if (B.blockNumber() >= Last) break;
  }
  // Line breaks before the end move the last line, which carries its own mark.
  if (Diff != 0 && Count >= 2) {
    QTextBlock B = Doc->lastBlock().previous();
    if (B.userState() >= d->MaxWidth) d->RescanMax = true;
    B.setUserState(-1);
    d->DirtyFrom = std::min(d->DirtyFrom, Count - 2);
    d->DirtyTo = std::max(d->DirtyTo, Count - 1);
  }
  // After lines are deleted, merged bounds can fall outside the document; they are clamped to
  // valid line numbers.
  d->DirtyFrom = std::max(0, d->DirtyFrom);
  d->DirtyTo = std::min(d->DirtyTo, Count - 1);
}

void TSyntaxMemo::onContentsChanged() {
  // Set during a whole-text replacement: the caret and marker return to the top and the remembered
  // column is dropped.
  if (d->TextReplaced) {
    d->TextReplaced = false;
    d->Cursor.setPosition(0);
    d->Marker.setPosition(0);
    d->DesiredCol = -1;
  }
  scheduleWidths();
  viewport()->update();
  emit Changed();
  if (OnChange) OnChange();
  if (d) caretMoved();
}

// --- commands

bool TSyntaxMemo::IsCommandEnabled(TEditorCommand Command) const {
  // Only the commands listed here have conditions; every other one is always enabled. CharLeft
  // needs an offset above 0, undo and redo need history and an editable text, and Copy works
  // read-only.
  switch (Command) {
    case TEditorCommand::CharLeft: return CaretStrPos() > 0;
    case TEditorCommand::Undo: return document()->isUndoAvailable() && !isReadOnly();
    case TEditorCommand::Redo: return document()->isRedoAvailable() && !isReadOnly();
    case TEditorCommand::Cut:
    case TEditorCommand::ClearSelection: return HasSelection() && !isReadOnly();
    case TEditorCommand::Copy: return HasSelection();
    default: return true;
  }
}

bool TSyntaxMemo::ExecCommand(TEditorCommand Command) {
  // True means runCommand actually ran.
  if (!IsCommandEnabled(Command)) return false;
  bool Handled = false;
  if (OnExecuteCommand) OnExecuteCommand(Command, Handled);
  if (Handled) return false;
  runCommand(Command);
  return true;
}

// By default letters, digits and '_' are word characters; the hook can override the answer either
// way.
bool TSyntaxMemo::isWordChar(char16_t C) const {
  bool IsWord = QChar(C).isLetterOrNumber() || C == u'_';
  if (OnCheckChar) OnCheckChar(C, IsWord);
  return IsWord;
}

// Word moves stop at both ends of every run of word characters and at line ends.
int TSyntaxMemo::wordLeftOf(int Offset) const {
  // At the start of a line this steps back over the break to the previous line's end, and stays at
  // 0 at offset 0. Otherwise it skips back over the run of the kind left of the caret. In "foo
  // bar", 8 goes to 5, 5 to 3, and 3 to 0.
  const QTextBlock B = document()->findBlock(Offset);
  const int Start = B.position();
  if (Offset <= Start) return std::max(0, Offset - 1);
  const QString T = B.text();
  int I = Offset - Start;
  if (isWordChar(T.at(I - 1).unicode())) {
    while (I > 0 && isWordChar(T.at(I - 1).unicode())) --I;
  } else {
    while (I > 0 && !isWordChar(T.at(I - 1).unicode())) --I;
  }
  return Start + I;
}

// This mirrors wordLeftOf: at a line end it steps over the break, capped at TextLength(). In "foo
// bar", 0 goes to 3 and 3 goes to 5.
int TSyntaxMemo::wordRightOf(int Offset) const {
  const QTextBlock B = document()->findBlock(Offset);
  const int Start = B.position();
  const QString T = B.text();
  int I = Offset - Start;
  if (I >= T.size()) return std::min(TextLength(), Offset + 1);
  if (isWordChar(T.at(I).unicode())) {
    while (I < T.size() && isWordChar(T.at(I).unicode())) ++I;
  } else {
    while (I < T.size() && !isWordChar(T.at(I).unicode())) ++I;
  }
  return Start + I;
}

// Runs without any enabled check; ExecCommand performs it, and Cut calls this directly for Copy.
void TSyntaxMemo::runCommand(TEditorCommand Command) {
  using C = TEditorCommand;
  QTextCursor& Cur = d->Cursor;
  const int Pos = Cur.position();
  // The first vertical move stores the column, and later moves keep it. OffsetOf clamps to shorter
  // lines: from column 8, a 3-character line gives column 3, and the next long line gives column 8
  // again.
  const auto lineMove = [&](int Lines, bool Select) {
    const QTextBlock B = Cur.block();
    if (d->DesiredCol < 0) d->DesiredCol = Cur.positionInBlock();
    const int Col = d->DesiredCol;
    const int Line = std::clamp(B.blockNumber() + Lines, 0, LineCount() - 1);
    moveCaret(OffsetOf(Col, Line), Select, true);
  };
  // The visible height, clipped by whatever encloses the editor, is divided by the line height,
  // with a minimum of one line. 300 visible px at 30 px per line gives 10; with nothing visible,
  // the widget height is used.
  const auto pageLines = [&] {
    const int Visible = visibleRegion().boundingRect().height();
    return std::max(1, (Visible > 0 ? Visible : height()) / std::max(1, LineHeight()));
  };
  // Scrolls the nearest enclosing scroll area and leaves the caret alone; nothing happens if no
  // ancestor is a scroll area.
  const auto scrollOuter = [&](int Dy) {
    for (QWidget* W = parentWidget(); W; W = W->parentWidget())
      if (auto* Area = qobject_cast<QAbstractScrollArea*>(W)) {
        Area->verticalScrollBar()->setValue(Area->verticalScrollBar()->value() + Dy);
        return;
      }
  };
  // An empty range does nothing. After removal the caret sits at From, and the remembered column
  // is dropped.
  const auto removeRange = [&](int From, int To) {
    if (From == To) return;
    Cur.setPosition(From);
    Cur.setPosition(To, QTextCursor::KeepAnchor);
    Cur.removeSelectedText();
    d->DesiredCol = -1;
    caretMoved();
  };
  switch (Command) {
    case C::CharLeft:
      // With a selection, the caret collapses to the selection's start without moving further; at
      // offset 0, moveCaret clamps -1 to 0.
      moveCaret(Cur.hasSelection() ? Cur.selectionStart() : Pos - 1, false);
      break;
    case C::CharRight:
      moveCaret(Cur.hasSelection() ? Cur.selectionEnd() : Pos + 1, false);
      break;
    case C::SelCharLeft: moveCaret(Pos - 1, true); break;
    case C::SelCharRight: moveCaret(Pos + 1, true); break;
    case C::LineUp: lineMove(-1, false); break;
    case C::LineDown: lineMove(1, false); break;
    case C::SelLineUp: lineMove(-1, true); break;
    case C::SelLineDown: lineMove(1, true); break;
    case C::PageUp: lineMove(-pageLines(), false); break;
    case C::PageDown: lineMove(pageLines(), false); break;
    case C::SelPageUp: lineMove(-pageLines(), true); break;
    case C::SelPageDown: lineMove(pageLines(), true); break;
    case C::WordLeft: moveCaret(wordLeftOf(Pos), false); break;
    case C::WordRight: moveCaret(wordRightOf(Pos), false); break;
    case C::SelWordLeft: moveCaret(wordLeftOf(Pos), true); break;
    case C::SelWordRight: moveCaret(wordRightOf(Pos), true); break;
    case C::LineStart: moveCaret(Cur.block().position(), false); break;
    // length - 1 leaves out the block's break, so the caret lands after the last character.
    case C::LineEnd: moveCaret(Cur.block().position() + Cur.block().length() - 1, false); break;
    case C::SelLineStart: moveCaret(Cur.block().position(), true); break;
    case C::SelLineEnd: moveCaret(Cur.block().position() + Cur.block().length() - 1, true); break;
    case C::DocStart: moveCaret(0, false); break;
    case C::DocEnd: moveCaret(TextLength(), false); break;
    case C::SelDocStart: moveCaret(0, true); break;
    case C::SelDocEnd: moveCaret(TextLength(), true); break;
    case C::ScrollUp: scrollOuter(-LineHeight()); break;
    case C::ScrollDown: scrollOuter(LineHeight()); break;
    case C::DeleteLastChar:
      if (Cur.hasSelection())
        removeRange(Cur.selectionStart(), Cur.selectionEnd());
      else if (Pos > 0)
        removeRange(Pos - 1, Pos);
      break;
    case C::DeleteChar:
      if (Cur.hasSelection())
        removeRange(Cur.selectionStart(), Cur.selectionEnd());
      else if (Pos < TextLength())
        removeRange(Pos, Pos + 1);
      break;
    case C::DeleteWordLeft:
      if (Cur.hasSelection())
        removeRange(Cur.selectionStart(), Cur.selectionEnd());
      else
        removeRange(wordLeftOf(Pos), Pos);
      break;
    case C::DeleteWordRight:
      if (Cur.hasSelection())
        removeRange(Cur.selectionStart(), Cur.selectionEnd());
      else
        removeRange(Pos, wordRightOf(Pos));
      break;
    case C::NewLine: {
      const QString Line = Cur.block().text();
      // The new line copies the leading spaces and tabs of the current line, but no more than the
      // caret's column (the selection start when there is one). For "    x = 1", column 2 gives an
      // indent of 2 and column 9 gives 4.
      const int Col = Cur.hasSelection() ? Cur.selectionStart() - Cur.block().position() : Cur.positionInBlock();
      int Indent = 0;
      while (Indent < Col && Indent < Line.size() && (Line.at(Indent) == u' ' || Line.at(Indent) == u'\t'))
        ++Indent;
      // Inserting through insertChecked replaces the selection and lets the hook see "\n" plus the
      // indent.
      insertChecked(QLatin1Char('\n') + Line.left(Indent), false);
      break;
    }
    case C::ClearAll:
      // The deletion is one edit block, so one undo restores the text; the caret goes to 0 even
      // when the text was already empty.
      if (TextLength() > 0) {
        Cur.beginEditBlock();
        Cur.setPosition(0);
        Cur.setPosition(TextLength(), QTextCursor::KeepAnchor);
        Cur.removeSelectedText();
        Cur.endEditBlock();
      }
      moveCaret(0, false);
      break;
    case C::Undo:
      // Undo places d->Cursor at the undone change.
      document()->undo(&Cur);
      caretMoved();
      break;
    case C::Redo:
      document()->redo(&Cur);
      caretMoved();
      break;
    case C::Cut:
      // Copy runs first, while the selection still exists, and then the selection is removed.
      runCommand(C::Copy);
      removeRange(Cur.selectionStart(), Cur.selectionEnd());
      break;
    case C::Copy:
      if (Cur.hasSelection()) {
        QString S = Cur.selectedText();
        // The clipboard gets '\n' breaks, while SelText() uses '\r'.
        S.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QGuiApplication::clipboard()->setText(S);
      }
      break;
    case C::Paste: {
      const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
      if (Data && Data->hasText()) insertChecked(Data->text(), false);
      break;
    }
    case C::ClearSelection: removeRange(Cur.selectionStart(), Cur.selectionEnd()); break;
    case C::SelectAll: SetSelection(0, TextLength()); break;
    // The marker is a document cursor, so later edits before it shift it along.
    case C::SetMarker: d->Marker.setPosition(Pos); break;
    case C::GotoMarker: moveCaret(d->Marker.position(), false); break;
    case C::SwapMarker: {
      // Swaps the marker and the caret: the marker takes the caret's offset and the caret moves to
      // the old marker.
      const int M = d->Marker.position();
      d->Marker.setPosition(Pos);
      moveCaret(M, false);
      break;
    }
    case C::GotoLine: break;  // asks for a line number: no dialog in this editor
  }
}

// --- keyboard and input methods

void TSyntaxMemo::keyPressEvent(QKeyEvent* Event) {
  bool Consumed = false;
  // OnKeyDown sees every key first; a consumed key is accepted and goes no further.
  if (OnKeyDown) OnKeyDown(Event, Consumed);
  if (Consumed) {
    Event->accept();
    return;
  }
  // Only Shift, Ctrl, Alt and Meta are compared. KeypadMods also allows a row that includes the
  // keypad flag, so keypad Enter matches the Key_Enter row while keypad arrows still match rows
  // without the flag.
  const Qt::KeyboardModifiers Mods =
      Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const Qt::KeyboardModifiers KeypadMods = Mods | (Event->modifiers() & Qt::KeypadModifier);
  for (const TBinding& B : Bindings) {
    if (B.Key != Event->key()) continue;
    if (B.Mods != Mods && B.Mods != KeypadMods) continue;
    // A bound key is accepted even when its command is disabled.
    ExecCommand(B.Command);
    Event->accept();
    return;
  }
  const bool Command = Mods & (Qt::ControlModifier | Qt::MetaModifier);
  // Ctrl and Meta chords, and Alt without the group-switch modifier, are not typed. Ignored keys
  // go on to the parent.
  const bool AltOnly = (Mods & Qt::AltModifier) && !(Event->modifiers() & Qt::GroupSwitchModifier);
  if (isReadOnly() || Command || AltOnly || !isPrintable(Event->text())) {
    Event->ignore();
    return;
  }
  QString Text;
  // Each character passes through OnKeyPress and is dropped if set to 0. What remains is inserted
  // as one typed insertion, which hides the pointer.
  for (const QChar C : Event->text()) {
    char16_t Key = C.unicode();
    if (OnKeyPress) OnKeyPress(Key);
    if (Key != 0) Text.append(QChar(Key));
  }
  if (!Text.isEmpty()) insertChecked(Text, true);
  Event->accept();
}

void TSyntaxMemo::inputMethodEvent(QInputMethodEvent* Event) {
  // Only committed text is inserted; preedit text is not shown. The event is accepted even when
  // the editor is read-only.
  if (!isReadOnly() && !Event->commitString().isEmpty()) insertChecked(Event->commitString(), true);
  Event->accept();
}

QVariant TSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery Query) const {
  switch (Query) {
    case Qt::ImEnabled: return !isReadOnly();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: return caretRect();
    case Qt::ImCursorPosition: return CaretCol();
    // The input method gets positions relative to the caret's line, matching ImSurroundingText,
    // which is that line's text.
    case Qt::ImAnchorPosition: return d->Cursor.anchor() - d->Cursor.block().position();
    case Qt::ImSurroundingText: return d->Cursor.block().text();
    case Qt::ImCurrentSelection: return SelText();
    case Qt::ImHints: return int(inputMethodHints());
    case Qt::ImFont: return font();
    default: return QWidget::inputMethodQuery(Query);
  }
}
