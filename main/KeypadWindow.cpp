#include "main/KeypadWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/WindowRules.h"

namespace {

// A strip to drag the floating keypad by, onto a dock too; the window has no frame of the
// window manager's, so that a drag is the program's own and ends where the program sees it.
class TKeypadTitle : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(0, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(palette().color(QPalette::Light));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, window()->windowTitle());
  }
};

}  // namespace

TKeypadWindow::TKeypadWindow(QWidget* Owner)
    : QFrame(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("KeypadWindow"));
  setWindowTitle(QStringLiteral("Keypad"));
  // A click on a button must leave the main window active, its Calc holding the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  m_strip = new TKeypadTitle(this);
  m_strip->setObjectName(QStringLiteral("KeypadTitle"));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(1, 1, 1, 1);
  Layout->setSpacing(0);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  Layout->addWidget(m_strip);
}

void TKeypadWindow::SetPad(QWidget* Pad) {
  if (Pad->parentWidget() == this) return;
  layout()->addWidget(Pad);
  Pad->show();
}

void TKeypadWindow::showEvent(QShowEvent* Event) {
  // Before the window is mapped: a tool of the main window, no taskbar or window-list entry.
  KeepOffTaskbar(this);
  QFrame::showEvent(Event);
}

bool TKeypadWindow::event(QEvent* Event) {
  // Some window systems (Wayland among them) give a window the keyboard when it is clicked,
  // whatever it asks for. What is typed then still belongs to the Calc.
  switch (Event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
      if (QWidget* Target = KeyTarget ? KeyTarget() : nullptr) {
        const bool Taken = QCoreApplication::sendEvent(Target, Event) && Event->isAccepted();
        // A command's shortcut the Calc leaves alone (F7, Ctrl+N...) is the main window's.
        if (!Taken && Event->type() == QEvent::KeyPress && OnUnhandledKey)
          return OnUnhandledKey(static_cast<QKeyEvent*>(Event));
        return Taken;
      }
      break;
    default:
      break;
  }
  return QFrame::event(Event);
}
