#include "platform/WindowRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#ifdef VENTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>
#endif

bool ProgramPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

#ifdef VENTREL_HAVE_XCB
namespace {

xcb_atom_t atom(xcb_connection_t* C, const char* Name) {
  xcb_intern_atom_reply_t* Reply =
      xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(qstrlen(Name)), Name), nullptr);
  const xcb_atom_t A = Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(Reply);
  return A;
}

}  // namespace
#endif

void KeepOffTaskbar(QWidget* Window) {
#ifdef VENTREL_HAVE_XCB
  auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!X11 || !X11->connection()) return;
  xcb_connection_t* C = X11->connection();
  const auto Id = xcb_window_t(Window->winId());
  const xcb_atom_t State = atom(C, "_NET_WM_STATE");
  if (State == XCB_ATOM_NONE) return;
  // Qt merges its own states into what the property holds when it maps the window.
  std::vector<xcb_atom_t> Atoms;
  xcb_get_property_reply_t* Old =
      xcb_get_property_reply(C, xcb_get_property(C, 0, Id, State, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (Old && Old->format == 32 && Old->type == XCB_ATOM_ATOM) {
    const auto* Data = static_cast<const xcb_atom_t*>(xcb_get_property_value(Old));
    Atoms.assign(Data, Data + xcb_get_property_value_length(Old) / 4);
  }
  std::free(Old);
  for (const char* Name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t A = atom(C, Name);
    if (A != XCB_ATOM_NONE && std::find(Atoms.begin(), Atoms.end(), A) == Atoms.end()) Atoms.push_back(A);
  }
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, Id, State, XCB_ATOM_ATOM, 32, uint32_t(Atoms.size()),
                      Atoms.data());
  xcb_flush(C);
#else
  Q_UNUSED(Window);
#endif
}

QPoint PopupPlace(const QPoint& Pointer) { return Pointer + QPoint(2, 2); }

QRect FitOnScreen(const QRect& Frame, const QRect& Available) {
  QRect R(Frame.topLeft(), Frame.size().boundedTo(Available.size()));
  R.moveLeft(std::clamp(R.left(), Available.left(), Available.left() + Available.width() - R.width()));
  R.moveTop(std::clamp(R.top(), Available.top(), Available.top() + Available.height() - R.height()));
  return R;
}

QPoint CentreOver(const QRect& OwnerFrame, const QSize& Frame, const QRect& Available) {
  QRect R(QPoint(), Frame);
  R.moveCenter(OwnerFrame.center());
  if (Available.isNull()) return R.topLeft();
  R.moveLeft(std::max(Available.left(), std::min(R.left(), Available.right() + 1 - R.width())));
  R.moveTop(std::max(Available.top(), std::min(R.top(), Available.bottom() + 1 - R.height())));
  return R.topLeft();
}

QSize FrameDecoration(const QWidget* Window, const QWidget* Guess) {
  if (Window->frameGeometry() != Window->geometry() || !Guess)
    return Window->frameGeometry().size() - Window->size();
  return Guess->frameGeometry().size() - Guess->size();
}

void PlaceFrame(QWidget* Window, const QPoint& FrameTopLeft) {
  if (Window->isVisible() && Window->windowHandle())
    Window->windowHandle()->setFramePosition(FrameTopLeft);
  else
    Window->move(FrameTopLeft);
}

void TOnScreen::Keep(QWidget* Window) {
  // The opening place and size are kept where the window fits; at a large scale factor
  // they would put most of it off the screen.
  QScreen* Screen = Window->screen();
  if (!Screen) return;
  const QRect Frame = Window->frameGeometry();
  const QRect Fit = FitOnScreen(Frame, Screen->availableGeometry());
  if (Fit == Frame) return;
  if (Fit.size() != Frame.size()) Window->resize(Window->size() - (Frame.size() - Fit.size()));
  // Where a move of a framed window lands is checked once more.
  const bool Framed = Window->isVisible() && Window->windowHandle();
  PlaceFrame(Window, Fit.topLeft());
  if (Framed) m_checkFit = m_fitMoves++ < 2;
}

void TOnScreen::Moved(QWidget* Window) {
  // A move of Keep's own, now done: the window manager may have put it elsewhere.
  if (std::exchange(m_checkFit, false)) Keep(Window);
}

QPoint KeepHandleOnScreen(const QRect& Frame, const QRect& Handle, const QRect& Available) {
  const int Reach = std::max(1, Handle.width() / 2);
  const int MinLeft = Available.left() - Handle.left() - Handle.width() + Reach;
  const int MaxLeft = Available.right() + 1 - Handle.left() - Reach;
  const int MinTop = Available.top() - Handle.top();
  const int MaxTop = Available.bottom() + 1 - Handle.top() - Handle.height();
  return {std::clamp(Frame.left(), MinLeft, std::max(MinLeft, MaxLeft)),
          std::clamp(Frame.top(), MinTop, std::max(MinTop, MaxTop))};
}

QPoint ClientPos(const QWidget* Window) {
  return Window->isWindow() ? Window->geometry().topLeft() : Window->mapToGlobal(QPoint(0, 0));
}

void TClientPlacement::Move(QWidget* Window, const QPoint& Pos) {
  m_asked = Pos;
  if (ClientPos(Window) == Pos) return;
  // The window system confirms each move later, possibly after newer ones were asked for;
  // those confirmations are no moves of the user's.
  if (Window->isVisible()) {
    if (m_requested.size() > 32) m_requested.removeFirst();
    m_requested.append(Pos);
  }
  // A window's position in Qt is its frame's, as far as Qt knows the frame.
  Window->move(Pos - (ClientPos(Window) - Window->pos()));
}

bool TClientPlacement::Moved(QWidget* Window) {
  const QPoint Now = ClientPos(Window);
  const int Ours = m_requested.indexOf(Now);
  if (Ours >= 0) {
    m_requested.remove(0, Ours + 1);
    if (Now == m_asked) m_checks = 0;
    return true;
  }
  // Shown anew, the window landed elsewhere than asked: the manager framed it around the
  // place asked for (twm), or placed it itself (fluxbox). Ask again, now with its frame known.
  if (m_checks > 0 && Now != m_asked) {
    --m_checks;
    Move(Window, m_asked);
    return true;
  }
  m_checks = 0;
  return false;
}
