#include "platform/ScrollBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QLayout>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_map>
#include <vector>

// The children stacked from the top, each as tall as its size hint (the Calcs have fixed
// heights) and as wide as the area. Unlike a box layout it moves only the children whose place
// changed and shares out no space, so a pass over a thousand Calcs stays cheap.
class TStackLayout : public QLayout {
 public:
  explicit TStackLayout(QWidget* Parent) : QLayout(Parent) {}
  ~TStackLayout() override {
    for (QLayoutItem* Item : m_items) delete Item;
  }
  std::function<void()> OnCountChanged;
  void insertWidget(int Index, QWidget* Widget) {
    addChildWidget(Widget);
    m_items.insert(m_items.begin() + Index, new QWidgetItemV2(Widget));
    renumberFrom(Index);
    invalidate();
  }
  void addItem(QLayoutItem* Item) override {
    m_items.push_back(Item);
    renumberFrom(count() - 1);
    invalidate();
  }
  // A Calc asks for its place on every caret move: answered from a table, not by a search.
  int indexOf(const QWidget* Widget) const override {
    if (m_numberedUpTo < count()) {
      for (int I = m_numberedUpTo; I < count(); ++I)
        if (QWidget* W = m_items[size_t(I)]->widget()) m_index[W] = I;
      m_numberedUpTo = count();
    }
    const auto It = m_index.find(Widget);
    return It == m_index.end() ? -1 : It->second;
  }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int Index) const override {
    return Index >= 0 && Index < count() ? m_items[size_t(Index)] : nullptr;
  }
  QLayoutItem* takeAt(int Index) override {
    if (Index < 0 || Index >= count()) return nullptr;
    QLayoutItem* Item = m_items[size_t(Index)];
    m_items.erase(m_items.begin() + Index);
    if (Item->widget()) m_index.erase(Item->widget());
    renumberFrom(Index);
    invalidate();
    return Item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  QSize sizeHint() const override { return Measure().first; }
  QSize minimumSize() const override { return Measure().second; }
  void invalidate() override {
    m_measured = false;
    QLayout::invalidate();
  }
  void setGeometry(const QRect& Rect) override {
    QLayout::setGeometry(Rect);
    int Y = Rect.top();
    for (QLayoutItem* Item : m_items) {
      if (Item->isEmpty()) continue;
      const QRect Place(Rect.left(), Y, Rect.width(), Item->sizeHint().height());
      if (Item->geometry() != Place) Item->setGeometry(Place);
      Y += Place.height();
    }
  }

 private:
  // Hint and minimum: the heights summed, the widest child.
  std::pair<QSize, QSize> Measure() const {
    if (!m_measured) {
      int Height = 0, HintWidth = 0, MinWidth = 0;
      for (QLayoutItem* Item : m_items) {
        if (Item->isEmpty()) continue;
        const QSize Hint = Item->sizeHint();
        Height += Hint.height();
        HintWidth = std::max(HintWidth, Hint.width());
        MinWidth = std::max(MinWidth, Item->minimumSize().width());
      }
      m_hint = QSize(HintWidth, Height);
      m_minimum = QSize(MinWidth, Height);
      m_measured = true;
    }
    return {m_hint, m_minimum};
  }
  void renumberFrom(int Index) {
    m_numberedUpTo = std::min(m_numberedUpTo, Index);
    if (OnCountChanged) OnCountChanged();
  }
  std::vector<QLayoutItem*> m_items;
  // Index of each widget item; the entries from m_numberedUpTo on are stale.
  mutable std::unordered_map<const QWidget*, int> m_index;
  mutable int m_numberedUpTo = 0;
  mutable bool m_measured = false;
  mutable QSize m_hint, m_minimum;
};

namespace {
// Children per block. A block grows past it only by insertions in the middle, up to twice
// as many, and is then split.
constexpr int BlockSize = 64;

// Whether Widget holds the keyboard focus, or the focus its window gives back when active.
// Such a widget is never moved to another block: reparenting hides it, and hiding the focus
// moves it to the next widget.
bool HoldsFocus(const QWidget* Widget) {
  for (const QWidget* F : {QApplication::focusWidget(), Widget->window()->focusWidget()})
    if (F && (F == Widget || Widget->isAncestorOf(F))) return true;
  return false;
}
}  // namespace

