// The floating keypad's own window: made once, placed by the program, never given the
// keyboard on purpose, and passing on any key a window system hands it anyway. It keeps the
// floating position and is dragged by its title strip, onto a dock too.
#pragma once

#include <QFrame>
#include <QPoint>

#include <functional>

#include "platform/WindowRules.h"

class QKeyEvent;

class TKeypadWindow : public QFrame {
  Q_OBJECT
 public:
  explicit TKeypadWindow(QWidget* Owner);

  QWidget* TitleStrip() const { return m_strip; }
  // Takes the pad in below the title strip.
  void SetPad(QWidget* Pad);
  // Where keys go that reach this window: the editor of the active Calc, or none.
  std::function<QWidget*()> KeyTarget;
  // A key press the target left alone; true when it was used.
  std::function<bool(QKeyEvent*)> OnUnhandledKey;
  // The strip let go at a screen position: true when that docked the keypad. The floating
  // position is then the one from before the drag.
  std::function<bool(const QPoint&)> OnDrop;

  // The screen position of the keypad's top-left corner; kept while the window is hidden,
  // (0,0) while it was never set.
  QPoint FloatingPos() const { return m_pos; }
  // Sets it, and moves the window there unless the user is dragging it.
  void SetFloatingPos(const QPoint& Pos);
  // Moves the window to the floating position (set), as when it is shown or resized.
  void MoveToFloatingPos();
  // Where the keypad goes when asked to Pos so that the user can still reach its strip: on
  // the screen, or inside the main window where it floats there.
  QPoint Reachable(const QPoint& Pos) const;
  // Travels by Delta with the main window, as far as its strip stays in reach.
  void Follow(const QPoint& Delta);
  bool Dragging() const { return m_dragging; }
  void EndDrag() { m_dragging = false; }

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void moveTo(const QPoint& Pos);
  void dragStrip(QEvent* Event);

  QWidget* m_strip;
  QPoint m_pos;  // floating position in screen coordinates; (0,0) = never set
  TClientPlacement m_placement;
  bool m_dragging = false;      // the user is dragging the window by its strip
  QPoint m_grab;                // where the strip was grabbed, in the window's coordinates
  QPoint m_dragFrom;            // the floating position before the drag
};
