// TSyntaxMemo's geometry, painting, mouse and focus. Every line is LineHeight() tall, so a
// line's position is arithmetic and painting touches only the exposed lines.
#include "editor/SyntaxMemo.h"

#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemoPrivate.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int RightPadding = 4;
// A line this long is laid out once and kept: laying it out costs what a screenful of short
// lines costs many times over.
constexpr int LongLine = 4096;
// The tallest the editor makes itself; a Calc with more lines shows a window of them. Well
// under Qt's widget height limit, so that several such Calcs still stack in one area.
constexpr int MaxWindowHeight = 1 << 20;

}  // namespace

int TSyntaxMemo::LineHeight() const {
  if (m_analyzer) return std::max(1, m_analyzer->LineHeight());
  return std::max(1, fontMetrics().height());
}

int TSyntaxMemo::Baseline() const { return m_analyzer ? m_analyzer->Ascent() : fontMetrics().ascent(); }

void TSyntaxMemo::layoutLine(int Line, TSyntLine& Out) const {
  const QString T = d->Lines.Line(Line);
  if (m_analyzer) {
    m_analyzer->Layout(T, Out);
    return;
  }
  Out.Tokens = {{0, int(T.size()), -1}};
  Out.Xs.resize(T.size() + 1);
  Out.Xs[0] = 0;
  for (int I = 0; I < T.size(); ++I) Out.Xs[I + 1] = Out.Xs[I] + d->Metrics.horizontalAdvance(T.at(I));
}

const TSyntLine& TSyntaxMemo::lineLayout(int Line) const {
  // The least recently used layout gives way, but a long line's only to another long line's:
  // painting a screenful of short lines around a long one must not lay the long one out again.
  const auto isLong = [](const TPrivate::TCachedLayout& Cached) {
    return Cached.Line >= 0 && Cached.Layout.Xs.size() > LongLine;
  };
  const bool Long = d->Lines.LineLength(Line) >= LongLine;
  TPrivate::TCachedLayout* Oldest = nullptr;
  for (TPrivate::TCachedLayout& Cached : d->Layouts) {
    if (Cached.Line == Line) {
      Cached.Used = ++d->LayoutUses;
      return Cached.Layout;
    }
    if (!Long && isLong(Cached)) continue;
    if (!Oldest || Cached.Used < Oldest->Used) Oldest = &Cached;
  }
  if (!Oldest) {  // every layout kept is of a long line: the oldest of them gives way
    Oldest = &d->Layouts[0];
    for (TPrivate::TCachedLayout& Cached : d->Layouts)
      if (Cached.Used < Oldest->Used) Oldest = &Cached;
  }
  layoutLine(Line, Oldest->Layout);
  Oldest->Line = Line;
  Oldest->Used = ++d->LayoutUses;
  return Oldest->Layout;
}

qreal TSyntaxMemo::columnX(int Line, int Col) const {
  const QVector<qreal>& Xs = lineLayout(Line).Xs;
  return Xs[std::clamp(Col, 0, int(Xs.size()) - 1)];
}

int TSyntaxMemo::textLeft() const { return LeftMargin() - horizontalScrollBar()->value(); }

QPoint TSyntaxMemo::TextPosToPixels(int Col, int Line) const {
  Line = std::clamp(Line, 0, LineCount() - 1);
  return QPoint(int(std::lround(textLeft() + columnX(Line, Col))), lineTop(Line));
}

int TSyntaxMemo::hitTest(const QPoint& Point) const {
  const int Row = Point.y() >= 0 ? Point.y() / LineHeight() : -1;
  const int Line = std::clamp(d->FirstLine + Row, 0, LineCount() - 1);
  const int Start = d->Lines.LineStart(Line);
  const QVector<qreal>& Xs = lineLayout(Line).Xs;
  const qreal X = Point.x() - textLeft();
  // The first character whose middle lies right of X; the middles grow left to right.
  int Low = 0, High = int(Xs.size()) - 1;
  while (Low < High) {
    const int Mid = (Low + High) / 2;
    if (X < (Xs[Mid] + Xs[Mid + 1]) / 2)
      High = Mid;
    else
      Low = Mid + 1;
  }
  return wholeCharAt(Start + Low);
}

