#include "platform/StatusLabel.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusLabel::TStatusLabel(QWidget* Parent) : QWidget(Parent) {
  auto* L = new QHBoxLayout(this);
  L->setContentsMargins(2, 0, 2, 0);
  L->setSpacing(3);
  m_icon = new QLabel(this);
  m_icon->setFixedSize(13, 13);
  m_icon->hide();
  m_text = new QLabel(this);
  m_text->setTextFormat(Qt::PlainText);
  L->addWidget(m_icon);
  L->addWidget(m_text);
}

QString TStatusLabel::Caption() const { return m_text->text(); }
void TStatusLabel::SetCaption(const QString& Text) { m_text->setText(Text); }

void TStatusLabel::SetIcon(const QIcon& Icon) {
  if (Icon.isNull()) {
    m_icon->clear();
    m_icon->hide();
    return;
  }
  m_icon->setPixmap(Icon.pixmap(13, 13));
  m_icon->show();
}

void TStatusLabel::SetFontColor(const QColor& C) {
  QPalette P = m_text->palette();
  P.setColor(QPalette::WindowText, C.isValid() ? palette().color(QPalette::WindowText) : C);
  if (C.isValid()) P.setColor(QPalette::WindowText, C);
  m_text->setPalette(P);
}
