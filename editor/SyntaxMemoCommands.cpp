// TSyntaxMemo's commands: what each editor command does, and the word rule they share.
#include "editor/SyntaxMemo.h"

#include "editor/SyntaxMemoPrivate.h"
#include "platform/BusyCursor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// How far the search for a character's other end looks: a character (a grapheme cluster) is
// a few code units, and the search must not read a whole long line.
constexpr int ClusterReach = 64;

// True only when Offset lies between a high surrogate and the low surrogate after it, that is,
// inside one UTF-16 pair; offset 0 and offsets at or past the end never split.
bool splitsPair(std::u16string_view Text, int Offset) {
  return Offset > 0 && size_t(Offset) < Text.size() && QChar::isHighSurrogate(Text[size_t(Offset) - 1]) &&
         QChar::isLowSurrogate(Text[size_t(Offset)]);
}

}  // namespace

// Character moves and deletions take whole characters, as the text boundary finder knows them
// (a letter with its accents, an emoji with its modifiers); a line break is one character.
int TSyntaxMemo::charLeftOf(int Offset) const {
  // At or before the line's start the step is one code unit back over the line break, never below
  // 0. Otherwise the finder sees at most ClusterReach units before Offset, cut at the line start,
  // and the last boundary before the window's end is the character's start. If it finds none
  // inside the window (0 or -1), From is returned. Example: Offset 10 on a line starting at 0,
  // ending in an emoji pair: the window is 0..10, the boundary is 8, and 8 is returned.
  const int Start = d->Lines.LineStart(d->Lines.LineOf(Offset));
  if (Offset <= Start) return std::max(0, Offset - 1);
  const int From = std::max(Start, Offset - ClusterReach);
  const QChar* Text = reinterpret_cast<const QChar*>(d->Lines.Chars().data());
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Text + From, Offset - From);
  Finder.toEnd();
  const qsizetype Boundary = Finder.toPreviousBoundary();
  return Boundary > 0 ? From + int(Boundary) : From;
}

// This mirrors charLeftOf: at or past the line's end it steps one unit over the break, never past
// TextLength(). Otherwise it returns the first boundary after Offset within ClusterReach units, or
// To when the window holds none.
int TSyntaxMemo::charRightOf(int Offset) const {
  const int End = d->Lines.LineEnd(d->Lines.LineOf(Offset));
  if (Offset >= End) return std::min(TextLength(), Offset + 1);
  const int To = std::min(End, Offset + ClusterReach);
  const QChar* Text = reinterpret_cast<const QChar*>(d->Lines.Chars().data());
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Text + Offset, To - Offset);
  const qsizetype Boundary = Finder.toNextBoundary();
  return Boundary > 0 ? Offset + int(Boundary) : To;
}

// A place found by column or by pixel never falls between the two halves of a character.
int TSyntaxMemo::wholeCharAt(int Offset) const {
  // An offset inside a surrogate pair moves one unit right, onto the end of the pair.
  return splitsPair(d->Lines.Chars(), Offset) ? Offset + 1 : Offset;
}

// Undo, Redo, Cut and ClearSelection also need a writable editor, and Copy needs only a selection.
// Every command not listed counts as enabled, so the commands that edit check isReadOnly() again
// in runCommand.
bool TSyntaxMemo::IsCommandEnabled(TEditorCommand Command) const {
  switch (Command) {
    case TEditorCommand::CharLeft: return CaretStrPos() > 0;
    case TEditorCommand::Undo: return !d->UndoStack.empty() && !isReadOnly();
    case TEditorCommand::Redo: return !d->RedoStack.empty() && !isReadOnly();
    case TEditorCommand::Cut:
    case TEditorCommand::ClearSelection: return HasSelection() && !isReadOnly();
    case TEditorCommand::Copy: return HasSelection();
    default: return true;
  }
}

// The result is false when the command is disabled or the OnExecuteCommand hook sets Handled. It
// is true only after runCommand has run. The Qt slots below go through here, so the hook sees them
// too.
bool TSyntaxMemo::ExecCommand(TEditorCommand Command) {
  if (!IsCommandEnabled(Command)) return false;
  bool Handled = false;
  if (OnExecuteCommand) OnExecuteCommand(Command, Handled);
  if (Handled) return false;
  runCommand(Command);
  return true;
}

void TSyntaxMemo::undo() { ExecCommand(TEditorCommand::Undo); }
void TSyntaxMemo::redo() { ExecCommand(TEditorCommand::Redo); }
void TSyntaxMemo::cut() { ExecCommand(TEditorCommand::Cut); }
void TSyntaxMemo::copy() { ExecCommand(TEditorCommand::Copy); }
void TSyntaxMemo::paste() { ExecCommand(TEditorCommand::Paste); }
void TSyntaxMemo::selectAll() { ExecCommand(TEditorCommand::SelectAll); }
// This does not go through ExecCommand or its hook: setPlainText also empties both undo and redo
// stacks.
void TSyntaxMemo::clear() { setPlainText(QString()); }