QPoint TSyntaxMemo::PixelsToTextPos(const QPoint& Point) const {
  const int Offset = hitTest(Point);
  const int Line = d->Lines.LineOf(Offset);
  return QPoint(Offset - d->Lines.LineStart(Line), Line);
}

QRect TSyntaxMemo::caretRect() const {
  const int Line = CaretLine();
  const int X = int(std::lround(textLeft() + columnX(Line, d->Caret - d->Lines.LineStart(Line))));
  return QRect(X - 1, lineTop(Line), 3, LineHeight());
}

// Keeps the caret inside the viewport horizontally; the Calc area handles the vertical.
void TSyntaxMemo::ensureCaretVisible() {
  QScrollBar* Bar = horizontalScrollBar();
  if (Bar->maximum() <= 0) return;
  const int Line = CaretLine();
  const int X = LeftMargin() + int(std::lround(columnX(Line, d->Caret - d->Lines.LineStart(Line))));
  const int Left = Bar->value();
  const int Right = Left + viewport()->width();
  int Wanted = X + RightPadding;
  // At a line's end, what the layout hook adds after the text (a Calc's result) comes into
  // view too: whole whenever it fits in the width, the caret then at the very left; else as
  // much of it as keeps the caret clear of the margin.
  if (d->Caret == d->Lines.LineStart(Line) + d->Lines.LineLength(Line)) {
    const int TailEnd = LeftMargin() + LineWidth(Line) + RightPadding;
    Wanted = std::max(Wanted,
                      TailEnd - X <= viewport()->width() ? TailEnd : X - LeftMargin() + viewport()->width());
  }
  if (X - LeftMargin() < Left)
    Bar->setValue(X - LeftMargin());
  else if (Wanted > Right)
    Bar->setValue(Wanted - viewport()->width());
}

// After End: what the hook adds after the line (a Calc's result) comes into view whole where
// it fits in the width, even if the caret then scrolls out at the left; a result cut short
// would be read as another amount.
void TSyntaxMemo::showLineTail() {
  QScrollBar* Bar = horizontalScrollBar();
  if (Bar->maximum() <= 0) return;
  const TLineInfo Info = lineInfo(CaretLine());
  if (Info.WholeWidth <= 0 || Info.WholeWidth + RightPadding > viewport()->width()) return;
  const int TailEnd = LeftMargin() + Info.Width() + RightPadding;
  if (TailEnd > Bar->value() + viewport()->width()) Bar->setValue(TailEnd - viewport()->width());
}

int TSyntaxMemo::WindowLines() const { return std::clamp(MaxWindowHeight / LineHeight(), 1, LineCount()); }

int TSyntaxMemo::FirstLine() const { return d->FirstLine; }

void TSyntaxMemo::ShowLines(qint64 Top, qint64 Bottom) {
  const int Window = WindowLines();
  const int Last = LineCount() - Window;
  const int Lh = LineHeight();
  Top = std::max<qint64>(Top, 0);
  Bottom = std::min(Bottom, qint64(LineCount()) * Lh);
  if (Last <= 0 || Bottom <= Top) return;
  const int From = int(Top / Lh);
  const int To = int((Bottom - 1) / Lh);
  if (From >= d->FirstLine && To < d->FirstLine + Window) return;
  d->FirstLine = std::clamp((From + To) / 2 - Window / 2, 0, Last);
  viewport()->update();
}

qint64 TSyntaxMemo::FullHeight() const {
  return qint64(LineCount()) * LineHeight() + (d->BarShown ? HorzScrollBarHeight() : 0);
}

// The rows under the window (the horizontal scroll bar) stand after all lines.
qint64 TSyntaxMemo::FullY(int Y) const {
  const int Lh = LineHeight();
  const qint64 Shift = qint64(Y < WindowLines() * Lh ? d->FirstLine : LineCount() - WindowLines()) * Lh;
  return Y + Shift;
}

int TSyntaxMemo::WidgetY(qint64 Y) const {
  const int Lh = LineHeight();
  const int Window = WindowLines() * Lh;
  const qint64 Above = qint64(d->FirstLine) * Lh;
  const qint64 Lines = qint64(LineCount()) * Lh;
  if (Y >= Lines) return int(Y - (Lines - Window));
  return int(std::clamp<qint64>(Y - Above, 0, Window - 1));
}

