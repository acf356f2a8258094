#include "editor/SyntaxMemo.h"

#include "engine/Parser.h"

#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemoPrivate.h"
#include "platform/BusyCursor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace {

// Every kind of line break in inserted text becomes the storage's '\n', by the engine's rule.
// A text that has no other kind (most pastes) is not copied: a million-line paste would copy
// it three times.
QString normalizeBreaks(const QString& Text) {
  const char16_t* S = reinterpret_cast<const char16_t*>(Text.utf16());
  if (std::none_of(S, S + Text.size(), [](char16_t C) { return C != u'\n' && Parser::IsLineBreak(C); }))
    return Text;
  return QString::fromStdU16String(Parser::NormalizeLineBreaks(Text.toStdU16String()));
}

struct TBinding {
  int Key;
  Qt::KeyboardModifiers Mods;
  TEditorCommand Command;
};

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

bool isPrintable(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text)
    if (C.category() == QChar::Other_Control) return false;
  return true;
}

// Keys an editor keeps from the window's shortcuts: plain and shifted typing and movement,
// and the standard editing sequences.
bool isEditorShortcut(const QKeyEvent* E) {
  const Qt::KeyboardModifiers Mods = E->modifiers();
  if (Mods == Qt::NoModifier || Mods == Qt::ShiftModifier || Mods == Qt::KeypadModifier) {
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
      case Qt::Key_Tab:
        return true;
      default:
        return false;
    }
  }
  static const QKeySequence::StandardKey Keys[] = {
      QKeySequence::Copy,          QKeySequence::Paste,          QKeySequence::Cut,
      QKeySequence::Redo,          QKeySequence::Undo,           QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
      QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
      QKeySequence::SelectAll};
  for (const QKeySequence::StandardKey K : Keys)
    if (E->matches(K)) return true;
  return false;
}

}  // namespace

// --- the document stand-in

bool TSyntaxMemoDocument::isUndoAvailable() const { return !m_memo->d->UndoStack.empty(); }
bool TSyntaxMemoDocument::isRedoAvailable() const { return !m_memo->d->RedoStack.empty(); }
bool TSyntaxMemoDocument::isEmpty() const { return m_memo->TextLength() == 0; }
int TSyntaxMemoDocument::blockCount() const { return m_memo->LineCount(); }
int TSyntaxMemoDocument::characterCount() const { return m_memo->TextLength() + 1; }
QString TSyntaxMemoDocument::toPlainText() const { return m_memo->toPlainText(); }

TSyntaxMemo::TSyntaxMemo(QWidget* Parent)
    : QAbstractScrollArea(Parent), d(new TPrivate), m_document(new TSyntaxMemoDocument(this)) {
  installAccessibleFactory();
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  horizontalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:horizontal { height: 16px; border: none; background: palette(window); }"
      "QScrollBar::handle:horizontal { background: palette(mid); min-width: 24px; margin: 4px 0; }"
      "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"));
  QFont F(QStringLiteral("Courier"));
  F.setPixelSize(24);
  F.setStyleHint(QFont::Monospace);
  setFont(F);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    if (!d->SettingRange) updateHorzRange();
  });
}

TSyntaxMemo::~TSyntaxMemo() {
  delete m_document;
  m_document = nullptr;
  delete d;
  d = nullptr;
}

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

void TSyntaxMemo::SetSyntStyles(TSyntStyles* Styles) {
  if (m_styles) disconnect(m_styles, nullptr, this, nullptr);
  m_styles = Styles;
  if (m_styles) {
    connect(m_styles, &TSyntStyles::Changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_styles, &QObject::destroyed, this, [this] { m_styles = nullptr; });
  }
  viewport()->update();
}

void TSyntaxMemo::onAnalyzerChanged() {
  d->AllDirty = true;
  scheduleWidths();
  viewport()->update();
}

void TSyntaxMemo::setReadOnly(bool ReadOnly) {
  if (m_readOnly == ReadOnly) return;
  m_readOnly = ReadOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !ReadOnly);
  emitUndoState();
}

