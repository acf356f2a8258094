// What each window system does with our windows, and what we do about it, in one place.
//
// Wayland: the compositor places every window and tells no program where one is. A program
// cannot move its windows nor read their places, cannot keep a window it shows from taking
// the keyboard when clicked, and may only ask the compositor to start a move by the pointer.
//
// X: the window manager takes the places asked for, with these differences:
// - A window that already has a frame lands a title bar off when moved by its client position
//   under some managers (openbox); asking for the frame's position lands it where meant.
// - The frame counts in a window's geometry only once the manager has framed it, which is
//   known at the window's first activation at the latest.
// - twm ignores the hint that a window wants no frame: a frameless tool window still gets
//   its title bar and border, and twm takes the place asked for as the frame's. Where a
//   frame is drawn is read from the window's geometry, never assumed.
// - icewm, fluxbox and openbox list a utility window in their taskbar unless told not to.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Wayland leaves the places of windows to the compositor: a program cannot move its own
// windows there, nor read where they are. X window managers take the places asked for.
bool ProgramPlacesWindows();

// A tool window of the main window (the floating keypad) is no window of its own for the
// desktop: no taskbar button, no pager or window-list entry. Most X window managers read
// only _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER for that, not the utility window type Qt
// sets (icewm, fluxbox and openbox list a utility window; xfwm4 and metacity skip it
// themselves). A withdrawn window loses its state, so this runs before every showing: call it
// from the window's show event, which comes before the window is mapped.
void KeepOffTaskbar(QWidget* Window);

// Frame moved, and only if still needed shrunk, to lie wholly inside Available.
QRect FitOnScreen(const QRect& Frame, const QRect& Available);

// The top-left corner of a frame of size Frame centred over OwnerFrame, moved onto Available
// where it would stick out (Available null: not moved).
QPoint CentreOver(const QRect& OwnerFrame, const QSize& Frame, const QRect& Available);

// What the window manager's frame adds to Window's size; before Window has a frame of its
// own, the one of Guess (a window framed alike, as the main window) stands in for it.
QSize FrameDecoration(const QWidget* Window, const QWidget* Guess);

// Moves Window so that its frame's top-left corner lands at FrameTopLeft. A shown window is
// moved by its frame position, which lands where asked under every manager; one not shown
// yet has no frame, and its own position is the frame's.
void PlaceFrame(QWidget* Window, const QPoint& FrameTopLeft);

// Keeps a top-level window, frame included, on its screen: moved there and only if still
// needed shrunk. The window calls Keep when it is shown and when it is first activated (its
// frame counts only then), and Moved from its move event: a window manager may land a move
// of Keep's elsewhere, which is checked twice at most.
class TOnScreen {
 public:
  void Keep(QWidget* Window);
  void Moved(QWidget* Window);

 private:
  bool m_checkFit = false;  // a move of Keep's is on its way: check where it lands
  int m_fitMoves = 0;
};