int TSyntaxMemo::lineTop(int Line) const { return (Line - d->FirstLine) * LineHeight(); }

void TSyntaxMemo::ReleaseCaches() {
  d->Lines.Squeeze();
  std::vector<int>(1, -1).swap(d->Widths);
  d->AllDirty = true;
  d->Scratch = TSyntLine();
  d->forgetLayouts();
}

// Moves the window of a huge Calc so that the caret's line lies in it, with room on both
// sides; a Calc that fits has its window at line 0 for good.
void TSyntaxMemo::keepCaretInWindow() {
  const int Window = WindowLines();
  const int Last = LineCount() - Window;
  int First = std::clamp(d->FirstLine, 0, Last);
  const int Line = CaretLine();
  if (Line < First || Line >= First + Window) First = std::clamp(Line - Window / 2, 0, Last);
  if (First == d->FirstLine) return;
  d->FirstLine = First;
  viewport()->update();
}

// --- widths

void TSyntaxMemo::scheduleWidths() {
  if (d->WidthsQueued) return;
  d->WidthsQueued = true;
  QTimer::singleShot(0, this, [this] {
    d->WidthsQueued = false;
    updateHorzRange();
    if (d->FollowCaret) {
      d->FollowCaret = false;
      ensureCaretVisible();
    }
  });
}

TLineInfo TSyntaxMemo::lineInfo(int Line) const {
  // A long line is measured through the cache, since it is drawn next; the many short lines
  // of a paste share one scratch layout.
  const TSyntLine* Layout = &d->Scratch;
  if (d->Lines.LineLength(Line) >= LongLine)
    Layout = &lineLayout(Line);
  else
    layoutLine(Line, d->Scratch);
  TLineInfo Info;
  Info.Line = Line;
  Info.TextWidth = int(std::ceil(Layout->Width()));
  if (OnAfterCalcLineInfo) OnAfterCalcLineInfo(Info);
  return Info;
}

int TSyntaxMemo::measureLine(int Line) const {
  const int W = std::max(0, lineInfo(Line).Width());
  d->setWidth(Line, W);
  return W;
}

// Measures only the lines edited since the last call, plus the last line, whose result mark
// changes with every evaluation. The widest is found again only when it may have shrunk.
void TSyntaxMemo::ensureWidths() const {
  const int Count = LineCount();
  if (d->AllDirty) {
    d->AllDirty = false;
    d->RescanMax = false;
    d->MaxWidth = 0;
    d->MaxCount = 0;
    std::vector<int>(size_t(Count), -1).swap(d->Widths);
    for (int Line = 0; Line < Count; ++Line) measureLine(Line);
    d->DirtyFrom = 0;
    d->DirtyTo = -1;
    d->StaleFrom = 0;
    return;
  }
  bool LastMeasured = false;
  if (d->DirtyTo >= d->DirtyFrom) {
    const int To = std::min(d->DirtyTo, Count - 1);
    for (int Line = d->DirtyFrom; Line <= To; ++Line)
      if (d->Widths[size_t(Line)] < 0) {
        measureLine(Line);
        LastMeasured = Line == Count - 1;
      }
    d->DirtyFrom = 0;
    d->DirtyTo = -1;
  }
  if (!LastMeasured) measureLine(Count - 1);
  if (d->RescanMax) {
    const size_t Blocks = size_t((Count + d->BlockLines - 1) / d->BlockLines);
    d->BlockMax.resize(Blocks);
    d->BlockCount.resize(Blocks);
    d->BlockStale.resize(Blocks, 1);
    for (size_t Block = 0; Block < Blocks; ++Block) {
      if (Block < d->StaleFrom && !d->BlockStale[Block]) continue;
      int Max = 0, Lines = 0;
      const int Last = std::min(Count, int(Block + 1) * d->BlockLines);
      for (int Line = int(Block) * d->BlockLines; Line < Last; ++Line) {
        int W = d->Widths[size_t(Line)];
        if (W < 0) W = measureLine(Line);
        if (W > Max) {
          Max = W;
          Lines = 1;
        } else if (W == Max) {
          ++Lines;
        }
      }
      d->BlockMax[Block] = Max;
      d->BlockCount[Block] = Lines;
      d->BlockStale[Block] = 0;
    }
    d->StaleFrom = Blocks;
    d->MaxWidth = 0;
    d->MaxCount = 0;
    for (size_t Block = 0; Block < Blocks; ++Block) {
      if (d->BlockMax[Block] > d->MaxWidth) {
        d->MaxWidth = d->BlockMax[Block];
        d->MaxCount = 0;
      }
      if (d->BlockMax[Block] == d->MaxWidth) d->MaxCount += d->BlockCount[Block];
    }
    d->RescanMax = false;
  }
}