// --- text

QString TSyntaxMemo::Text() const { return d->Lines.Mid(0, TextLength(), QLatin1Char('\r')); }
std::u16string_view TSyntaxMemo::TextView() const { return d->Lines.Chars(); }
QString TSyntaxMemo::toPlainText() const { return d->Lines.Mid(0, TextLength(), QLatin1Char('\n')); }

void TSyntaxMemo::SetText(const QString& Text) { setPlainText(Text); }

void TSyntaxMemo::setPlainText(const QString& Text) {
  beginChange();
  d->Recording = false;
  replaceText(0, TextLength(), normalizeBreaks(Text));
  d->Recording = true;
  d->Open = TMemoStep();
  d->UndoStack.clear();
  d->RedoStack.clear();
  // Setting the whole text starts the caret, the selection and the marker at the top.
  setCaretAndAnchor(0, 0);
  d->Marker = 0;
  d->DesiredCol = -1;
  d->Changed = true;  // even an unchanged text counts as set
  endChange();
}

QString TSyntaxMemo::PlainText(int Start, int Length) const {
  Start = std::clamp(Start, 0, TextLength());
  return d->Lines.Mid(Start, std::clamp(Length, 0, TextLength() - Start), QLatin1Char('\n'));
}

int TSyntaxMemo::LineOf(int Offset) const { return d->Lines.LineOf(Offset); }

QString TSyntaxMemo::LineText(int Line) const {
  return Line >= 0 && Line < LineCount() ? d->Lines.LineCopy(Line) : QString();
}

int TSyntaxMemo::LineCount() const { return d->Lines.Count(); }
int TSyntaxMemo::TextLength() const { return d->Lines.Length(); }

// --- caret and selection

int TSyntaxMemo::CaretStrPos() const { return d->Caret; }

void TSyntaxMemo::SetCaretStrPos(int Offset) { moveCaret(Offset, false); }

int TSyntaxMemo::CaretLine() const { return d->Lines.LineOf(d->Caret); }
int TSyntaxMemo::CaretCol() const { return d->Caret - d->Lines.LineStart(CaretLine()); }

int TSyntaxMemo::OffsetOf(int Col, int Line) const {
  Line = std::clamp(Line, 0, LineCount() - 1);
  return d->Lines.LineStart(Line) + std::clamp(Col, 0, d->Lines.LineLength(Line));
}

void TSyntaxMemo::SetCaretPos(int Col, int Line) { moveCaret(OffsetOf(Col, Line), false); }

bool TSyntaxMemo::HasSelection() const { return d->Caret != d->Anchor; }
int TSyntaxMemo::SelStart() const { return std::min(d->Caret, d->Anchor); }
int TSyntaxMemo::SelLength() const { return std::abs(d->Caret - d->Anchor); }
QString TSyntaxMemo::SelText() const { return d->Lines.Mid(SelStart(), SelLength(), QLatin1Char('\r')); }

void TSyntaxMemo::SetSelection(int Start, int End) {
  const int N = TextLength();
  setCaretAndAnchor(std::clamp(End, 0, N), std::clamp(Start, 0, N));
  d->DesiredCol = -1;
  caretMoved();
}

void TSyntaxMemo::ResetSelection() {
  if (!HasSelection()) return;
  setCaretAndAnchor(d->Caret, d->Caret);
}

void TSyntaxMemo::setCaretAndAnchor(int Caret, int Anchor) {
  const bool HadSelection = HasSelection();
  d->Caret = Caret;
  d->Anchor = Anchor;
  if (HadSelection || HasSelection()) viewport()->update();
  const int From = SelStart(), To = From + SelLength();
  if (From != d->LastSelFrom || To != d->LastSelTo) {
    const bool WasEmpty = d->LastSelFrom == d->LastSelTo;
    d->LastSelFrom = From;
    d->LastSelTo = To;
    if (WasEmpty != (From == To)) emit copyAvailable(From != To);
    if (!(WasEmpty && From == To)) {
      emit selectionChanged();
      notifyAccessibleSelection(From, To);
    }
  }
}