class TScrollBox::TBlock : public QWidget {
 public:
  explicit TBlock(QWidget* Parent) : QWidget(Parent), Layout(new TStackLayout(this)) {
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
  }
  int Count() const { return Layout->count(); }
  QWidget* At(int Local) const { return Layout->itemAt(Local)->widget(); }
  TStackLayout* Layout;
  size_t Number = 0;  // in the box's list of blocks
};

TScrollBox::TScrollBox(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  m_content = new QWidget(viewport());
  m_content->setBackgroundRole(QPalette::Base);
  m_content->setAutoFillBackground(true);
  m_layout = new TStackLayout(m_content);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_content->installEventFilter(this);
  verticalScrollBar()->setSingleStep(WheelStep());
}

TScrollBox::~TScrollBox() {
  // The children go while the box is whole: a Calc being destroyed may still ask for its index.
  m_blocks.clear();
  m_startsStale = true;
  delete m_content;
  m_content = nullptr;
}

TScrollBox::TBlock* TScrollBox::addBlock(int At) {
  auto* Block = new TBlock(m_content);
  Block->Layout->OnCountChanged = [this] { m_startsStale = true; };
  Block->installEventFilter(this);
  m_blocks.insert(m_blocks.begin() + At, Block);
  renumberBlocks(size_t(At));
  m_layout->insertWidget(At, Block);
  Block->show();
  return Block;
}

void TScrollBox::renumberBlocks(size_t From) {
  for (size_t I = From; I < m_blocks.size(); ++I) m_blocks[I]->Number = I;
  m_startsStale = true;
}

TScrollBox::TBlock* TScrollBox::blockOf(const QWidget* Child) const {
  auto* Block = Child ? dynamic_cast<TBlock*>(Child->parentWidget()) : nullptr;
  return Block && Block->Number < m_blocks.size() && m_blocks[Block->Number] == Block ? Block : nullptr;
}

const std::vector<int>& TScrollBox::starts() const {
  if (m_startsStale) {
    m_starts.resize(m_blocks.size() + 1);
    int Sum = 0;
    for (size_t I = 0; I < m_blocks.size(); ++I) {
      m_starts[I] = Sum;
      Sum += m_blocks[I]->Count();
    }
    m_starts.back() = Sum;
    m_startsStale = false;
  }
  return m_starts;
}

size_t TScrollBox::blockAt(int Index) const {
  // The last of the blocks that start at or before Index: empty ones share a start.
  const std::vector<int>& Starts = starts();
  return size_t(std::upper_bound(Starts.begin(), Starts.end() - 1, Index) - Starts.begin()) - 1;
}

void TScrollBox::putAt(QWidget* Child, int Index) {
  TBlock* Block = nullptr;
  if (Index < ChildCount()) {
    Block = m_blocks[blockAt(Index)];  // the block of the child now at Index
    Index -= starts()[Block->Number];
  } else {
    if (m_blocks.empty() || m_blocks.back()->Count() >= BlockSize) addBlock(int(m_blocks.size()));
    Block = m_blocks.back();
    Index = Block->Count();
  }
  Block->Layout->insertWidget(Index, Child);
  Child->show();
  splitBlock(Block);
}

void TScrollBox::splitBlock(TBlock* Block) {
  const int Count = Block->Count();
  if (Count < 2 * BlockSize) return;
  const int Half = Count / 2;
  bool FocusInBack = false;
  for (int I = Half; I < Count && !FocusInBack; ++I) FocusInBack = HoldsFocus(Block->At(I));
  // The half without the focus moves to a new block beside it.
  TBlock* New = addBlock(int(Block->Number + (FocusInBack ? 0 : 1)));
  std::vector<QWidget*> Moving;
  for (int I = FocusInBack ? 0 : Half; I < (FocusInBack ? Half : Count); ++I) Moving.push_back(Block->At(I));
  for (QWidget* Child : Moving) moveTo(New, Child, New->Count());
}