std::shared_ptr<const TLineWidths> TSyntaxMemo::keepLineWidths(int First, int Count) const {
  // A few thousand lines are measured again faster than their widths are kept.
  if (Count < 4096 || d->AllDirty || First + Count > int(d->Widths.size())) return nullptr;
  auto Kept = std::make_shared<TLineWidths>();
  Kept->Analyzer = m_analyzer;
  Kept->Generation = m_analyzer ? m_analyzer->Generation() : 0;
  Kept->Font = font();
  Kept->Lines.resize(size_t(Count));
  std::vector<int>& Palette = Kept->Palette;
  uint8_t Last = TLineWidths::Unknown;
  for (int I = 0; I < Count; ++I) {
    const int W = d->Widths[size_t(First + I)];
    uint8_t Slot = TLineWidths::Unknown;
    if (W >= 0) {
      if (Last != TLineWidths::Unknown && Palette[Last] == W) {
        Slot = Last;
      } else {
        const size_t At = size_t(std::find(Palette.begin(), Palette.end(), W) - Palette.begin());
        if (At == Palette.size()) {
          if (At == TLineWidths::Unknown) return nullptr;  // too varied to be worth it
          Palette.push_back(W);
        }
        Slot = uint8_t(At);
      }
      Last = Slot;
    }
    Kept->Lines[size_t(I)] = Slot;
  }
  // The same lines taken out again (a paste cleared and pasted again) share what was kept.
  const size_t Steps = std::min<size_t>(d->UndoStack.size(), 4);
  for (size_t I = 0; I < Steps; ++I)
    for (const TMemoEdit& E : d->UndoStack[d->UndoStack.size() - 1 - I].Edits)
      for (const auto& Other : {E.RemovedWidths, E.InsertedWidths})
        if (Other && *Other == *Kept) return Other;
  return Kept;
}

void TSyntaxMemo::putLineWidths(int First, int Count, const TLineWidths& Widths) {
  // Measured with another font, or when everything is to be measured anyway: nothing to put.
  if (d->AllDirty || Count != int(Widths.Lines.size()) || First + Count > int(d->Widths.size()) ||
      Widths.Analyzer != m_analyzer || (m_analyzer && Widths.Generation != m_analyzer->Generation()) ||
      Widths.Font != font())
    return;
  for (int I = 0; I < Count; ++I) {
    const uint8_t Slot = Widths.Lines[size_t(I)];
    if (Slot != TLineWidths::Unknown) d->setWidth(First + I, Widths.Palette[Slot]);
  }
}

int TSyntaxMemo::LineWidth(int Line) const {
  if (Line < 0 || Line >= LineCount()) return 0;
  ensureWidths();
  return std::max(0, d->Widths[size_t(Line)]);
}

int TSyntaxMemo::MaxLineWidth() const {
  ensureWidths();
  return d->MaxWidth;
}