void TSyntaxMemo::moveCaret(int Offset, bool Select, bool KeepColumn) {
  Offset = std::clamp(Offset, 0, TextLength());
  setCaretAndAnchor(Offset, Select ? d->Anchor : Offset);
  if (!KeepColumn) d->DesiredCol = -1;
  d->MergeLike = false;
  d->FollowCaret = true;
  caretMoved();
}

void TSyntaxMemo::caretMoved() {
  const int Pos = d->Caret;
  keepCaretInWindow();
  d->CaretOn = true;
  if (hasFocus()) {
    const int Flash = QApplication::cursorFlashTime();
    if (Flash > 0) d->Blink.start(Flash / 2, this);
  }
  viewport()->update(caretRect());
  if (d->FollowCaret) {
    ensureCaretVisible();
    // After an edit the scroll range is stale until the widths are measured: try again then.
    if (!d->WidthsQueued) d->FollowCaret = false;
  }
  if (Pos == d->LastCaret) return;
  if (d->LastCaret >= 0) {
    const int Old = d->Lines.LineOf(std::min(d->LastCaret, TextLength()));
    viewport()->update(QRect(0, lineTop(Old), viewport()->width(), LineHeight()));
  }
  d->LastCaret = Pos;
  notifyAccessibleCaret();
  emit cursorPositionChanged();
  if (OnCaretPosChanged) OnCaretPosChanged();
}

// --- edits and undo

void TSyntaxMemo::beginChange() {
  if (d->ChangeDepth++ == 0) {
    d->Changed = false;
    d->Open = TMemoStep();
    d->Open.CaretBefore = d->Caret;
    d->Open.AnchorBefore = d->Anchor;
  }
}

void TSyntaxMemo::endChange() {
  if (--d->ChangeDepth > 0) return;
  if (!d->Open.Edits.empty()) {
    d->Open.CaretAfter = d->Caret;
    d->Open.Kind = d->EditKind;
    TMemoStep* Last = d->UndoStack.empty() ? nullptr : &d->UndoStack.back();
    const TMemoEdit& E = d->Open.Edits.front();
    // Runs of typed characters, of Backspaces and of Deletes each make one undo step, as
    // long as each edit adjoins the one before.
    bool Join = false;
    if (d->EditKind != TEditKind::Other && d->MergeLike && Last && Last->Kind == d->EditKind &&
        d->Open.Edits.size() == 1) {
      TMemoEdit& L = Last->Edits.back();
      switch (d->EditKind) {
        case TEditKind::Typing:
          Join = E.Removed.isEmpty() && L.Removed.isEmpty() && L.Pos + L.Inserted.size() == E.Pos;
          if (Join) L.Inserted += E.Inserted;
          break;
        case TEditKind::DeleteBack:
          Join = E.Inserted.isEmpty() && L.Inserted.isEmpty() && E.Pos + E.Removed.size() == L.Pos;
          if (Join) {
            L.Removed.prepend(E.Removed);
            L.Pos = E.Pos;
          }
          break;
        case TEditKind::DeleteForward:
          Join = E.Inserted.isEmpty() && L.Inserted.isEmpty() && E.Pos == L.Pos;
          if (Join) L.Removed += E.Removed;
          break;
        case TEditKind::Other: break;
      }
    }
    if (Join) {
      Last->CaretAfter = d->Open.CaretAfter;
    } else {
      leaveInsertedInText(d->Open);
      d->UndoStack.push_back(std::move(d->Open));
    }
    d->RedoStack.clear();
    d->Open = TMemoStep();
  }
  d->MergeLike = d->EditKind != TEditKind::Other;
  d->EditKind = TEditKind::Other;
  if (!d->Changed) return;
  d->Changed = false;
  d->FollowCaret = true;
  keepCaretInWindow();  // fewer lines may have left the window past the end
  scheduleWidths();
  viewport()->update();
  emitUndoState();
  emit Changed();
  emit textChanged();
  if (OnChange) OnChange();
  if (d) caretMoved();
}