// Letters, digits and '_' are word characters, and OnCheckChar may overrule the verdict for any
// single character.
bool TSyntaxMemo::isWordChar(char16_t C) const {
  bool IsWord = QChar(C).isLetterOrNumber() || C == u'_';
  if (OnCheckChar) OnCheckChar(C, IsWord);
  return IsWord;
}

// Word moves stop at both ends of every run of word characters and at line ends.
int TSyntaxMemo::wordLeftOf(int Offset) const {
  const int Line = d->Lines.LineOf(Offset);
  const int Start = d->Lines.LineStart(Line);
  // At the line start it steps one unit back over the break. Otherwise it scans back over the run,
  // word or non-word, of the character before the caret. Example: in "ab  cd" with the caret at 4,
  // the space before it is scanned back to 2.
  if (Offset <= Start) return std::max(0, Offset - 1);
  const QString T = d->Lines.Line(Line);
  int I = Offset - Start;
  if (isWordChar(T.at(I - 1).unicode())) {
    while (I > 0 && isWordChar(T.at(I - 1).unicode())) --I;
  } else {
    while (I > 0 && !isWordChar(T.at(I - 1).unicode())) --I;
  }
  return Start + I;
}

int TSyntaxMemo::wordRightOf(int Offset) const {
  const int Line = d->Lines.LineOf(Offset);
  const int Start = d->Lines.LineStart(Line);
  const QString T = d->Lines.Line(Line);
  int I = Offset - Start;
  // At or past the line's end it steps one unit over the break, never past TextLength().
  if (I >= T.size()) return std::min(TextLength(), Offset + 1);
  if (isWordChar(T.at(I).unicode())) {
    while (I < T.size() && isWordChar(T.at(I).unicode())) ++I;
  } else {
    while (I < T.size() && !isWordChar(T.at(I).unicode())) ++I;
  }
  return Start + I;
}