void TSyntaxMemo::updateHorzRange() {
  if (!d) return;
  const int Needed = LeftMargin() + MaxLineWidth() + RightPadding;
  const int Max = std::max(0, Needed - viewport()->width());
  QScrollBar* Bar = horizontalScrollBar();
  d->SettingRange = true;
  Bar->setRange(0, Max);
  Bar->setPageStep(std::max(1, viewport()->width()));
  Bar->setSingleStep(20);
  d->SettingRange = false;
  const bool Show = Max > 0;
  if (Show != d->BarShown) {
    d->BarShown = Show;
    // Switched synchronously so that the viewport and ContentHeight() agree at once.
    setHorizontalScrollBarPolicy(Show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    viewport()->update();
    if (OnResize) OnResize();
  }
}

bool TSyntaxMemo::HorzScrollBarVisible() const { return d->BarShown; }
int TSyntaxMemo::HorzScrollBarHeight() const { return 16; }

int TSyntaxMemo::ContentHeight() const {
  return WindowLines() * LineHeight() + (d->BarShown ? HorzScrollBarHeight() : 0);
}

QColor TSyntaxMemo::Color() const { return viewport()->palette().color(QPalette::Base); }

void TSyntaxMemo::SetColor(const QColor& C) {
  QPalette P = palette();
  P.setColor(QPalette::Base, C);
  setPalette(P);
  P = viewport()->palette();
  P.setColor(QPalette::Base, C);
  viewport()->setPalette(P);
  viewport()->update();
}

// --- overlay ranges

int TSyntaxMemo::UserRangeCount() const { return d->Ranges.size(); }

void TSyntaxMemo::ClearUserRanges() {
  if (d->Ranges.isEmpty()) return;
  d->Ranges.clear();
  viewport()->update();
}

void TSyntaxMemo::AddUserRange(int Start, int End, const QString& StyleName, bool Collapsible) {
  const int Style = m_styles ? m_styles->IndexOf(StyleName) : -1;
  if (Style < 0 && m_styles) throw EStyleNotFound();
  d->Ranges.append({Start, End, Style, Collapsible});
  viewport()->update();
}

// --- painting

void TSyntaxMemo::paintEvent(QPaintEvent* Event) {
  QPainter P(viewport());
  const QRect R = Event->rect();
  const int Lh = LineHeight();
  const int First = d->FirstLine + std::max(0, R.top() / Lh);
  const int Last = std::min(LineCount() - 1, d->FirstLine + R.bottom() / Lh);
  for (int Line = First; Line <= Last; ++Line)
    paintLine(P, Line, QRect(0, lineTop(Line), viewport()->width(), Lh));
}

void TSyntaxMemo::paintLine(QPainter& P, int Line, const QRect& LineRect) {
  const QString T = d->Lines.Line(Line);
  const int Start = d->Lines.LineStart(Line);
  const int Length = int(T.size());
  const int Top = LineRect.top();
  // Measured before the layout is taken from the cache, which measuring may refill.
  const int FullWidth = d->Ranges.isEmpty() ? 0 : LineWidth(Line);
  const TSyntLine& Layout = lineLayout(Line);
  const qreal Left = textLeft();
  const auto xAt = [&](int Col) { return Left + Layout.Xs[Col]; };
  const QVector<TSyntToken>& Tokens = Layout.Tokens;

  // The selection shows only while the editor has the focus.
  int SelFrom = 0, SelTo = 0;
  if (hasFocus() && HasSelection()) {
    SelFrom = std::clamp(SelStart() - Start, 0, Length + 1);
    SelTo = std::clamp(SelStart() + SelLength() - Start, 0, Length + 1);
  }
  QColor SelText = palette().color(QPalette::HighlightedText);
  QColor SelBack = palette().color(QPalette::Highlight);
  if (m_analyzer) {
    const TSyntFormat& M = m_analyzer->Format(m_analyzer->MarkedBlockFormatIndex());
    if (M.FontColor.isValid()) SelText = M.FontColor;
    if (M.BgColor.isValid()) SelBack = M.BgColor;
  }
  if (SelTo > SelFrom) {
    // A selected line break shows as a small block after the line's text.
    const qreal Right = SelTo > Length ? xAt(Length) + 6 : xAt(SelTo);
    P.fillRect(QRectF(xAt(SelFrom), Top, Right - xAt(SelFrom), LineRect.height()), SelBack);
  }

  const int Ascent = Baseline();
  const int Bottom = Top + LineRect.height();
  // Only the tokens in view are drawn: from the one at the left edge on.
  const QVector<qreal>& Xs = Layout.Xs;
  const int FirstCol =
      int(std::upper_bound(Xs.cbegin(), Xs.cend(), LineRect.left() - Left) - Xs.cbegin()) - 1;
  int I = std::max(0, Layout.TokenAt(std::max(0, FirstCol)));
  while (I < Tokens.size()) {
    // Neighbouring tokens of one format are drawn as one run.
    const int Format = Tokens.at(I).FormatIndex;
    const int RunStart = Tokens.at(I).Start;
    int RunEnd = RunStart + Tokens.at(I).Length;
    while (++I < Tokens.size() && Tokens.at(I).FormatIndex == Format) RunEnd += Tokens.at(I).Length;
    if (xAt(RunStart) > LineRect.right()) break;
    if (xAt(RunEnd) < LineRect.left()) continue;
    QColor Color = palette().color(QPalette::Text);
    int Y = Top + Ascent;
    if (m_analyzer && Format >= 0) {
      const TSyntFormat& F = m_analyzer->Format(Format);
      F.ApplyTo(P);
      if (F.FontColor.isValid()) Color = F.FontColor;
      if (F.VertAlignment == TVertAlignment::Bottom) Y = Bottom - m_analyzer->Descent(Format);
    } else {
      P.setFont(font());
    }
    // Split at the selection's ends so the selected part takes the selection's colour.
    const int Cuts[] = {RunStart, std::clamp(SelFrom, RunStart, RunEnd), std::clamp(SelTo, RunStart, RunEnd),
                        RunEnd};
    for (int K = 0; K < 3; ++K) {
      if (Cuts[K + 1] <= Cuts[K]) continue;
      P.setPen(K == 1 && SelTo > SelFrom ? SelText : Color);
      P.drawText(QPointF(xAt(Cuts[K]), Y), T.mid(Cuts[K], Cuts[K + 1] - Cuts[K]));
    }
  }

  if (m_styles) {
    for (const TMemoRange& Range : std::as_const(d->Ranges)) {
      // The line covers its characters and its break: [Start, Start + Length + 1).
      if (Range.Style < 0 || Range.End <= Start || Range.Start > Start + Length) continue;
      const int From = std::max(Range.Start - Start, 0);
      const int To = std::min(Range.End - Start, Length + 1);
      if (To <= From) continue;
      // A range over the line break has no glyph there: it takes what the layout hook drew
      // after the text, or a small block as a selected break does.
      qreal Right = xAt(std::min(To, Length));
      if (To > Length) Right += std::max<qreal>(6, FullWidth - Layout.Width());
      m_styles->Style(Range.Style).DrawRange(P, QRectF(xAt(From), Top, Right - xAt(From), LineRect.height()));
    }
  }

  if (hasFocus() && d->CaretOn && d->Caret >= Start && d->Caret <= Start + Length) {
    const qreal X = xAt(d->Caret - Start);
    const int W = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    P.fillRect(QRectF(X, Top, W, LineRect.height()), palette().color(QPalette::Text));
  }

  if (OnAfterLineDraw) {
    P.save();
    OnAfterLineDraw(P, LineRect, Line);
    P.restore();
  }
}

// --- mouse

void TSyntaxMemo::hidePointer() {
  if (d->PointerHidden) return;
  d->PointerHidden = true;
  viewport()->setCursor(Qt::BlankCursor);
}

void TSyntaxMemo::showPointer() {
  if (!d->PointerHidden) return;
  d->PointerHidden = false;
  viewport()->setCursor(Qt::IBeamCursor);
}

void TSyntaxMemo::mousePressEvent(QMouseEvent* Event) {
  showPointer();
  const QPoint Pos = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton) {
    moveCaret(hitTest(Pos), Event->modifiers() & Qt::ShiftModifier);
    d->Selecting = true;
  } else if (Event->button() == Qt::RightButton) {
    const int Offset = hitTest(Pos);
    if (!HasSelection() || Offset < SelStart() || Offset > SelStart() + SelLength()) moveCaret(Offset, false);
  }
  Event->accept();
}