void TScrollBox::moveWithin(TBlock* Block, QWidget* Child, int Local) {
  if (Block->Layout->indexOf(Child) == Local) return;
  Block->Layout->removeWidget(Child);
  Block->Layout->insertWidget(Local, Child);
}

void TScrollBox::moveTo(TBlock* Block, QWidget* Child, int Local) {
  QScopedValueRollback Guard(m_moving, true);
  const bool Shown = !Child->isHidden();
  blockOf(Child)->Layout->removeWidget(Child);
  Block->Layout->insertWidget(Local, Child);
  if (Shown) Child->show();
}

void TScrollBox::dropEmptyBlocks() {
  bool Dropped = false;
  for (size_t I = m_blocks.size(); I-- > 0;) {
    TBlock* Block = m_blocks[I];
    // A child taken out of the stack may still be on it until its caller moves it on.
    if (Block->Count() > 0 || !Block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
      continue;
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(I));
    m_layout->removeWidget(Block);
    delete Block;
    Dropped = true;
  }
  if (Dropped) renumberBlocks(0);
}

void TScrollBox::InsertChild(QWidget* Child, int Index) {
  const int Count = ChildCount();
  if (Index < 0 || Index > Count) Index = Count;
  putAt(Child, Index);
  if (dynamic_cast<TTallChild*>(Child)) UpdateTall(Child);
  emit ChildrenChanged(Index);
}

void TScrollBox::RemoveChild(QWidget* Child) {
  const int Index = IndexOfChild(Child);
  if (Index < 0) return;
  blockOf(Child)->Layout->removeWidget(Child);
  QMetaObject::invokeMethod(this, [this] { dropEmptyBlocks(); }, Qt::QueuedConnection);
  const auto Tall =
      std::remove_if(m_tall.begin(), m_tall.end(), [Child](const TTall& T) { return T.Widget == Child; });
  if (Tall != m_tall.end()) {
    m_tall.erase(Tall, m_tall.end());
    place();  // the range shrinks by far more than the widget's height
  }
  emit ChildrenChanged(Index);
}

int TScrollBox::ChildCount() const { return starts().back(); }

QWidget* TScrollBox::ChildAt(int Index) const {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  const size_t B = blockAt(Index);
  return m_blocks[B]->At(Index - starts()[B]);
}

int TScrollBox::IndexOfChild(QWidget* Child) const {
  const TBlock* Block = blockOf(Child);
  const int Local = Block ? Block->Layout->indexOf(Child) : -1;
  return Local < 0 ? -1 : starts()[Block->Number] + Local;
}

void TScrollBox::MoveChild(QWidget* Child, int Index) {
  const int Old = IndexOfChild(Child);
  if (Old < 0) return;
  const int Count = ChildCount();
  if (Index < 0 || Index >= Count) Index = Count - 1;
  if (Index == Old) return;
  TBlock* Block = blockOf(Child);
  const int Start = starts()[Block->Number];
  if (Index >= Start && Index < Start + Block->Count()) {
    moveWithin(Block, Child, Index - Start);
  } else if (!HoldsFocus(Child)) {
    {
      QScopedValueRollback Guard(m_moving, true);
      Block->Layout->removeWidget(Child);
      putAt(Child, Index);
    }
    dropEmptyBlocks();
  } else {
    // The children it passes come to its block instead (one, for a move by one place).
    std::vector<QWidget*> Passed;
    if (Index < Old) {
      for (int I = Start - 1; I >= Index; --I) Passed.push_back(ChildAt(I));
      moveWithin(Block, Child, 0);
      for (QWidget* W : Passed) moveTo(Block, W, 1);
    } else {
      for (int I = Start + Block->Count(); I <= Index; ++I) Passed.push_back(ChildAt(I));
      moveWithin(Block, Child, Block->Count() - 1);
      for (QWidget* W : Passed) moveTo(Block, W, Block->Count() - 1);
    }
    dropEmptyBlocks();
    splitBlock(Block);
  }
  emit ChildrenChanged(std::min(Old, Index));
}

