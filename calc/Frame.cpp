// A Calc's place in the list, its colour, height, focus and the shortcuts around it.
#include "calc/Frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/PaletteColors.h"
#include "platform/ScrollBox.h"
#include "editor/SyntAnalyzer.h"

namespace {

constexpr int TopStrip = 4;        // the frame's own surface above the editor
constexpr int SeparatorHeight = 5;
constexpr int ActiveBarWidth = 3;  // inside the editor's 4-pixel text margin

QColor WindowColor() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

// The dotted separator under a Calc's editor.
class TSeparatorPanel : public QWidget {
 public:
  explicit TSeparatorPanel(TFrame1* Frame) : QWidget(Frame), m_frame(Frame) {
    setFixedHeight(SeparatorHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);  // the system window colour, also after a palette change
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter Canvas(this);
    m_frame->SpTBXPanel1DrawBackground(Canvas, rect());
  }
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    Event->accept();
    m_frame->SpTBXPanel1DblClick();
  }

 private:
  TFrame1* m_frame;
};

// Main-window shortcuts beat the editor's own keys, except keys with Delete.
class TShortcutFilter : public QObject {
 public:
  TShortcutFilter(QObject* Parent, const TCalcHost* Host) : QObject(Parent), m_host(Host) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->key() == Qt::Key_Delete) {
      Event->accept();
      return true;
    }
    if (m_host->IsWindowShortcut(Key)) {
      Event->ignore();
      return true;
    }
    return false;
  }

 private:
  const TCalcHost* m_host;
};

}  // namespace

TFrame1::TFrame1(TCalcHost* Host, const QString& AText, int AIndex) : QFrame(Host->CalcArea()), m_host(Host) {
  Build(AIndex);
  // The editor starts empty; an empty text is evaluated without touching it.
  if (AText.isEmpty())
    SyntaxMemo1Change();
  else
    SyntaxMemo1->SetText(AText);
}

TFrame1::TFrame1(TCalcHost* Host, TCalcState State, int AIndex) : QFrame(Host->CalcArea()), m_host(Host) {
  Build(AIndex);
  Value = State.Value;
  Output = std::move(State.Output);
  Formula = std::move(State.Formula);
  Message = std::move(State.Message);
  m_madeUnder = State.MadeUnder;
  LastIndex = State.LastIndex;
  SyntaxMemo1->RestoreState(std::move(State.Editor));
  // A result made under settings no longer in force would be plainly wrong (decimals set to 4
  // meanwhile, and the Calc still showing nine): evaluated again. Otherwise what the Calc showed
  // before it was taken still holds, and bringing a huge Calc back costs no evaluation.
  if (m_madeUnder != CurrentSettings()) {
    SyntaxMemo1Change();
    return;
  }
  DescribeResult();
  SyntaxMemo1Resize();
  m_host->ScheduleRefresh();
}

TCalcState TFrame1::TakeState() {
  TCalcState State;
  State.Editor = SyntaxMemo1->TakeState();
  State.Value = Value;
  State.Output = std::move(Output);
  State.Formula = std::move(Formula);
  State.Message = std::move(Message);
  State.MadeUnder = m_madeUnder;
  State.LastIndex = LastIndex;
  return State;
}

