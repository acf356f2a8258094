#pragma once

#include <QObject>
#include <QPoint>
#include <QVector>

#include "main/Main.h"

class QAction;
class QDockWidget;
class QMenu;
class TKeypadWindow;
class TSpeedButton;

// The on-screen keypad: 28 square buttons that type into the active Calc. It docks at the top
// or bottom of the main window, floats in a window of its own, or hides.
class TKeypad : public QObject {
  Q_OBJECT
 public:
  explicit TKeypad(TForm1* Form);  // docked at the bottom, shown, no buttons yet
  ~TKeypad() override;

  QDockWidget* SpTBXToolWindow1 = nullptr;  // its place while docked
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
  QWidget* Pad() const { return m_pad; }
  TKeypadWindow* FloatingWindow() const { return m_floating; }
  bool Compact() const;
  // The dock a floating keypad let go at `globalPos` lands in: top, bottom, or none.
  TForm1::TKeypadState DockAt(const QPoint& globalPos) const;

 private:
  void createButtons();
  void placeButtons();
  void applyClientSize();
  void applyClientSize(bool floating);
  void setShown(bool shown);
  void followPadWidth();

  TForm1* m_form;
  QVector<TSpeedButton*> m_buttons;
  QWidget* m_pad = nullptr;
  TKeypadWindow* m_floating = nullptr;
  bool m_floats = false;  // floating is where the keypad is, or comes back to when shown
  int m_clientWidth = 0;
  int m_clientHeight = 0;

  // The main window's width before the docked keypad widened it, and the width it got then.
  int m_widthBefore = 0;
  int m_widenedTo = 0;
};
