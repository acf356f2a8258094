#pragma once

#include <QObject>
#include <QPoint>
#include <QVector>

#include "main/Main.h"

class QAction;
class QDockWidget;
class QMenu;
class QTimer;
class TSpeedButton;

// The on-screen keypad: a tool window of 28 square buttons that types into the
// active Calc. It docks at the top or bottom of the main window, floats, or hides.
class TKeypad : public QObject {
  Q_OBJECT
 public:
  explicit TKeypad(TForm1* Form);  // the tool window, docked at the bottom, shown, no buttons yet

  QDockWidget* SpTBXToolWindow1 = nullptr;
  QAction* KeypadAction = nullptr;  // "&Keypad", F7, checkable: hides/shows the keypad where it was
  QMenu* KeypadMenu = nullptr;      // "&None", "&Top", "&Bottom", "&Float", separator, "&Compact"
  QAction* SpTBXItem51 = nullptr;   // "&None"
  QAction* SpTBXItem48 = nullptr;   // "&Top"
  QAction* SpTBXItem47 = nullptr;   // "&Bottom"
  QAction* SpTBXItem49 = nullptr;   // "&Float"
  QAction* SpTBXItem50 = nullptr;   // "&Compact"

  int KeypadSize() const;
  void SetKeypadSize(int v);
  TForm1::TKeypadState KeypadState() const;
  void SetKeypadState(TForm1::TKeypadState s);
  QPoint KeypadPos() const;
  void SetKeypadPos(const QPoint& p);
  int KeypadX() const;
  void SetKeypadX(int x);
  int KeypadY() const;
  void SetKeypadY(int y);

  void Refresh();                             // the main window's idle refresh
  void ApplyCaptionColors();  // the designed colours, or lighter ones under a dark palette
  void MainWindowMoved(const QPoint& delta);  // from TForm1::moveEvent
  void SpTBXSpeedButton1Click(TSpeedButton* Sender);

  void SpTBXItem47Click(QAction* Sender);  // the five keypad items
  // Before every change of placement, by an item or by dragging the floating keypad onto a dock.
  void SpTBXToolWindow1DockChanging(bool Floating);

  // The buttons in keypad order (empty until the first SetKeypadSize).
  const QVector<TSpeedButton*>& Buttons() const { return m_buttons; }
  bool Compact() const;
  void SetCompact(bool v);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createButtons();
  void placeButtons();
  void applyClientSize();
  void applyClientSize(bool floating);

  TForm1* m_form;
  QVector<TSpeedButton*> m_buttons;
  QWidget* m_pad = nullptr;
  QWidget* m_dockedTitle = nullptr;    // empty: no drag handle while docked
  QWidget* m_floatingTitle = nullptr;  // a strip to drag the floating keypad by
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  void moveFloating(const QPoint& p);
  // The floating window has moved, by us, the user or the window manager, from `from`.
  void floatingMoved(const QPoint& from);
  void dragEnded();
  void recordRest();  // the floating keypad rests where it is now: that is its position

  QPoint m_pos;  // floating position in screen coordinates; (0,0) = never set
  QVector<QPoint> m_requested;  // moves asked of the window manager, not yet confirmed
  bool m_dragging = false;      // the user is dragging the floating keypad
  QTimer* m_restTimer = nullptr;  // runs from the keypad's last move until it counts as resting
};
