#include "platform/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace {

class TAnnouncerAccessible : public QAccessibleWidget {
 public:
  explicit TAnnouncerAccessible(TAnnouncer* Announcer)
      : QAccessibleWidget(Announcer, QAccessible::Notification) {}
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Name) return static_cast<TAnnouncer*>(widget())->Text();
    return QAccessibleWidget::text(Type);
  }
  // Straight under the application: Orca reads the ancestors a notification does not share
  // with the focus first, and would say "Options dialog" before every announcement there.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

QAccessibleInterface* announcerFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("TAnnouncer")) return new TAnnouncerAccessible(static_cast<TAnnouncer*>(Object));
  return nullptr;
}

}  // namespace

TAnnouncer::TAnnouncer(QWidget* Window) : QWidget(Window) {
  static const bool Installed = (QAccessible::installFactory(announcerFactory), true);
  Q_UNUSED(Installed);
  setObjectName(QStringLiteral("Announcer"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 0, 0);
  hide();  // shown only to speak: a window showing with it would make it speak nothing
  m_pause.setSingleShot(true);
  m_pause.setInterval(PauseMs);
  connect(&m_pause, &QTimer::timeout, this, [this] { Say(m_pending); });
  Window->installEventFilter(this);
}

bool TAnnouncer::eventFilter(QObject* Watched, QEvent* Event) {
  // Left shown, the last announcement would show again with its window and be heard first
  // when the window comes back; what waits for a pause is stale by then too.
  if (Watched == parent() && Event->type() == QEvent::Hide) {
    m_pause.stop();
    m_pending.clear();
    hide();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TAnnouncer::SayAfterPause(const QString& Text) {
  m_pending = Text;
  m_pause.start();
}

void TAnnouncer::Say(const QString& Text) {
  m_text = Text;  // first: Text may be m_pending
  m_pause.stop();
  m_pending.clear();
  if (m_text.isEmpty()) return;
  // Showing again is what the screen reader hears; the name it reads is the new text.
  hide();
  show();
  emit Spoken(m_text);
}