void TFrame1::Build(int AIndex) {
  setFrameShape(QFrame::NoFrame);
  // The strip above the editor shows CalcColor; without its own role the frame would take
  // the Calc area's.
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  SyntaxMemo1 = new TSyntaxMemo(this);
  SyntaxMemo1->SetSyntAnalyzer(m_host->SharedAnalyzer());
  SyntaxMemo1->SetSyntStyles(m_host->SharedStyles());
  SyntaxMemo1->installEventFilter(new TShortcutFilter(this, m_host));
  QFont EditorFont(QStringLiteral("Courier"));
  EditorFont.setStyleHint(QFont::TypeWriter);
  EditorFont.setPixelSize(24);
  SyntaxMemo1->setFont(EditorFont);

  SpTBXPanel1 = new TSeparatorPanel(this);
  m_activeBar = new QWidget(this);
  m_activeBar->setAutoFillBackground(true);
  m_activeBar->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_activeBar->hide();

  SetCalcColor(WindowColor());

  SyntaxMemo1->OnChange = [this] {
    m_inEditorChange = true;
    SyntaxMemo1Change();
    m_inEditorChange = false;
  };
  SyntaxMemo1->OnAfterCalcLineInfo = [this](TLineInfo& Info) { SyntaxMemo1AfterCalcLineInfo(Info); };
  SyntaxMemo1->OnAfterLineDraw = [this](QPainter& Canvas, const QRect& Rect, int Line) {
    SyntaxMemo1AfterLineDraw(Canvas, Rect, Line);
  };
  SyntaxMemo1->OnResize = [this] { SyntaxMemo1Resize(); };
  SyntaxMemo1->OnCaretPosChanged = [this] { SyntaxMemo1CaretPosChanged(); };
  SyntaxMemo1->OnEnsureVisible = [this](const QRect& Rect) {
    if (Index() >= 0) m_host->CalcArea()->EnsureVisible(SyntaxMemo1, Rect);
  };
  SyntaxMemo1->OnEnter = [this] { SyntaxMemo1Enter(); };
  SyntaxMemo1->OnExit = [this] { SyntaxMemo1Exit(); };
  SyntaxMemo1->OnKeyDown = [this](QKeyEvent* Key, bool& Consumed) { SyntaxMemo1KeyDown(Key, Consumed); };
  SyntaxMemo1->OnKeyPress = [this](char16_t& Key) { SyntaxMemo1KeyPress(Key); };
  SyntaxMemo1->OnCheckChar = [this](char16_t C, bool& IsWord) { SyntaxMemo1CheckChar(C, IsWord); };
  SyntaxMemo1->OnBeforeInsert = [this](int& Pos, QString& S, bool& Accept) {
    SyntaxMemo1BeforeInsert(Pos, S, Accept);
  };
  SyntaxMemo1->OnExecuteCommand = [this](TEditorCommand Command, bool& Handled) {
    SyntaxMemo1ExecuteCommand(Command, Handled);
  };
  SyntaxMemo1->OnDirectKey = [this](quint32 NativeScanCode) { return TakesDigitRowKey(NativeScanCode); };

  // One connection per area, not per Calc: with a slot each, every change would visit them all.
  TScrollBox* Box = m_host->CalcArea();
  if (!Box->property("namesCalcs").toBool()) {
    Box->setProperty("namesCalcs", true);
    connect(Box, &TScrollBox::ChildrenChanged, Box, [Box](int From) { NameCalcs(Box, From); });
  }

  // Out-of-range indexes append.
  const int Count = m_host->FrameCount();
  if (AIndex < 0 || AIndex > Count - 1) AIndex = Count;
  m_host->BeginUpdate();
  m_host->CalcArea()->InsertChild(this, AIndex);
  m_host->EndUpdate();
}

TFrame1::~TFrame1() {
  // The editor outlives this part of the object; its hooks must not call back into it.
  SyntaxMemo1->OnChange = nullptr;
  SyntaxMemo1->OnAfterCalcLineInfo = nullptr;
  SyntaxMemo1->OnAfterLineDraw = nullptr;
  SyntaxMemo1->OnResize = nullptr;
  SyntaxMemo1->OnCaretPosChanged = nullptr;
  SyntaxMemo1->OnEnsureVisible = nullptr;
  SyntaxMemo1->OnEnter = nullptr;
  SyntaxMemo1->OnExit = nullptr;
  SyntaxMemo1->OnKeyDown = nullptr;
  SyntaxMemo1->OnKeyPress = nullptr;
  SyntaxMemo1->OnCheckChar = nullptr;
  SyntaxMemo1->OnBeforeInsert = nullptr;
  SyntaxMemo1->OnExecuteCommand = nullptr;
  SyntaxMemo1->OnDirectKey = nullptr;
}

// The position in the list; the list's order is also the Tab order (focusNextPrevChild).
int TFrame1::Index() const { return m_host->CalcArea()->IndexOfChild(const_cast<TFrame1*>(this)); }

