#include "main/KeypadWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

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
  m_strip->installEventFilter(this);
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

void TKeypadWindow::SetFloatingPos(const QPoint& Pos) {
  m_pos = Pos;
  if (!m_dragging) moveTo(m_pos);
}

void TKeypadWindow::MoveToFloatingPos() { moveTo(m_pos); }

void TKeypadWindow::moveTo(const QPoint& Pos) {
  if (pos() == Pos) return;
  // The window system confirms each move later, possibly after newer ones were asked for;
  // those confirmations are no moves of the user's.
  if (isVisible()) {
    if (m_requested.size() > 32) m_requested.removeFirst();
    m_requested.append(Pos);
  }
  move(Pos);
}

void TKeypadWindow::moveEvent(QMoveEvent* Event) {
  QFrame::moveEvent(Event);
  if (!isVisible()) return;
  const QPoint Now = pos();
  const int Ours = m_requested.indexOf(Now);
  if (Ours >= 0) {
    m_requested.remove(0, Ours + 1);
    return;
  }
  // Moved by the window manager, or by the user through it. (0,0) is no floating position:
  // it is what a window system may report for a new window before it has placed its frame.
  if (m_dragging || Now.isNull()) return;
  m_pos = Now;
}

void TKeypadWindow::dragStrip(QEvent* Event) {
  const auto* Mouse = static_cast<QMouseEvent*>(Event);
  const QPoint Global = Mouse->globalPosition().toPoint();
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      if (Mouse->button() != Qt::LeftButton) return;
      if (!ProgramPlacesWindows()) {
        // The compositor moves it, and it cannot be dropped onto a dock.
        if (QWindow* Window = windowHandle()) Window->startSystemMove();
        return;
      }
      m_dragging = true;
      m_dragFrom = m_pos;
      m_grab = m_strip->mapTo(this, Mouse->position().toPoint());
      break;
    case QEvent::MouseMove:
      if (m_dragging) moveTo(Global - m_grab);
      break;
    case QEvent::MouseButtonRelease: {
      if (!m_dragging || Mouse->button() != Qt::LeftButton) return;
      m_dragging = false;
      // Dropped onto a dock: where it passed on its way is no floating position.
      m_pos = m_dragFrom;
      if (OnDrop && OnDrop(Global)) return;
      m_pos = Global - m_grab;
      moveTo(m_pos);
      break;
    }
    default:
      break;
  }
}

bool TKeypadWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == m_strip) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        dragStrip(Event);
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(Watched, Event);
}
