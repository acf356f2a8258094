// TScrollBox: the Calc area. A vertical stack of top-aligned children that scrolls with a
// vertical bar only and never scrolls a focused child into view by itself (the Calc does
// that for its caret line).
//
// A child may be taller than a widget can be (a Calc of millions of lines): its widget then
// shows a window of it (TTallChild). The box counts such a child at its full height, so its
// positions are those of the whole content, as if every child were one widget; the scroll bar
// spans all of it, and whenever the box scrolls it moves the windows over the part in view.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <vector>

class TStackLayout;

// A child whose widget shows a window of a taller whole. Heights and y are pixels of the
// whole child, row 0 at its top.
class TTallChild {
 public:
  virtual qint64 FullHeight() const = 0;
  // The child's y of the widget's row Y, and the widget's row of the child's y (the nearest
  // shown row for one the window leaves out).
  virtual qint64 FullY(int Y) const = 0;
  virtual int WidgetY(qint64 Y) const = 0;
  // Moves the window, when needed, so that the rows Top to Bottom are shown.
  virtual void ShowPart(qint64 Top, qint64 Bottom) = 0;

 protected:
  ~TTallChild() = default;
};

class TScrollBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* Parent = nullptr);

  ~TScrollBox() override;

  // The widget that holds the stacked children (in blocks of consecutive children).
  QWidget* Content() const { return m_content; }
  // Puts Child into the stack at position Index (-1 or beyond the end: last).
  void InsertChild(QWidget* Child, int Index = -1);
  void RemoveChild(QWidget* Child);  // takes it out of the stack; the parent stays
  int ChildCount() const;
  QWidget* ChildAt(int Index) const;  // in stack order, null when out of range
  int IndexOfChild(QWidget* Child) const;
  void MoveChild(QWidget* Child, int Index);
  // Child, a TTallChild, has a new full height: it counts as tall while that exceeds its
  // widget's height. UpdateLayout then brings the range and the position up to date.
  void UpdateTall(QWidget* Child);

  // Positions count the whole content, tall children at their full heights.
  qint64 ScrollPos() const;
  void SetScrollPos(qint64 Pos);
  // Scrolls as little as needed to show Rect, given in the coordinates of Widget (a child or
  // one of its descendants); a part taller than the view gets its middle shown.
  void EnsureVisible(const QWidget* Widget, const QRect& Rect);
  void EnsureChildVisible(const QWidget* Child);  // all of it, at its full height
  // Where row Y of Widget (a child or one of its descendants) stands in the whole content.
  qint64 ContentPos(const QWidget* Widget, int Y = 0) const;
  qint64 ScrollRange() const;  // height of the whole content (at least the client height)
  int ClientHeight() const;    // height of the visible part
  // Lays the content out now, so that height changes of children show in the range at once.
  void UpdateLayout();
  int WheelStep() const { return 8; }

  // Double click on the empty part of the area (below the children).
  std::function<void()> OnDblClick;

  // As a scroll area around the content asks: the content's, within bounds.
  QSize sizeHint() const override;

 signals:
  // A child joined, left or moved: the children from From on may have changed positions.
  void ChildrenChanged(int From);

 protected:
  bool focusNextPrevChild(bool Next) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

 private:
  // A tall child in the content, where its widget stands.
  struct TTall {
    QPointer<QWidget> Widget;
    TTallChild* Child = nullptr;
  };
  struct TSpan {
    TTallChild* Child;
    int Top;     // of the widget in the content
    int Height;  // of the widget
    qint64 Full;
  };
  // A run of consecutive children, as a widget of its own: a layout pass or a repaint walks
  // the blocks and the children of one block, not every child.
  class TBlock;
  TBlock* addBlock(int At);
  void renumberBlocks(size_t From);
  TBlock* blockOf(const QWidget* Child) const;  // null for a widget not in the stack
  const std::vector<int>& starts() const;        // index of each block's first child, then the count
  size_t blockAt(int Index) const;               // the block that holds the child at Index
  void putAt(QWidget* Child, int Index);         // into the block where Index falls
  void splitBlock(TBlock* Block);
  void moveWithin(TBlock* Block, QWidget* Child, int Local);
  void moveTo(TBlock* Block, QWidget* Child, int Local);  // from another block
  void dropEmptyBlocks();
  std::vector<TSpan> tallSpans() const;  // in stack order
  qint64 fullY(const std::vector<TSpan>& Spans, int Y) const;  // content row to position
  int contentY(const std::vector<TSpan>& Spans, qint64 Pos) const;
  qint64 fullHeight(const std::vector<TSpan>& Spans) const;
  void showSpan(qint64 Top, qint64 Bottom);
  void place();
  void placeOnce();
  void syncLayout() const;
  QWidget* m_content = nullptr;
  TStackLayout* m_layout = nullptr;  // of the blocks
  std::vector<TBlock*> m_blocks;
  mutable std::vector<int> m_starts;
  mutable bool m_startsStale = true;
  bool m_moving = false;  // children going from block to block
  std::vector<TTall> m_tall;
  qint64 m_pos = 0;
  qint64 m_scale = 1;  // positions per scroll bar step, beyond 2^31 pixels
  bool m_placing = false;
  bool m_placeAgain = false;
  bool m_settingBar = false;
  int m_wheelDelta = 0;  // part of a wheel step not yet scrolled (touchpads send small deltas)
};