void TSyntaxMemo::runCommand(TEditorCommand Command) {
  using C = TEditorCommand;
  // These values are read once, before the command runs, and the lambdas below use them as they
  // stood then.
  const int Pos = d->Caret;
  const int SelFrom = SelStart();
  const int SelTo = SelFrom + SelLength();
  const bool Sel = HasSelection();
  const int Line = CaretLine();
  const int LineStart = d->Lines.LineStart(Line);
  const int LineEnd = LineStart + d->Lines.LineLength(Line);
  const auto lineMove = [&](int Lines, bool Select) {
    // DesiredCol keeps the column of the first move in a run of vertical moves; -1 means it is not
    // set, and edits reset it. So a caret at column 10 crossing a 3-character line comes back to
    // column 10 on a long one.
    if (d->DesiredCol < 0) d->DesiredCol = Pos - LineStart;
    const int Target = std::clamp(Line + Lines, 0, LineCount() - 1);
    moveCaret(wholeCharAt(OffsetOf(d->DesiredCol, Target)), Select, true);
  };
  // What the owner shows of the editor: the viewport's region, since the editor's own is
  // covered by its (opaque) viewport.
  const auto visiblePart = [&] {
    // The viewport's visible region is moved into the editor's coordinates. When it is empty, the
    // whole editor rectangle is used.
    const QRect Visible = viewport()->visibleRegion().boundingRect().translated(viewport()->pos());
    return Visible.isEmpty() ? rect() : Visible;
  };
  // Whole lines that fit in the visible part, at least 1: 205 px over 20 px lines gives 10.
  const auto pageLines = [&] { return std::max(1, visiblePart().height() / std::max(1, LineHeight())); };
  // One line beyond the visible part, asked of whatever scrolls the editor.
  const auto scrollLine = [&](bool Down) {
    if (!OnEnsureVisible) return;
    const QRect Visible = visiblePart();
    // The strip one line high sits either just below the visible bottom or one line above its top.
    const int Y = Down ? Visible.bottom() + 1 : Visible.top() - LineHeight();
    OnEnsureVisible(QRect(0, Y, width(), LineHeight()));
  };
  const auto removeRange = [&](int From, int To, TEditKind Kind = TEditKind::Other) {
    // An empty range or a read-only editor changes nothing. Kind lets endChange join runs of
    // Backspace or Delete into one undo step, and the caret ends collapsed at From.
    if (From == To || isReadOnly()) return;
    beginChange();
    d->EditKind = Kind;
    replaceText(From, To - From, QString());
    setCaretAndAnchor(From, From);
    d->DesiredCol = -1;
    endChange();
  };
  switch (Command) {
    // With a selection, CharLeft and CharRight collapse it to its near edge instead of moving.
    case C::CharLeft: moveCaret(Sel ? SelFrom : charLeftOf(Pos), false); break;
    case C::CharRight: moveCaret(Sel ? SelTo : charRightOf(Pos), false); break;
    case C::SelCharLeft: moveCaret(charLeftOf(Pos), true); break;
    case C::SelCharRight: moveCaret(charRightOf(Pos), true); break;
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
    case C::LineStart: moveCaret(LineStart, false); break;
    case C::LineEnd:
      moveCaret(LineEnd, false);
      showLineTail();
      break;
    case C::SelLineStart: moveCaret(LineStart, true); break;
    case C::SelLineEnd: moveCaret(LineEnd, true); break;
    case C::DocStart: moveCaret(0, false); break;
    case C::DocEnd:
      moveCaret(TextLength(), false);
      showLineTail();
      break;
    case C::SelDocStart: moveCaret(0, true); break;
    case C::SelDocEnd: moveCaret(TextLength(), true); break;
    case C::ScrollUp: scrollLine(false); break;
    case C::ScrollDown: scrollLine(true); break;
    // A selection is removed as an Other edit. Without one, the whole character before the caret
    // goes as DeleteBack, so Backspaces in a row join.
    case C::DeleteLastChar:
      if (Sel)
        removeRange(SelFrom, SelTo);
      else if (Pos > 0)
        removeRange(charLeftOf(Pos), Pos, TEditKind::DeleteBack);
      break;
    case C::DeleteChar:
      if (Sel)
        removeRange(SelFrom, SelTo);
      else if (Pos < TextLength())
        removeRange(Pos, charRightOf(Pos), TEditKind::DeleteForward);
      break;
    // Word deletions use the Other kind, so each one is its own undo step.
    case C::DeleteWordLeft: Sel ? removeRange(SelFrom, SelTo) : removeRange(wordLeftOf(Pos), Pos); break;
    case C::DeleteWordRight: Sel ? removeRange(SelFrom, SelTo) : removeRange(Pos, wordRightOf(Pos)); break;
    case C::NewLine: {
      if (isReadOnly()) break;
      const QString Text = d->Lines.LineCopy(Line);
      // The new line copies the leading spaces and tabs of the line, but no further than the
      // column where the break goes. For "    x" it copies 2 at column 2 and 4 at column 9.
      // insertChecked replaces any selection.
      const int Col = (Sel ? SelFrom : Pos) - LineStart;
      int Indent = 0;
      while (Indent < Col && Indent < Text.size() && (Text.at(Indent) == u' ' || Text.at(Indent) == u'\t'))
        ++Indent;
      insertChecked(QLatin1Char('\n') + Text.left(Indent), false);
      break;
    }
    case C::ClearAll:
      if (isReadOnly()) break;
      // Text is replaced only when there is any, so an empty editor records no undo step; the
      // caret still goes to 0.
      if (TextLength() > 0) {
        beginChange();
        replaceText(0, TextLength(), QString());
        setCaretAndAnchor(0, 0);
        endChange();
      }
      moveCaret(0, false);
      break;
    case C::Undo: applyUndo(false); break;
    case C::Redo: applyUndo(true); break;
    case C::Cut:
      // Copy here is run directly, not through ExecCommand, so the hook sees only Cut.
      runCommand(C::Copy);
      removeRange(SelFrom, SelTo);
      break;
    case C::Copy:
      if (Sel)
        QGuiApplication::clipboard()->setText(d->Lines.Mid(SelFrom, SelTo - SelFrom, QLatin1Char('\n')));
      break;
    case C::Paste: {
      if (isReadOnly()) break;
      // Read once: on X11 every reading of a big clipboard is a whole transfer from its owner.
      const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
      if (!Data || !Data->hasText()) break;
      const QString Text = Data->text();
      // The busy cursor appears only when the pasted text has more than LongWorkLines line breaks.
      const TBusyCursor Busy(Text.count(QLatin1Char('\n')) > TBusyCursor::LongWorkLines);
      insertChecked(Text, false);
      break;
    }
    case C::ClearSelection: removeRange(SelFrom, SelTo); break;
    case C::SelectAll: SetSelection(0, TextLength()); break;
    // The marker is an offset, and replaceText moves it along with later edits.
    case C::SetMarker: d->Marker = Pos; break;
    case C::GotoMarker: moveCaret(d->Marker, false); break;
    case C::SwapMarker: {
      // Swapping sends the caret to the marker and leaves the marker where the caret was.
      const int M = d->Marker;
      d->Marker = Pos;
      moveCaret(M, false);
      break;
    }
    case C::GotoLine: break;  // asks for a line number: no dialog in this editor
  }
}