// The one place that changes the text: the storage, the width cache, the caret, anchor and
// marker (which move with the text around them) and the open undo step.
std::shared_ptr<const TLineWidths> TSyntaxMemo::replaceText(int Pos, int Length, const QString& Text,
                                                            const TLineWidths* TextWidths) {
  Pos = std::clamp(Pos, 0, TextLength());
  Length = std::clamp(Length, 0, TextLength() - Pos);
  if (Length == 0 && Text.isEmpty()) return nullptr;
  const bool Accessible = d->Accessible;
  std::shared_ptr<const TLineWidths> RemovedWidths;
  if (Length > 0) {
    const int First = d->Lines.LineOf(Pos) + 1;
    RemovedWidths = keepLineWidths(First, d->Lines.LineOf(Pos + Length) - First);
  }
  QString Removed;
  if (d->Recording || Accessible) {
    const QString* Same = d->Recording ? textInHistory(d->Lines.Chars().substr(size_t(Pos), size_t(Length))) : nullptr;
    Removed = Same ? *Same : d->Lines.Mid(Pos, Length, QLatin1Char('\n'));
  }
  if (d->Recording) {
    const QString* Same = textInHistory(std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size())));
    d->Open.Edits.push_back({Pos, Removed, Same ? *Same : Text, RemovedWidths, nullptr});
  }
  d->ChangeFrom = std::min(d->ChangeFrom, Pos);
  d->ChangeTail = std::min(d->ChangeTail, TextLength() - Pos - Length);
  const TMemoLines::TChange Change = d->Lines.Replace(Pos, Length, Text);
  d->linesChanged(Change);
  if (TextWidths && Change.Added > 2) putLineWidths(Change.First + 1, Change.Added - 2, *TextWidths);
  if (Accessible) notifyAccessibleEdit(Pos, Removed, Text);
  const int Delta = int(Text.size()) - Length;
  const auto shift = [&](int& Offset) {
    if (Offset >= Pos + Length)
      Offset += Delta;
    else if (Offset > Pos)
      Offset = Pos;
  };
  shift(d->Anchor);
  shift(d->Marker);
  // The caret at the edit's place moves to the end of what was inserted.
  if (d->Caret >= Pos + Length || (d->Caret == Pos && Length == 0))
    d->Caret += Delta;
  else if (d->Caret > Pos)
    d->Caret = Pos + int(Text.size());
  d->Changed = true;
  return RemovedWidths;
}

void TSyntaxMemo::leaveInsertedInText(TMemoStep& Step) {
  // Steps of typing join the next one and keep what they put in.
  if (Step.Kind != TEditKind::Other) return;
  for (TMemoEdit& E : Step.Edits)
    if (E.Inserted.size() >= 4096) {
      E.InsertedInText = int(E.Inserted.size());
      E.Inserted = QString();
    }
}

// A text pasted and cleared again and again is held once: the history's recent steps are
// looked through for it. Short texts cost less than the looking.
const QString* TSyntaxMemo::textInHistory(std::u16string_view Text) const {
  if (Text.size() < 4096) return nullptr;
  const auto Same = [&](const QString& S) {
    return size_t(S.size()) == Text.size() &&
           std::equal(Text.begin(), Text.end(), reinterpret_cast<const char16_t*>(S.utf16()));
  };
  const size_t Steps = std::min<size_t>(d->UndoStack.size(), 4);
  for (size_t I = 0; I < Steps; ++I)
    for (const TMemoEdit& E : d->UndoStack[d->UndoStack.size() - 1 - I].Edits) {
      if (Same(E.Removed)) return &E.Removed;
      if (Same(E.Inserted)) return &E.Inserted;
    }
  return nullptr;
}

