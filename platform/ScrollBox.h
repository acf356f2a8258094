// TScrollBox: the Calc area. A vertical stack of top-aligned children that scrolls with a
// vertical bar only and never scrolls a focused child into view by itself (the Calc does
// that for its caret line).
#pragma once

#include <QScrollArea>

#include <functional>

class TStackLayout;

class TScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* Parent = nullptr);

  // The widget that holds the stacked children, and its layout.
  QWidget* Content() const { return m_content; }
  QLayout* ContentLayout() const;
  // Puts Child into the stack at position Index (-1 or beyond the end: last).
  void InsertChild(QWidget* Child, int Index = -1);
  void RemoveChild(QWidget* Child);  // takes it out of the stack; the parent stays
  int ChildCount() const;
  QWidget* ChildAt(int Index) const;  // in stack order, null when out of range
  int IndexOfChild(QWidget* Child) const;
  void MoveChild(QWidget* Child, int Index);

  int ScrollPos() const;
  void SetScrollPos(int Pos);
  // Scrolls as little as needed to show Rect, given in the coordinates of Widget (a child or
  // one of its descendants).
  void EnsureVisible(const QWidget* Widget, const QRect& Rect);
  int ScrollRange() const;   // height of the whole content (at least the client height)
  int ClientHeight() const;  // height of the visible part
  // Lays the content out now, so that height changes of children show in the range at once.
  void UpdateLayout();
  int WheelStep() const { return 8; }

  // Suspends painting; EndUpdate resumes it and repaints everything once. Nests.
  void BeginUpdate();
  void EndUpdate();

  // Double click on the empty part of the area (below the children).
  std::function<void()> OnDblClick;

 signals:
  void DblClicked();
  // A child joined, left or moved: the children from From on may have changed positions.
  void ChildrenChanged(int From);

 protected:
  bool focusNextPrevChild(bool Next) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void syncLayout() const;
  QWidget* m_content = nullptr;
  TStackLayout* m_layout = nullptr;
  int m_updateDepth = 0;
  int m_wheelDelta = 0;  // part of a wheel step not yet scrolled (touchpads send small deltas)
};
