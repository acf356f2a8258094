// TSpeedButton: a square button that never takes the focus (the editor keeps it), repeats
// while held, and draws its caption shifted by one pixel while down.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QToolButton>

class TSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TSpeedButton(QWidget* Parent = nullptr);
  TSpeedButton(const QString& Caption, QWidget* Parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& Caption);
  QFont CaptionFont() const { return m_captionFont; }
  void SetCaptionFont(const QFont& F);
  QColor CaptionColor() const { return m_captionColor; }
  void SetCaptionColor(const QColor& C);  // invalid: the palette's button text
  void SetIcon(const QIcon& Icon);        // drawn centred instead of the caption when set
  // Side of the square; 0 follows the height given by the layout.
  void SetButtonSize(int Side);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int W) const override { return W; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QFont m_captionFont;
  QColor m_captionColor;
  int m_side = 0;
};
