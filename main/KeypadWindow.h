// The floating keypad's own window: made once, placed by the program, never given the
// keyboard on purpose, and passing on any key a window system hands it anyway.
#pragma once

#include <QFrame>

#include <functional>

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

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  QWidget* m_strip;
};