TSyntaxMemo::TTextChange TSyntaxMemo::TakeChange() {
  const int Length = TextLength();
  TTextChange C;
  C.Pos = std::min(d->ChangeFrom, Length);
  const int Tail = std::min(d->ChangeTail, std::min(Length, d->TakenLength) - C.Pos);
  C.Removed = d->TakenLength - C.Pos - Tail;
  C.Inserted = Length - C.Pos - Tail;
  d->ChangeFrom = d->ChangeTail = d->TakenLength = Length;
  return C;
}

void TSyntaxMemo::applyUndo(bool Redo) {
  std::vector<TMemoStep>& From = Redo ? d->RedoStack : d->UndoStack;
  std::vector<TMemoStep>& To = Redo ? d->UndoStack : d->RedoStack;
  if (From.empty()) return;
  TMemoStep Step = std::move(From.back());
  From.pop_back();
  beginChange();
  d->Recording = false;
  // The lines an edit takes out keep their widths, as measured now, for doing it the other
  // way again.
  if (Redo) {
    for (TMemoEdit& E : Step.Edits) {
      auto Widths = replaceText(E.Pos, int(E.Removed.size()), E.Inserted, E.InsertedWidths.get());
      if (Widths) E.RemovedWidths = std::move(Widths);
    }
    leaveInsertedInText(Step);
    setCaretAndAnchor(std::clamp(Step.CaretAfter, 0, TextLength()), std::clamp(Step.CaretAfter, 0, TextLength()));
  } else {
    for (auto E = Step.Edits.rbegin(); E != Step.Edits.rend(); ++E) {
      if (E->InsertedInText >= 0) {
        // Taken out of the text again, it is kept for Redo.
        const QString* Same = textInHistory(d->Lines.Chars().substr(size_t(E->Pos), size_t(E->InsertedInText)));
        E->Inserted = Same ? *Same : d->Lines.Mid(E->Pos, E->InsertedInText, QLatin1Char('\n'));
        E->InsertedInText = -1;
      }
      auto Widths = replaceText(E->Pos, int(E->Inserted.size()), E->Removed, E->RemovedWidths.get());
      if (Widths) E->InsertedWidths = std::move(Widths);
    }
    setCaretAndAnchor(std::clamp(Step.CaretBefore, 0, TextLength()), std::clamp(Step.AnchorBefore, 0, TextLength()));
  }
  d->Recording = true;
  To.push_back(std::move(Step));
  d->DesiredCol = -1;
  endChange();
}

void TSyntaxMemo::emitUndoState() {
  const bool Undo = !d->UndoStack.empty();
  const bool Redo = !d->RedoStack.empty();
  if (Undo != d->UndoShown) emit undoAvailable(d->UndoShown = Undo);
  if (Redo != d->RedoShown) emit redoAvailable(d->RedoShown = Redo);
}

// --- insertion

// The digit-row layout and the on-screen keypad insert what the user types through here.
void TSyntaxMemo::InsertText(const QString& Text) { insertChecked(Text, false, true); }

bool TSyntaxMemo::insertChecked(QString Text, bool Typed, bool Joinable) {
  Text = normalizeBreaks(Text);
  const int SelFrom = SelStart();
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
  beginChange();
  const bool LikeTyping = Typed || (Joinable && !Text.contains(QLatin1Char('\n')));
  d->EditKind = LikeTyping ? TEditKind::Typing : TEditKind::Other;
  if (SelLen > 0) replaceText(SelFrom, SelLen, QString());
  Pos = std::clamp(Pos, 0, TextLength());
  d->Caret = d->Anchor = Pos;
  replaceText(Pos, 0, Text);
  d->Caret = d->Anchor = Pos + int(Text.size());
  d->DesiredCol = -1;
  setCaretAndAnchor(d->Caret, d->Anchor);
  endChange();
  if (Typed) hidePointer();
  caretMoved();
  return true;
}

// --- commands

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
void TSyntaxMemo::clear() { setPlainText(QString()); }

