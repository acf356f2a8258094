/*
 * A square button on QToolButton that draws its own caption or icon over the style's button face.
 * The constructors set no focus, auto-repeat and a height-for-width size policy. Each setter
 * stores a value, then asks for a repaint or new geometry. paintEvent has the style draw the face
 * only, then paints the icon or the caption.
 */
#include "platform/SpeedButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TSpeedButton::TSpeedButton(QWidget* Parent) : TSpeedButton(QString(), Parent) {}

TSpeedButton::TSpeedButton(const QString& Caption, QWidget* Parent) : QToolButton(Parent) {
  // The editor keeps the focus while the keypad is used.
  setFocusPolicy(Qt::NoFocus);
  setAutoRepeat(true);
  setAutoRaise(false);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setText(Caption);
  m_captionFont = font();
  QSizePolicy P(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Makes layouts call heightForWidth, which returns the width, so the button stays square.
  P.setHeightForWidth(true);
  setSizePolicy(P);
}

void TSpeedButton::SetCaption(const QString& Caption) {
  setText(Caption);
  update();
}

void TSpeedButton::SetCaptionFont(const QFont& F) {
  m_captionFont = F;
  // When m_side is 0, sizeHint measures the caption with this font.
  updateGeometry();
  update();
}

void TSpeedButton::SetCaptionColor(const QColor& C) {
  m_captionColor = C;
  update();
}

void TSpeedButton::SetFaceColor(const QColor& C) {
  m_faceColor = C;
  update();
}

void TSpeedButton::SetIcon(const QIcon& Icon) {
  setIcon(Icon);
  update();
}

void TSpeedButton::SetButtonSize(int Side) {
  m_side = std::max(0, Side);
  updateGeometry();
}

QSize TSpeedButton::sizeHint() const {
  if (m_side > 0) return QSize(m_side, m_side);
  const QFontMetrics Fm(m_captionFont);
  // For example, a font height of 16 and a text advance of 10 give a side of 24.
  const int Side = std::max(Fm.height(), Fm.horizontalAdvance(text())) + 8;
  return QSize(Side, Side);
}

QSize TSpeedButton::minimumSizeHint() const {
  const int Side = m_side > 0 ? m_side : 8;
  return QSize(Side, Side);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter P(this);
  QStyleOptionToolButton Opt;
  initStyleOption(&Opt);
  // Text and icon are cleared so the style draws only the face; both are painted below.
  Opt.text.clear();
  Opt.icon = QIcon();
  if (m_faceColor.isValid()) Opt.palette.setColor(QPalette::Button, m_faceColor);
  P.drawComplexControl(QStyle::CC_ToolButton, Opt);

  // The caption moves one pixel down and right while the button is held.
  QRect R = rect();
  if (isDown() || isChecked()) R.translate(1, 1);
  if (!icon().isNull()) {
    // The icon is kept 4 pixels inside the shorter side: a 20x30 button with a 24-pixel icon gives
    // S = 16.
    const int S = std::min(iconSize().width(), std::min(width(), height()) - 4);
    const QRect IconRect(R.center().x() - S / 2 + 1, R.center().y() - S / 2 + 1, S, S);
    icon().paint(&P, IconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    return;
  }
  P.setFont(m_captionFont);
  // A disabled button ignores the caption colour and uses the palette's disabled button text.
  P.setPen(m_captionColor.isValid() && isEnabled()
               ? m_captionColor
               : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  P.drawText(R, Qt::AlignCenter | Qt::TextSingleLine, text());
}
