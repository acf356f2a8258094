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
//   its title bar and border. Qt measures that frame from the window tree once the window is
//   shown, and a window's position in Qt is its frame's, so a window placed by where its
//   client area goes (the floating keypad) converts (TClientPlacement). On its first showing
//   twm puts the frame where the client area was asked to go: it is asked again.
// - twm gives the keyboard to the window the pointer enters. A popup menu opened under the
//   pointer takes the pointer out of the main window into a window twm does not manage; twm
//   then takes the keyboard from the program, and Qt closes the menu at once.
// - fluxbox was seen to put a window shown again partly off the screen at the screen's corner
//   instead of where it was asked to go: a window just shown that lands elsewhere than asked
//   is asked once more (TClientPlacement).
// - icewm, fluxbox and openbox list a utility window in their taskbar unless told not to.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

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

// Where a context menu asked for at the pointer's screen position opens: just beside it, so
// that the pointer stays in the window it was clicked in.
QPoint PopupPlace(const QPoint& Pointer);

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

// Where a window that is moved by a handle (a strip along its top, Handle in the frame's
// coordinates) goes so that the handle stays in reach on Available: its whole height and at
// least half of its width on the screen. Returns the frame's top-left corner.
QPoint KeepHandleOnScreen(const QRect& Frame, const QRect& Handle, const QRect& Available);

// The top-left corner of a window's client area on the screen (QWidget::pos() is its frame's).
QPoint ClientPos(const QWidget* Window);

// Places a top-level window by its client area's top-left corner under every X window
// manager, and tells the window's own moves from those of the manager or the user.
class TClientPlacement {
 public:
  // Moves Window's client area to Pos (screen coordinates).
  void Move(QWidget* Window, const QPoint& Pos);
  // From Window's move event: true when the window now stands where it was last asked to,
  // or a move of its own is still on its way; false for a move by the window manager or the
  // user. A window just shown that landed elsewhere is asked again.
  bool Moved(QWidget* Window);
  // The window was shown: the manager may place it anew, and is corrected until a move lands.
  void Shown() { m_checks = 2; }

 private:
  QVector<QPoint> m_requested;  // client places asked of the window system, not yet confirmed
  QPoint m_asked;               // the last client place asked for
  int m_checks = 0;             // moves after a showing still to check against the place asked
};
