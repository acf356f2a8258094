// TSyntaxMemo: construction, the shared highlighter and styles, reading the text, the caret
// and the selection. Edits and undo are in SyntaxMemoEdit.cpp, the commands in
// SyntaxMemoCommands.cpp, keys and input methods in SyntaxMemoKeys.cpp.
#include "editor/SyntaxMemo.h"

#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemoPrivate.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

// --- the document stand-in

bool TSyntaxMemoDocument::isUndoAvailable() const { return !m_memo->d->UndoStack.empty(); }
bool TSyntaxMemoDocument::isRedoAvailable() const { return !m_memo->d->RedoStack.empty(); }
bool TSyntaxMemoDocument::isEmpty() const { return m_memo->TextLength() == 0; }
int TSyntaxMemoDocument::blockCount() const { return m_memo->LineCount(); }
// The count is one more than TextLength(), for the final paragraph separator that QTextDocument
// counts, so an empty text gives 1.
int TSyntaxMemoDocument::characterCount() const { return m_memo->TextLength() + 1; }
QString TSyntaxMemoDocument::toPlainText() const { return m_memo->toPlainText(); }

TSyntaxMemo::TSyntaxMemo(QWidget* Parent)
    : QAbstractScrollArea(Parent), d(new TPrivate), m_document(new TSyntaxMemoDocument(this)) {
  installAccessibleFactory();
  installDirectKeyFilter();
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
  // The monospace style hint lets Qt pick another fixed-pitch font where Courier is missing; the
  // 24 px size is the widget font.
  QFont F(QStringLiteral("Courier"));
  F.setPixelSize(24);
  F.setStyleHint(QFont::Monospace);
  setFont(F);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // Range changes re-run updateHorzRange, except while d->SettingRange is set, so a range change
  // made under that flag does not re-enter it.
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

// Disconnecting with nullptr drops every connection from the old analyzer to this editor,
// including its destroyed lambda. onAnalyzerChanged then runs on every real change, so layouts and
// widths are rebuilt with the new formats, or cleared when the analyzer is null or has been
// destroyed.
void TSyntaxMemo::SetSyntAnalyzer(TSyntAnalyzer* Analyzer) {
  if (m_analyzer == Analyzer) return;
  if (m_analyzer) disconnect(m_analyzer, nullptr, this, nullptr);
  m_analyzer = Analyzer;
  if (m_analyzer) {
    connect(m_analyzer, &TSyntAnalyzer::Changed, this, &TSyntaxMemo::onAnalyzerChanged);
    connect(m_analyzer, &QObject::destroyed, this, [this] {
      m_analyzer = nullptr;
      onAnalyzerChanged();
    });
  }
  onAnalyzerChanged();
}

// There is no early return for the same styles: it disconnects and reconnects. A change of the
// styles only repaints; it does not drop layouts or widths.
void TSyntaxMemo::SetSyntStyles(TSyntStyles* Styles) {
  if (m_styles) disconnect(m_styles, nullptr, this, nullptr);
  m_styles = Styles;
  if (m_styles) {
    connect(m_styles, &TSyntStyles::Changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_styles, &QObject::destroyed, this, [this] { m_styles = nullptr; });
  }
  viewport()->update();
}

// Formats set fonts and so character widths: cached layouts are dropped, every line's width is
// marked stale and measured again later, and the view is repainted.
void TSyntaxMemo::onAnalyzerChanged() {
  d->forgetLayouts();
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
// Differs from Text() only in the break character; both use one code unit per break, so their
// offsets agree.
QString TSyntaxMemo::toPlainText() const { return d->Lines.Mid(0, TextLength(), QLatin1Char('\n')); }

void TSyntaxMemo::SetText(const QString& Text) { setPlainText(Text); }

// Start is clamped first, then Length to what remains: with TextLength() 10, Start 8 and Length 5
// give Mid(8, 2).
QString TSyntaxMemo::PlainText(int Start, int Length) const {
  Start = std::clamp(Start, 0, TextLength());
  return d->Lines.Mid(Start, std::clamp(Length, 0, TextLength() - Start), QLatin1Char('\n'));
}

int TSyntaxMemo::LineOf(int Offset) const { return d->Lines.LineOf(Offset); }

QString TSyntaxMemo::LineText(int Line) const {
  return Line >= 0 && Line < LineCount() ? d->Lines.LineCopy(Line) : QString();
}

int TSyntaxMemo::LineLength(int Line) const {
  return Line >= 0 && Line < LineCount() ? d->Lines.LineLength(Line) : 0;
}

int TSyntaxMemo::LineCount() const { return d->Lines.Count(); }
int TSyntaxMemo::TextLength() const { return d->Lines.Length(); }

// --- caret and selection

int TSyntaxMemo::CaretStrPos() const { return d->Caret; }

void TSyntaxMemo::SetCaretStrPos(int Offset) { moveCaret(Offset, false); }

int TSyntaxMemo::CaretLine() const { return d->Lines.LineOf(d->Caret); }
int TSyntaxMemo::CaretCol() const { return d->Caret - d->Lines.LineStart(CaretLine()); }

// Line is clamped to 0..LineCount()-1, then Col to that line's length. A line of 5 characters
// starting at offset 12 with Col 99 gives 17.
int TSyntaxMemo::OffsetOf(int Col, int Line) const {
  Line = std::clamp(Line, 0, LineCount() - 1);
  return d->Lines.LineStart(Line) + std::clamp(Col, 0, d->Lines.LineLength(Line));
}

void TSyntaxMemo::SetCaretPos(int Col, int Line) { moveCaret(OffsetOf(Col, Line), false); }

bool TSyntaxMemo::HasSelection() const { return d->Caret != d->Anchor; }
int TSyntaxMemo::SelStart() const { return std::min(d->Caret, d->Anchor); }
int TSyntaxMemo::SelLength() const { return std::abs(d->Caret - d->Anchor); }
QString TSyntaxMemo::SelText() const { return d->Lines.Mid(SelStart(), SelLength(), QLatin1Char('\r')); }

// Start becomes the anchor and End the caret. DesiredCol is reset, but FollowCaret is not set
// here, unlike in moveCaret.
void TSyntaxMemo::SetSelection(int Start, int End) {
  const int N = TextLength();
  setCaretAndAnchor(std::clamp(End, 0, N), std::clamp(Start, 0, N));
  d->DesiredCol = -1;
  caretMoved();
}

// The caret stays put, so caretMoved is not needed.
void TSyntaxMemo::ResetSelection() {
  if (!HasSelection()) return;
  setCaretAndAnchor(d->Caret, d->Caret);
}

// Repaints only when a selection existed before or after. LastSelFrom/LastSelTo hold the last
// reported range. copyAvailable fires only when emptiness flips, and accessibility hears of every
// range change except empty to empty. For example, 3..7 becoming 3..9 notifies accessibility but
// emits nothing.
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
    if (!(WasEmpty && From == To)) notifyAccessibleSelection(From, To);
  }
}

// With Select the anchor stays, extending the selection. KeepColumn keeps DesiredCol for vertical
// moves. FollowCaret makes caretMoved scroll the caret into view.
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
    // Restarting the timer at half the flash time keeps the caret visible right after a move; a
    // flash time of zero or less starts no blinking.
    if (Flash > 0) d->Blink.start(Flash / 2, this);
  }
  viewport()->update(caretRect());
  if (d->FollowCaret) {
    ensureCaretVisible();
    // After an edit the scroll range is stale until the widths are measured: try again then.
    if (!d->WidthsQueued) d->FollowCaret = false;
  }
  // Everything after this runs only when the offset differs from the last one reported.
  if (Pos == d->LastCaret) return;
  if (d->LastCaret >= 0) {
    // The old offset is clamped because the text may have shrunk since it was recorded; that
    // line's whole row is repainted.
    const int Old = d->Lines.LineOf(std::min(d->LastCaret, TextLength()));
    viewport()->update(QRect(0, lineTop(Old), viewport()->width(), LineHeight()));
  }
  d->LastCaret = Pos;
  notifyAccessibleCaret();
  if (OnCaretPosChanged) OnCaretPosChanged();
}
