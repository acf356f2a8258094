#include "platform/WindowRules.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef VENTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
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
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, Id, State, XCB_ATOM_ATOM, 32, uint32_t(Atoms.size()), Atoms.data());
  xcb_flush(C);
#else
  Q_UNUSED(Window);
#endif
}