void TScrollBox::UpdateTall(QWidget* Child) {
  auto* Tall = dynamic_cast<TTallChild*>(Child);
  const bool IsTall = Tall && blockOf(Child) && Tall->FullHeight() > Child->height();
  const auto It =
      std::find_if(m_tall.begin(), m_tall.end(), [Child](const TTall& T) { return T.Widget == Child; });
  if (IsTall && It == m_tall.end()) m_tall.push_back({Child, Tall});
  if (!IsTall && It != m_tall.end()) m_tall.erase(It);
}

// Only the tall children are visited, so a list of ordinary Calcs costs nothing here.
std::vector<TScrollBox::TSpan> TScrollBox::tallSpans() const {
  std::vector<TSpan> Spans;
  for (const TTall& T : m_tall) {
    // A child being destroyed has left the list already, or is no longer a widget.
    if (!T.Widget || !blockOf(T.Widget)) continue;
    Spans.push_back({T.Child, T.Widget->parentWidget()->y() + T.Widget->y(), T.Widget->height(),
                     std::max<qint64>(T.Child->FullHeight(), T.Widget->height())});
  }
  std::sort(Spans.begin(), Spans.end(), [](const TSpan& A, const TSpan& B) { return A.Top < B.Top; });
  return Spans;
}

qint64 TScrollBox::fullY(const std::vector<TSpan>& Spans, int Y) const {
  qint64 Extra = 0;  // what the windows above leave out
  for (const TSpan& S : Spans) {
    if (Y < S.Top) break;
    if (Y < S.Top + S.Height) return S.Top + Extra + S.Child->FullY(Y - S.Top);
    Extra += S.Full - S.Height;
  }
  return Y + Extra;
}

int TScrollBox::contentY(const std::vector<TSpan>& Spans, qint64 Pos) const {
  qint64 Extra = 0;
  for (const TSpan& S : Spans) {
    const qint64 Top = S.Top + Extra;
    if (Pos < Top) break;
    if (Pos < Top + S.Full) return S.Top + S.Child->WidgetY(Pos - Top);
    Extra += S.Full - S.Height;
  }
  return int(std::clamp<qint64>(Pos - Extra, 0, m_content->height()));
}

qint64 TScrollBox::fullHeight(const std::vector<TSpan>& Spans) const {
  qint64 Height = m_content->height();
  for (const TSpan& S : Spans) Height += S.Full - S.Height;
  return Height;
}

void TScrollBox::syncLayout() const {
  // Layout requests are posted; the Calc needs the new range at once to scroll its caret in.
  // A block laid out anew tells the content's layout its new height.
  for (TBlock* Block : m_blocks) Block->Layout->activate();
  m_layout->activate();
  const int H = std::max(viewport()->height(), m_layout->sizeHint().height());
  if (m_content->height() != H || m_content->width() != viewport()->width())
    m_content->resize(viewport()->width(), H);
}

// Lays the content out, moves the windows of the tall children in view over the part shown,
// and puts the content where the scroll position says. Showing or hiding the scroll bar
// resizes the viewport and asks for another pass.
void TScrollBox::place() {
  if (m_placing) {
    m_placeAgain = true;
    return;
  }
  QScopedValueRollback Guard(m_placing, true);
  for (int Pass = 0; Pass < 4; ++Pass) {
    m_placeAgain = false;
    placeOnce();
    if (!m_placeAgain) break;
  }
}

void TScrollBox::placeOnce() {
  syncLayout();
  std::vector<TSpan> Spans = tallSpans();
  const qint64 Client = ClientHeight();
  const qint64 Max = std::max<qint64>(0, fullHeight(Spans) - Client);
  m_pos = std::clamp<qint64>(m_pos, 0, Max);
  qint64 Extra = 0;
  for (const TSpan& S : Spans) {
    const qint64 Top = S.Top + Extra;
    if (Top < m_pos + Client && Top + S.Full > m_pos)
      S.Child->ShowPart(std::max<qint64>(m_pos - Top, 0), std::min(m_pos + Client - Top, S.Full));
    Extra += S.Full - S.Height;
  }
  const int Y = contentY(Spans, m_pos);
  if (m_content->y() != -Y) m_content->move(0, -Y);

  // The bar counts in steps of m_scale pixels, so that an int holds every position.
  QScrollBar* Bar = verticalScrollBar();
  m_scale = Max / INT_MAX + 1;
  QScopedValueRollback Setting(m_settingBar, true);
  Bar->setRange(0, int(Max / m_scale));
  Bar->setPageStep(int(std::max<qint64>(1, Client / m_scale)));
  Bar->setSingleStep(int(std::max<qint64>(1, WheelStep() / m_scale)));
  Bar->setValue(int(m_pos / m_scale));
}

