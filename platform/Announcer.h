// TAnnouncer: what a screen reader should say without the focus moving (a Calc's new result,
// Comment Mode switched). Qt 6.4's AT-SPI bridge sends the object instead of the text with a
// name or description change, and Orca cannot speak that; an object with the notification role
// that shows itself is spoken with its name. The widget is invisible: it has no size.
#pragma once

#include <QTimer>
#include <QWidget>

class TAnnouncer : public QWidget {
  Q_OBJECT
 public:
  explicit TAnnouncer(QWidget* Window);

  // How long the typing must pause before a result is spoken: a paste or a quick run of keys
  // is heard once, with its last result.
  static constexpr int PauseMs = 400;

  // Spoken once nothing else was asked for PauseMs; a later call replaces the text.
  void SayAfterPause(const QString& Text);
  // Spoken at once; drops any text still waiting for its pause.
  void Say(const QString& Text);

  QString Text() const { return m_text; }  // the last text spoken
  bool Pending() const { return m_pause.isActive(); }

 signals:
  void Spoken(const QString& Text);  // shown to the screen reader with this text

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QTimer m_pause;
  QString m_pending;
  QString m_text;
};
