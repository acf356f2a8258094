// TStatusLabel: a status-bar label field with an optional 13x13 icon before its text and a
// hint shown as tool tip. A field that may elide shortens its text with "…" to the width it
// gets and, having no hint, shows the whole text as its tool tip.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QWidget>

class QLabel;

class TStatusLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusLabel(QWidget* Parent = nullptr);

  // The most characters a status text shows; a longer one is cut to end in "…".
  static constexpr int MaxShown = 512;

  QString Caption() const { return m_caption; }  // the whole text
  void SetCaption(const QString& Text);
  QString ShownText() const;  // the text as drawn
  void SetElided(bool On);
  void SetIcon(const QIcon& Icon);  // null icon: none
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& Hint) { setToolTip(Hint); }
  void SetFontColor(const QColor& C);  // invalid: the palette's window text

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void UpdateShownText();
  QString m_caption;
  bool m_elided = false;
  QColor m_fontColor;  // invalid: the palette's
  QLabel* m_icon = nullptr;
  QLabel* m_text = nullptr;
};

// The sunken line between status-bar fields; screen readers pass over it.
class TStatusSeparator : public QFrame {
  Q_OBJECT
 public:
  explicit TStatusSeparator(QWidget* Parent = nullptr);
};
