#include "platform/ScrollBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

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
  m_layout = new QVBoxLayout(m_content);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_layout->addStretch(1);  // keeps the children at the top
  setWidget(m_content);
  m_content->installEventFilter(this);
  verticalScrollBar()->setSingleStep(WheelStep());
}

void TScrollBox::InsertChild(QWidget* Child, int Index) {
  const int Count = ChildCount();
  if (Index < 0 || Index > Count) Index = Count;
  m_layout->insertWidget(Index, Child);
  Child->show();
  emit ChildrenChanged();
}

void TScrollBox::RemoveChild(QWidget* Child) {
  m_layout->removeWidget(Child);
  emit ChildrenChanged();
}

int TScrollBox::ChildCount() const { return m_layout->count() - 1; }

QWidget* TScrollBox::ChildAt(int Index) const {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return m_layout->itemAt(Index)->widget();
}

int TScrollBox::IndexOfChild(QWidget* Child) const {
  const int I = m_layout->indexOf(Child);
  return I < ChildCount() ? I : -1;
}

void TScrollBox::MoveChild(QWidget* Child, int Index) {
  if (IndexOfChild(Child) < 0) return;
  m_layout->removeWidget(Child);
  InsertChild(Child, Index);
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
  if (Watched == m_content && Event->type() == QEvent::ChildRemoved)
    QMetaObject::invokeMethod(this, &TScrollBox::ChildrenChanged, Qt::QueuedConnection);
  if (Watched == m_content && Event->type() == QEvent::MouseButtonDblClick) {
    emit DblClicked();
    if (OnDblClick) OnDblClick();
    return true;
  }
  return QScrollArea::eventFilter(Watched, Event);
}
