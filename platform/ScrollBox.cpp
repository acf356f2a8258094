#include "platform/ScrollBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QLayout>
#include <QWheelEvent>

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
  void renumberFrom(int Index) { m_numberedUpTo = std::min(m_numberedUpTo, Index); }
  std::vector<QLayoutItem*> m_items;
  // Index of each widget item; the entries from m_numberedUpTo on are stale.
  mutable std::unordered_map<const QWidget*, int> m_index;
  mutable int m_numberedUpTo = 0;
  mutable bool m_measured = false;
  mutable QSize m_hint, m_minimum;
};

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  m_content = new QWidget;
  m_content->setBackgroundRole(QPalette::Base);
  m_content->setAutoFillBackground(true);
  m_layout = new TStackLayout(m_content);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  setWidget(m_content);
  m_content->installEventFilter(this);
  verticalScrollBar()->setSingleStep(WheelStep());
}

void TScrollBox::InsertChild(QWidget* Child, int Index) {
  const int Count = ChildCount();
  if (Index < 0 || Index > Count) Index = Count;
  m_layout->insertWidget(Index, Child);
  Child->show();
  emit ChildrenChanged(Index);
}

void TScrollBox::RemoveChild(QWidget* Child) {
  const int Index = IndexOfChild(Child);
  if (Index < 0) return;
  m_layout->removeWidget(Child);
  emit ChildrenChanged(Index);
}

QLayout* TScrollBox::ContentLayout() const { return m_layout; }

int TScrollBox::ChildCount() const { return m_layout->count(); }

QWidget* TScrollBox::ChildAt(int Index) const {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return m_layout->itemAt(Index)->widget();
}

int TScrollBox::IndexOfChild(QWidget* Child) const {
  return m_layout->indexOf(Child);
}

void TScrollBox::MoveChild(QWidget* Child, int Index) {
  const int Old = IndexOfChild(Child);
  if (Old < 0) return;
  m_layout->removeWidget(Child);
  const int Count = ChildCount();
  if (Index < 0 || Index > Count) Index = Count;
  m_layout->insertWidget(Index, Child);
  emit ChildrenChanged(std::min(Old, Index));
}

void TScrollBox::syncLayout() const {
  // Layout requests are posted; the Calc needs the new range at once to scroll its caret in.
  m_layout->activate();
  const int H = std::max(viewport()->height(), m_layout->sizeHint().height());
  if (m_content->height() != H || m_content->width() != viewport()->width())
    m_content->resize(viewport()->width(), H);
}

void TScrollBox::UpdateLayout() {
  syncLayout();
  QEvent Request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &Request);
}

int TScrollBox::ScrollPos() const { return verticalScrollBar()->value(); }

void TScrollBox::SetScrollPos(int Pos) {
  syncLayout();
  verticalScrollBar()->setValue(Pos);
}

void TScrollBox::EnsureVisible(const QWidget* Widget, const QRect& Rect) {
  syncLayout();
  const int Top = Widget->mapTo(m_content, Rect.topLeft()).y();
  const int Bottom = Top + Rect.height();
  const int Pos = ScrollPos();
  if (Top < Pos)
    SetScrollPos(Top);
  else if (Bottom > Pos + ClientHeight())
    SetScrollPos(Bottom - ClientHeight());
}

int TScrollBox::ScrollRange() const {
  syncLayout();
  return m_content->height();
}

int TScrollBox::ClientHeight() const { return viewport()->height(); }

void TScrollBox::BeginUpdate() {
  if (m_updateDepth++ == 0) setUpdatesEnabled(false);
}

void TScrollBox::EndUpdate() {
  if (m_updateDepth == 0) return;
  if (--m_updateDepth == 0) {
    setUpdatesEnabled(true);
    viewport()->update();
    update();
  }
}

bool TScrollBox::focusNextPrevChild(bool Next) {
  // QAbstractScrollArea would scroll the newly focused child into view; only move focus.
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
  // A child destroyed leaves the layout only after this filter has seen the event.
  if (Watched == m_content && Event->type() == QEvent::ChildRemoved) {
    // A child destroyed without RemoveChild: where it stood is no longer known.
    QMetaObject::invokeMethod(this, [this] { emit ChildrenChanged(0); }, Qt::QueuedConnection);
  }
  if (Watched == m_content && Event->type() == QEvent::MouseButtonDblClick) {
    emit DblClicked();
    if (OnDblClick) OnDblClick();
    return true;
  }
  return QScrollArea::eventFilter(Watched, Event);
}