void TFrame1::SetIndex(int v) {
  // No lower clamp: the callers never pass a negative index.
  const int Last = m_host->FrameCount() - 1;
  if (v > Last) v = Last;
  if (v == Index()) return;
  m_host->CalcArea()->MoveChild(this, v);
}

bool TFrame1::focusNextPrevChild(bool Next) {
  // Tab and Shift+Tab walk the Calcs in display order, whatever order they were created in.
  const int Count = m_host->FrameCount();
  const int I = Index();
  if (I < 0) return QFrame::focusNextPrevChild(Next);
  TFrame1* Target = m_host->FrameByIndex((I + (Next ? 1 : Count - 1)) % Count);
  Target->SyntaxMemo1->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

qint64 TFrame1::FullHeight() const { return TopStrip + SyntaxMemo1->FullHeight() + SeparatorHeight; }

// The strip above the editor, the window of lines, then the separator under the last line.
qint64 TFrame1::FullY(int Y) const {
  if (Y < TopStrip) return Y;
  if (Y >= TopStrip + SyntaxMemo1->height()) return Y + FullHeight() - height();
  return TopStrip + SyntaxMemo1->FullY(Y - TopStrip);
}

int TFrame1::WidgetY(qint64 Y) const {
  if (Y < TopStrip) return int(std::max<qint64>(Y, 0));
  if (Y >= FullHeight() - SeparatorHeight) return int(Y - (FullHeight() - height()));
  return TopStrip + SyntaxMemo1->WidgetY(Y - TopStrip);
}

void TFrame1::ShowPart(qint64 Top, qint64 Bottom) {
  SyntaxMemo1->ShowLines(Top - TopStrip, Bottom - TopStrip);
}

void TFrame1::NameCalcs(TScrollBox* Box, int From) {
  // A Calc in the undo store is not in the list: it is named again when it comes back.
  for (int I = std::max(From, 0); I < Box->ChildCount(); ++I) {
    auto* Frame = qobject_cast<TFrame1*>(Box->ChildAt(I));
    if (!Frame) continue;
    const QString Name = QStringLiteral("Calc %1").arg(I + 1);
    if (Frame->SyntaxMemo1->accessibleName() != Name) Frame->SyntaxMemo1->setAccessibleName(Name);
  }
}

void TFrame1::SetCalcColor(const QColor& c) {
  if (SyntaxMemo1->Color() == c && palette().color(QPalette::Window) == c) return;
  QPalette P = palette();
  P.setColor(QPalette::Window, c);
  setPalette(P);
  SyntaxMemo1->SetColor(c);
}

void TFrame1::ShowActiveBar(bool On) {
  if (On) {
    const QColor C = ActiveBarColor();
    if (m_activeBar->palette().color(QPalette::Window) != C) {
      QPalette P = m_activeBar->palette();
      P.setColor(QPalette::Window, C);
      m_activeBar->setPalette(P);
    }
    m_activeBar->raise();
  }
  if (m_activeBar->isVisibleTo(this) != On) m_activeBar->setVisible(On);
}

bool TFrame1::IsEmpty() const {
  const std::u16string_view Text = SyntaxMemo1->TextView();
  return std::all_of(Text.cbegin(), Text.cend(), [](char16_t C) { return QChar(C).isSpace(); });
}

void TFrame1::Activate() { SyntaxMemo1->setFocus(Qt::OtherFocusReason); }

void TFrame1::SyntaxMemo1Resize() {
  // Lines × line height, plus the scroll bar when it shows; a Calc too tall for a widget
  // gets the height of the window of lines its editor shows, and the Calc area counts it
  // at its full height.
  const int H = SyntaxMemo1->ContentHeight();
  const qint64 Full = FullHeight();
  PlaceChildren();
  if (SyntaxMemo1->height() == H && height() == TopStrip + H + SeparatorHeight && Full == m_fullHeight)
    return;
  SyntaxMemo1->setFixedHeight(H);
  setFixedHeight(TopStrip + H + SeparatorHeight);
  PlaceChildren();
  m_fullHeight = Full;
  // The Calc area learns of the new height only at its next layout pass; the caret may have to
  // be scrolled into view before that.
  if (Index() >= 0) {
    m_host->CalcArea()->UpdateTall(this);
    m_host->CalcArea()->UpdateLayout();
  }
}

qint64 TFrame1::LineTop(int Line) const {
  return m_host->CalcArea()->ContentPos(this) + qint64(Line) * SyntaxMemo1->LineHeight();
}

void TFrame1::SyntaxMemo1CaretPosChanged() {
  if (Index() < 0) return;
  TScrollBox* Box = m_host->CalcArea();
  // The Calcs above and all of them, as stacked now at their full heights (the area lays
  // itself out first: heights may have changed in this very event).
  const qint64 Range = Box->ScrollRange();
  const qint64 Top = LineTop(SyntaxMemo1->CaretLine());
  const qint64 Bottom = Top + SyntaxMemo1->LineHeight();
  const qint64 Pos = Box->ScrollPos();
  const int Client = Box->ClientHeight();
  const qint64 VisibleBottom = Client < Range ? Client + Pos : Range;
  qint64 NewPos = Pos;
  if (Top < Pos) NewPos = Top;
  if (VisibleBottom < Bottom) NewPos = NewPos + Bottom - VisibleBottom + 9;
  // The caret may have taken the window of a tall Calc away from the part in view.
  if (NewPos == Pos && m_fullHeight == height()) return;
  Box->UpdateLayout();  // the scroll bar learns the new range
  Box->SetScrollPos(NewPos);
}

void TFrame1::SyntaxMemo1Enter() {
  SyntaxMemo1CaretPosChanged();
  m_host->ScheduleRefresh();
}

void TFrame1::SyntaxMemo1Exit() {
  // A menu, the menu bar or another window takes the focus only for a while; the Calc stays
  // the window's active control and keeps its highlight and selection, so that Edit > Cut
  // still has one.
  const QWidget* Now = SyntaxMemo1->window()->focusWidget();
  if (Now == SyntaxMemo1 || qobject_cast<const QMenuBar*>(Now)) return;
  SetCalcColor(WindowColor());
  ShowActiveBar(false);
  SyntaxMemo1->ResetSelection();
  m_host->ScheduleRefresh();
}

// The strip, the editor and the separator are placed here rather than by a layout: a layout
// that is itself being applied misses the editor's height changing under it (the area grew
// narrower and brought the horizontal scroll bar), and left the separator over the text.
void TFrame1::PlaceChildren() {
  SyntaxMemo1->setGeometry(0, TopStrip, width(), SyntaxMemo1->height());
  // The new width may have brought or taken the editor's scroll bar, and with it changed the
  // editor's height (and placed the separator) while it was being placed.
  const int H = SyntaxMemo1->height();
  SpTBXPanel1->setGeometry(0, TopStrip + H, width(), SeparatorHeight);
  m_activeBar->setGeometry(0, 0, ActiveBarWidth, TopStrip + H);
}

void TFrame1::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  PlaceChildren();
}

void TFrame1::PaletteChanged() {
  // The Calc holds its colour as its own: a new palette brings a new window colour. The
  // active Calc gets its highlight back at the next refresh.
  SetCalcColor(WindowColor());
  ShowActiveBar(false);
}

void TFrame1::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  FrameDblClick();
}

void TFrame1::FrameDblClick() {
  auto* Frame = new TFrame1(m_host, QString(), Index());
  Frame->Activate();
  m_host->ScheduleRefresh();
}

void TFrame1::SpTBXPanel1DblClick() {
  auto* Frame = new TFrame1(m_host, QString(), Index() + 1);
  Frame->Activate();
  m_host->ScheduleRefresh();
}

void TFrame1::SpTBXPanel1DrawBackground(QPainter& Canvas, const QRect& Rect) {
  // The panel's own background is already painted (autoFillBackground).
  Canvas.setPen(ButtonShadowColor());
  const int Margin = SyntaxMemo1->LeftMargin();
  const int Y = Rect.bottom();
  for (int X = Rect.left() + Margin; X < Rect.right() + 1 - Margin; X += 4)
    Canvas.drawLine(X, Y, X + 1, Y);  // two pixels: Qt includes the end point
}