bool TSyntaxMemo::isWordChar(char16_t C) const {
  bool IsWord = QChar(C).isLetterOrNumber() || C == u'_';
  if (OnCheckChar) OnCheckChar(C, IsWord);
  return IsWord;
}

// Word moves stop at both ends of every run of word characters and at line ends.
int TSyntaxMemo::wordLeftOf(int Offset) const {
  const int Line = d->Lines.LineOf(Offset);
  const int Start = d->Lines.LineStart(Line);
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
  const int Pos = d->Caret;
  const int SelFrom = SelStart();
  const int SelTo = SelFrom + SelLength();
  const bool Sel = HasSelection();
  const int Line = CaretLine();
  const int LineStart = d->Lines.LineStart(Line);
  const int LineEnd = LineStart + d->Lines.LineLength(Line);
  const auto lineMove = [&](int Lines, bool Select) {
    if (d->DesiredCol < 0) d->DesiredCol = Pos - LineStart;
    const int Target = std::clamp(Line + Lines, 0, LineCount() - 1);
    moveCaret(OffsetOf(d->DesiredCol, Target), Select, true);
  };
  // What the owner shows of the editor: the viewport's region, since the editor's own is
  // covered by its (opaque) viewport.
  const auto visiblePart = [&] {
    const QRect Visible = viewport()->visibleRegion().boundingRect().translated(viewport()->pos());
    return Visible.isEmpty() ? rect() : Visible;
  };
  const auto pageLines = [&] { return std::max(1, visiblePart().height() / std::max(1, LineHeight())); };
  // One line beyond the visible part, asked of whatever scrolls the editor.
  const auto scrollLine = [&](bool Down) {
    if (!OnEnsureVisible) return;
    const QRect Visible = visiblePart();
    const int Y = Down ? Visible.bottom() + 1 : Visible.top() - LineHeight();
    OnEnsureVisible(QRect(0, Y, width(), LineHeight()));
  };
  const auto removeRange = [&](int From, int To, TEditKind Kind = TEditKind::Other) {
    if (From == To || isReadOnly()) return;
    beginChange();
    d->EditKind = Kind;
    replaceText(From, To - From, QString());
    setCaretAndAnchor(From, From);
    d->DesiredCol = -1;
    endChange();
  };
  switch (Command) {
    case C::CharLeft: moveCaret(Sel ? SelFrom : Pos - 1, false); break;
    case C::CharRight: moveCaret(Sel ? SelTo : Pos + 1, false); break;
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
    case C::LineStart: moveCaret(LineStart, false); break;
    case C::LineEnd: moveCaret(LineEnd, false); break;
    case C::SelLineStart: moveCaret(LineStart, true); break;
    case C::SelLineEnd: moveCaret(LineEnd, true); break;
    case C::DocStart: moveCaret(0, false); break;
    case C::DocEnd: moveCaret(TextLength(), false); break;
    case C::SelDocStart: moveCaret(0, true); break;
    case C::SelDocEnd: moveCaret(TextLength(), true); break;
    case C::ScrollUp: scrollLine(false); break;
    case C::ScrollDown: scrollLine(true); break;
    case C::DeleteLastChar:
      if (Sel)
        removeRange(SelFrom, SelTo);
      else if (Pos > 0)
        removeRange(Pos - 1, Pos, TEditKind::DeleteBack);
      break;
    case C::DeleteChar:
      if (Sel)
        removeRange(SelFrom, SelTo);
      else if (Pos < TextLength())
        removeRange(Pos, Pos + 1, TEditKind::DeleteForward);
      break;
    case C::DeleteWordLeft: Sel ? removeRange(SelFrom, SelTo) : removeRange(wordLeftOf(Pos), Pos); break;
    case C::DeleteWordRight: Sel ? removeRange(SelFrom, SelTo) : removeRange(Pos, wordRightOf(Pos)); break;
    case C::NewLine: {
      if (isReadOnly()) break;
      const QString Text = d->Lines.LineCopy(Line);
      const int Col = (Sel ? SelFrom : Pos) - LineStart;
      int Indent = 0;
      while (Indent < Col && Indent < Text.size() && (Text.at(Indent) == u' ' || Text.at(Indent) == u'\t'))
        ++Indent;
      insertChecked(QLatin1Char('\n') + Text.left(Indent), false);
      break;
    }
    case C::ClearAll:
      if (isReadOnly()) break;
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
      runCommand(C::Copy);
      removeRange(SelFrom, SelTo);
      break;
    case C::Copy:
      if (Sel) QGuiApplication::clipboard()->setText(d->Lines.Mid(SelFrom, SelTo - SelFrom, QLatin1Char('\n')));
      break;
    case C::Paste: {
      if (isReadOnly()) break;
      // Read once: on X11 every reading of a big clipboard is a whole transfer from its owner.
      const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
      if (!Data || !Data->hasText()) break;
      const QString Text = Data->text();
      const TBusyCursor Busy(Text.count(QLatin1Char('\n')) > TBusyCursor::LongWorkLines);
      insertChecked(Text, false);
      break;
    }
    case C::ClearSelection: removeRange(SelFrom, SelTo); break;
    case C::SelectAll: SetSelection(0, TextLength()); break;
    case C::SetMarker: d->Marker = Pos; break;
    case C::GotoMarker: moveCaret(d->Marker, false); break;
    case C::SwapMarker: {
      const int M = d->Marker;
      d->Marker = Pos;
      moveCaret(M, false);
      break;
    }
    case C::GotoLine: break;  // asks for a line number: no dialog in this editor
  }
}