void TSyntaxMemo::mouseMoveEvent(QMouseEvent* Event) {
  showPointer();
  if (d->Selecting && (Event->buttons() & Qt::LeftButton))
    moveCaret(hitTest(Event->position().toPoint()), true);
  Event->accept();
}

void TSyntaxMemo::mouseReleaseEvent(QMouseEvent* Event) {
  d->Selecting = false;
  Event->accept();
}

void TSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    Event->ignore();
    return;
  }
  const int Offset = hitTest(Event->position().toPoint());
  const int Line = d->Lines.LineOf(Offset);
  const int Start = d->Lines.LineStart(Line);
  const QString T = d->Lines.Line(Line);
  int From = Offset - Start;
  int To = From;
  if (To < T.size() && isWordChar(T.at(To).unicode())) {
    while (To < T.size() && isWordChar(T.at(To).unicode())) ++To;
    while (From > 0 && isWordChar(T.at(From - 1).unicode())) --From;
  } else if (From > 0 && isWordChar(T.at(From - 1).unicode())) {
    while (From > 0 && isWordChar(T.at(From - 1).unicode())) --From;
  } else if (To < T.size()) {
    ++To;  // a separator selects itself
  }
  SetSelection(Start + From, Start + To);
  d->Selecting = false;
  Event->accept();
}

