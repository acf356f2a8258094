#include "main/KeypadWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/WindowRules.h"

namespace {

// A strip to drag the floating keypad by, onto a dock too; the window asks for no frame of
// the window manager's, so that a drag is the program's own and ends where the program sees it.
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
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, parentWidget()->windowTitle());
  }
};

}  // namespace

// Where the program cannot place windows (Wayland), nor keep one from taking the keyboard,
// the keypad floats inside the main window, over the Calcs: placed, dragged and dropped onto
// a dock by the program there, and never holding the keyboard.
TKeypadWindow::TKeypadWindow(QWidget* Owner)
    : QFrame(Owner, ProgramPlacesWindows() ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                           : Qt::Widget) {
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
  if (!isWindow()) hide();
}

void TKeypadWindow::SetPad(QWidget* Pad) {
  if (Pad->parentWidget() == this) return;
  layout()->addWidget(Pad);
  Pad->show();
}

void TKeypadWindow::showEvent(QShowEvent* Event) {
  if (isWindow()) {
    // Before the window is mapped: a tool of the main window, no taskbar or window-list entry.
    KeepOffTaskbar(this);
    m_placement.Shown();
  } else {
    raise();
    // A smaller main window must not leave the keypad out of reach.
    parentWidget()->installEventFilter(this);
  }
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
    default: break;
  }
  return QFrame::event(Event);
}

void TKeypadWindow::SetFloatingPos(const QPoint& Pos) {
  m_pos = Pos;
  if (!m_dragging) MoveToFloatingPos();
}

void TKeypadWindow::MoveToFloatingPos() {
  // Inside the main window the keypad is kept in view as the window's size changes.
  moveTo(isWindow() ? m_pos : Reachable(m_pos));
}

void TKeypadWindow::Follow(const QPoint& Delta) { SetFloatingPos(Reachable(m_pos + Delta)); }

QPoint TKeypadWindow::Reachable(const QPoint& Pos) const {
  if (!isWindow()) {
    // Inside the main window, wholly where it can.
    const QWidget* Inner = parentWidget();
    const QRect Inside(Inner->mapToGlobal(QPoint(0, 0)), Inner->size());
    return FitOnScreen(QRect(Pos, size()), Inside).topLeft();
  }
  // It may go partly off the screen, but its strip stays in reach (with the frame a window
  // manager adds anyway, which drags it too).
  const QPoint Inset = ClientPos(this) - pos();
  const QRect Frame(Pos - Inset, frameGeometry().size());
  const QRect Handle(QPoint(0, 0), QSize(Frame.width(), Inset.y() + contentsMargins().top() +
                                                            layout()->contentsMargins().top() +
                                                            m_strip->sizeHint().height()));
  const QScreen* Screen = QGuiApplication::screenAt(Frame.center());
  if (!Screen) Screen = screen();
  if (!Screen) return Pos;
  return KeepHandleOnScreen(Frame, Handle, Screen->availableGeometry()) + Inset;
}

void TKeypadWindow::moveTo(const QPoint& Pos) {
  if (isWindow())
    m_placement.Move(this, Pos);
  else
    move(parentWidget()->mapFromGlobal(Pos));
}

void TKeypadWindow::moveEvent(QMoveEvent* Event) {
  QFrame::moveEvent(Event);
  if (!isVisible() || !isWindow()) return;
  if (m_placement.Moved(this)) return;
  // Moved by the window manager, or by the user through it. (0,0) is no floating position:
  // it is what a window system may report for a new window before it has placed its frame.
  const QPoint Now = ClientPos(this);
  if (m_dragging || pos().isNull()) return;
  m_pos = Now;
}

void TKeypadWindow::dragStrip(QEvent* Event) {
  const auto* Mouse = static_cast<QMouseEvent*>(Event);
  const QPoint Global = Mouse->globalPosition().toPoint();
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      if (Mouse->button() != Qt::LeftButton) return;
      if (isWindow() && !ProgramPlacesWindows()) {
        if (QWindow* Window = windowHandle()) Window->startSystemMove();
        return;
      }
      m_dragging = true;
      m_dragFrom = m_pos;
      m_grab = m_strip->mapTo(this, Mouse->position().toPoint());
      break;
    case QEvent::MouseMove:
      if (m_dragging) moveTo(isWindow() ? Global - m_grab : Reachable(Global - m_grab));
      break;
    case QEvent::MouseButtonRelease: {
      if (!m_dragging || Mouse->button() != Qt::LeftButton) return;
      m_dragging = false;
      // Dropped onto a dock: where it passed on its way is no floating position.
      m_pos = m_dragFrom;
      if (OnDrop && OnDrop(Global)) return;
      m_pos = isWindow() ? Global - m_grab : Reachable(Global - m_grab);
      moveTo(m_pos);
      break;
    }
    default: break;
  }
}

bool TKeypadWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == m_strip) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease: dragStrip(Event); return true;
      default: break;
    }
  }
  if (!isWindow() && Watched == parentWidget() && Event->type() == QEvent::Resize && isVisible())
    MoveToFloatingPos();
  return QFrame::eventFilter(Watched, Event);
}