// --- keyboard and input methods

bool TSyntaxMemo::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride && !isReadOnly() &&
      isEditorShortcut(static_cast<QKeyEvent*>(Event))) {
    Event->accept();
    return true;
  }
  return QAbstractScrollArea::event(Event);
}

void TSyntaxMemo::keyPressEvent(QKeyEvent* Event) {
  bool Consumed = false;
  if (OnKeyDown) OnKeyDown(Event, Consumed);
  if (Consumed) {
    Event->accept();
    return;
  }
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
  const bool Command = Mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool AltOnly = (Mods & Qt::AltModifier) && !(Event->modifiers() & Qt::GroupSwitchModifier);
  if (isReadOnly() || Command || AltOnly || !isPrintable(Event->text())) {
    Event->ignore();
    return;
  }
  QString Text;
  for (const QChar C : Event->text()) {
    char16_t Key = C.unicode();
    if (OnKeyPress) OnKeyPress(Key);
    if (Key != 0) Text.append(QChar(Key));
  }
  if (!Text.isEmpty()) insertChecked(Text, true);
  Event->accept();
}

bool TSyntaxMemo::acceptsInputMethod() const { return !isReadOnly() && !(OnDirectKeys && OnDirectKeys()); }

void TSyntaxMemo::UpdateInputMethod() {
  // Input methods cache the focus object's answer; a composing one would swallow the key.
  if (!hasFocus() || acceptsInputMethod() == m_imAccepted) return;
  if (m_imAccepted) QGuiApplication::inputMethod()->commit();
  m_imAccepted = !m_imAccepted;
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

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
  Event->accept();
}

QVariant TSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery Query) const {
  const int Line = CaretLine();
  const int Start = d->Lines.LineStart(Line);
  switch (Query) {
    case Qt::ImEnabled: return m_imAccepted = acceptsInputMethod();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: return caretRect();
    case Qt::ImCursorPosition: return d->Caret - Start;
    case Qt::ImAnchorPosition: return std::clamp(d->Anchor - Start, 0, d->Lines.LineLength(Line));
    case Qt::ImSurroundingText: return d->Lines.LineCopy(Line);
    case Qt::ImCurrentSelection: return SelText();
    case Qt::ImHints: return int(inputMethodHints());
    case Qt::ImFont: return font();
    case Qt::ImAbsolutePosition: return d->Caret;
    default: return QAbstractScrollArea::inputMethodQuery(Query);
  }
}