void TSyntaxMemo::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu Menu(this);
  const auto add = [&](const QString& Text, TEditorCommand Command, QKeySequence::StandardKey Key) {
    QAction* A = Menu.addAction(Text, this, [this, Command] { ExecCommand(Command); });
    A->setShortcut(QKeySequence(Key));
    A->setEnabled(IsCommandEnabled(Command) &&
                  (!isReadOnly() || Command == TEditorCommand::Copy || Command == TEditorCommand::SelectAll));
  };
  add(tr("&Undo"), TEditorCommand::Undo, QKeySequence::Undo);
  add(tr("&Redo"), TEditorCommand::Redo, QKeySequence::Redo);
  Menu.addSeparator();
  add(tr("Cu&t"), TEditorCommand::Cut, QKeySequence::Cut);
  add(tr("&Copy"), TEditorCommand::Copy, QKeySequence::Copy);
  add(tr("&Paste"), TEditorCommand::Paste, QKeySequence::Paste);
  add(tr("Delete"), TEditorCommand::ClearSelection, QKeySequence::Delete);
  Menu.addSeparator();
  add(tr("Select All"), TEditorCommand::SelectAll, QKeySequence::SelectAll);
  Menu.exec(Event->globalPos());
}

// --- drag and drop: only text dropped from outside, through the before-insert hook

void TSyntaxMemo::dragEnterEvent(QDragEnterEvent* Event) {
  if (!isReadOnly() && Event->mimeData()->hasText())
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TSyntaxMemo::dragMoveEvent(QDragMoveEvent* Event) {
  if (isReadOnly() || !Event->mimeData()->hasText()) {
    Event->ignore();
    return;
  }
  moveCaret(hitTest(Event->position().toPoint()), false);
  Event->acceptProposedAction();
}

void TSyntaxMemo::dropEvent(QDropEvent* Event) {
  if (isReadOnly() || !Event->mimeData()->hasText()) {
    Event->ignore();
    return;
  }
  moveCaret(hitTest(Event->position().toPoint()), false);
  insertChecked(Event->mimeData()->text(), false);
  Event->acceptProposedAction();
  setFocus(Qt::MouseFocusReason);
}

// --- focus, size, scrolling, blinking

void TSyntaxMemo::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  caretMoved();
  viewport()->update();
  if (OnEnter) OnEnter();
}

void TSyntaxMemo::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  d->Blink.stop();
  d->Selecting = false;
  viewport()->update();
  if (OnExit) OnExit();
}

void TSyntaxMemo::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  const QSize Before = size();
  updateHorzRange();
  if (OnResize) OnResize();
  // This runs while the scroll area is still placing its viewport, and it ignores a resize
  // that arrives then: when the hook resized the editor (a Calc taking a new font size and a
  // new width at once), the viewport would keep its old height and cut the text off.
  if (size() != Before) setViewportMargins(viewportMargins());
}

void TSyntaxMemo::scrollContentsBy(int Dx, int) {
  // Only horizontal scrolling exists; the Calc area scrolls vertically.
  if (Dx != 0) viewport()->scroll(isRightToLeft() ? -Dx : Dx, 0);
}

void TSyntaxMemo::wheelEvent(QWheelEvent* Event) {
  if (Event->angleDelta().x() != 0 && d->BarShown) {
    QAbstractScrollArea::wheelEvent(Event);
    return;
  }
  Event->ignore();  // the Calc area scrolls
}

void TSyntaxMemo::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() == d->Blink.timerId()) {
    d->CaretOn = !d->CaretOn;
    viewport()->update(caretRect());
    return;
  }
  QAbstractScrollArea::timerEvent(Event);
}

void TSyntaxMemo::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  // Without a highlighter the editor's own font measures the lines.
  if (Event->type() == QEvent::FontChange) {
    d->Metrics = QFontMetricsF(font());
    if (!m_analyzer) onAnalyzerChanged();
  }
}
