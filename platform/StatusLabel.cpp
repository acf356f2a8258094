#include "platform/StatusLabel.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// A field is read as its meaning and its text ("Decimal digits: A"), not as a bare frame. It
// shows no children: Orca reads the labels inside a status bar field instead of the field.
class TStatusLabelAccessible : public QAccessibleWidget {
 public:
  explicit TStatusLabelAccessible(TStatusLabel* Label) : QAccessibleWidget(Label, QAccessible::StaticText) {}
  QString text(QAccessible::Text Type) const override {
    const auto* Label = static_cast<const TStatusLabel*>(widget());
    const QString Caption = Label->Caption().trimmed();
    if (Type != QAccessible::Name || Caption.isEmpty()) return QAccessibleWidget::text(Type);
    const QString Meaning = Label->accessibleName();
    return Meaning.isEmpty() ? Caption : Meaning + QStringLiteral(": ") + Caption;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A separator only draws: an unnamed filler, which screen readers pass over, not a "frame".
class TStatusSeparatorAccessible : public QAccessibleWidget {
 public:
  explicit TStatusSeparatorAccessible(QWidget* Line) : QAccessibleWidget(Line, QAccessible::Client) {}
};

QAccessibleInterface* statusLabelFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("TStatusLabel"))
    return new TStatusLabelAccessible(static_cast<TStatusLabel*>(Object));
  if (Key == QLatin1String("TStatusSeparator"))
    return new TStatusSeparatorAccessible(static_cast<TStatusSeparator*>(Object));
  return nullptr;
}

void installStatusFactory() {
  static const bool Installed = (QAccessible::installFactory(statusLabelFactory), true);
  Q_UNUSED(Installed);
}

}  // namespace

TStatusSeparator::TStatusSeparator(QWidget* Parent) : QFrame(Parent) {
  installStatusFactory();
  setFrameShape(QFrame::VLine);
  setFrameShadow(QFrame::Sunken);
}

TStatusLabel::TStatusLabel(QWidget* Parent) : QWidget(Parent) {
  installStatusFactory();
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

void TStatusLabel::SetCaption(const QString& Text) {
  m_caption = Text;
  UpdateShownText();
}

QString TStatusLabel::ShownText() const { return m_text->text(); }

void TStatusLabel::SetElided(bool On) {
  m_elided = On;
  // The field takes the width the status bar gives it instead of asking for its text's.
  m_text->setSizePolicy(On ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
  if (On)
    m_text->installEventFilter(this);
  else
    m_text->removeEventFilter(this);
  UpdateShownText();
}

void TStatusLabel::UpdateShownText() {
  if (!m_elided) {
    m_text->setText(m_caption);
    return;
  }
  m_text->setText(m_text->fontMetrics().elidedText(m_caption, Qt::ElideRight, m_text->width()));
  setToolTip(m_caption);
}

bool TStatusLabel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == m_text && (Event->type() == QEvent::Resize || Event->type() == QEvent::FontChange))
    UpdateShownText();
  return QWidget::eventFilter(Watched, Event);
}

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
  // Set on every refresh: only a change is worth a new palette.
  if (C == m_fontColor) return;
  m_fontColor = C;
  // No colour: the text inherits the palette's again, and so follows a later palette change.
  QPalette P;
  if (C.isValid()) P.setColor(QPalette::WindowText, C);
  m_text->setPalette(P);
}