void TScrollBox::scrollContentsBy(int, int) {
  // The bar moved by the user (a drag, a click on the trough or an arrow).
  if (m_settingBar) return;
  const QScrollBar* Bar = verticalScrollBar();
  const qint64 Pos =
      Bar->value() == Bar->maximum() ? ScrollRange() - ClientHeight() : qint64(Bar->value()) * m_scale;
  SetScrollPos(Pos);
}

void TScrollBox::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  place();
}

void TScrollBox::UpdateLayout() { place(); }

qint64 TScrollBox::ScrollPos() const { return m_pos; }

void TScrollBox::SetScrollPos(qint64 Pos) {
  m_pos = Pos;
  place();
}

void TScrollBox::showSpan(qint64 Top, qint64 Bottom) {
  const qint64 Pos = ScrollPos();
  const int Client = ClientHeight();
  if (Top >= Pos && Bottom <= Pos + Client) return;
  if (Bottom - Top > Client)
    SetScrollPos((Top + Bottom) / 2 - Client / 2);
  else if (Top < Pos)
    SetScrollPos(Top);
  else
    SetScrollPos(Bottom - Client);
}

qint64 TScrollBox::ContentPos(const QWidget* Widget, int Y) const {
  syncLayout();
  return fullY(tallSpans(), Widget->mapTo(m_content, QPoint(0, Y)).y());
}

void TScrollBox::EnsureVisible(const QWidget* Widget, const QRect& Rect) {
  const qint64 Top = ContentPos(Widget, Rect.top());
  showSpan(Top, Top + Rect.height());
}

void TScrollBox::EnsureChildVisible(const QWidget* Child) {
  const qint64 Top = ContentPos(Child);
  const auto* Tall = dynamic_cast<const TTallChild*>(Child);
  showSpan(Top, Top + (Tall ? std::max<qint64>(Tall->FullHeight(), Child->height()) : Child->height()));
}

qint64 TScrollBox::ScrollRange() const {
  syncLayout();
  return fullHeight(tallSpans());
}

QSize TScrollBox::sizeHint() const {
  // What a scroll area around the content would ask: the main window lays its docks out
  // around it, and a fixed guess changed where a floating keypad dragged over it ends up.
  const int H = fontMetrics().height();
  return m_content->sizeHint().boundedTo(QSize(36 * H, 24 * H));
}

int TScrollBox::ClientHeight() const { return viewport()->height(); }

bool TScrollBox::focusNextPrevChild(bool Next) {
  // Only move the focus: the Calc scrolls its caret into view itself.
  return QWidget::focusNextPrevChild(Next);
}

void TScrollBox::wheelEvent(QWheelEvent* Event) {
  m_wheelDelta += Event->angleDelta().y();
  const int Steps = m_wheelDelta / 120;
  m_wheelDelta -= Steps * 120;
  if (Steps != 0) SetScrollPos(ScrollPos() - Steps * WheelStep());
  Event->accept();
}

bool TScrollBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ChildRemoved && !m_moving && dynamic_cast<TBlock*>(Watched)) {
    // A child destroyed leaves the layout only after this filter has seen the event, and
    // without RemoveChild: where it stood is no longer known.
    QMetaObject::invokeMethod(
        this,
        [this] {
          dropEmptyBlocks();
          emit ChildrenChanged(0);
        },
        Qt::QueuedConnection);
  }
  if (Watched == m_content) {
    switch (Event->type()) {
      case QEvent::LayoutRequest:
        // A child joined, left or changed its height.
        place();
        break;
      case QEvent::MouseButtonDblClick:
        if (OnDblClick) OnDblClick();
        return true;
      default: break;
    }
  }
  return QAbstractScrollArea::eventFilter(Watched, Event);
}
