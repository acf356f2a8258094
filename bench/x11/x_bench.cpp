// What a user of the desktop program waits for on a real X server (run it on an Xvfb with a
// window manager; ./benchmark sets one up):
//   x_bench keys PROGRAM LINES RUNS   pastes LINES amounts into the program's Calc through the
//       clipboard, then types Backspace and "5" at the end, and Delete and "1" at the top, RUNS
//       times each: per key, the time
//       from the key to the window title's change and the Calc's repaint, and the program's
//       CPU time (all its threads) for the key and whatever the key set off; and the
//       resident size the paste added, per line.
//   x_bench start RUNS PROGRAM OTHER  exec to the window mapped, the two programs taking turns:
//       wall and CPU time of each.
// Medians; every figure is one line "NAME: VALUE [ms]".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

Display* dpy = nullptr;
Window root = 0;
int damageEvent = 0;
// The program asks for the clipboard's contents at any time (its commands' states depend on
// them) and waits for the answer: every wait serves it.
bool (*serveClipboard)(const XEvent& e) = nullptr;

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of every thread of the process so far, from the scheduler's own count (ns).
double cpuMs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  double sum = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(dir + "/" + e->d_name + "/schedstat");
    double ns = 0;
    if (in >> ns) sum += ns / 1e6;
  }
  closedir(d);
  return sum;
}

// Resident size of the process now, in bytes.
double rssBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  double kb = 0;
  while (in >> field)
    if (field == "VmRSS:") {
      in >> kb;
      break;
    }
  return kb * 1024;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

pid_t spawn(const char* program) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Its messages would interleave with the figures.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp(program, program, static_cast<char*>(nullptr));
    std::perror(program);
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Waits for the next event that pred accepts, up to timeoutMs; false on timeout.
template <typename Pred>
bool waitFor(double timeoutMs, Pred pred) {
  const double end = nowMs() + timeoutMs;
  const int fd = ConnectionNumber(dpy);
  for (;;) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (serveClipboard && serveClipboard(e)) continue;
      if (pred(e)) return true;
    }
    const double left = end - nowMs();
    if (left <= 0) return false;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{long(left / 1000), long(std::fmod(left, 1000.0) * 1000)};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
}

pid_t windowPid(Window w) {
  static const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1)
    pid = pid_t(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// The mapped top-level window of pid, below the window manager's frame.
Window findClient(Window w, pid_t pid) {
  XWindowAttributes a;
  if (windowPid(w) == pid && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
  Window r, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findClient(children[i], pid);
  if (children) XFree(children);
  return found;
}

std::string title(Window w) {
  static const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string s;
  if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data)
    s.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return s;
}

// Serves the clipboard: Text to whoever asks, in INCR chunks when it is big.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(std::string text) : m_text(std::move(text)) {
    m_window = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    m_clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    m_targets = XInternAtom(dpy, "TARGETS", False);
    m_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    m_incr = XInternAtom(dpy, "INCR", False);
    XSetSelectionOwner(dpy, m_clipboard, m_window, CurrentTime);
    m_chunk = std::min<size_t>(size_t(XMaxRequestSize(dpy)) * 4 - 1024, 1 << 18);
  }
  // Handles the event if it belongs to the transfer.
  bool handle(const XEvent& e) {
    if (e.type == SelectionRequest && e.xselectionrequest.owner == m_window) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = r.requestor;
      reply.selection = r.selection;
      reply.target = r.target;
      reply.time = r.time;
      reply.property = r.property ? r.property : r.target;
      if (r.target == m_targets) {
        const Atom list[] = {m_targets, m_utf8};
        XChangeProperty(dpy, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 2);
      } else if (r.target == m_utf8 && m_text.size() <= m_chunk) {
        XChangeProperty(dpy, r.requestor, reply.property, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(m_text.data()), int(m_text.size()));
      } else if (r.target == m_utf8) {
        XSelectInput(dpy, r.requestor, PropertyChangeMask);
        const long size = long(m_text.size());
        XChangeProperty(dpy, r.requestor, reply.property, m_incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        m_requestor = r.requestor;
        m_property = reply.property;
        m_sent = 0;
      } else {
        reply.property = None;
      }
      XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(dpy);
      return true;
    }
    if (e.type == PropertyNotify && m_requestor && e.xproperty.window == m_requestor &&
        e.xproperty.atom == m_property && e.xproperty.state == PropertyDelete) {
      const size_t n = std::min(m_chunk, m_text.size() - m_sent);
      XChangeProperty(dpy, m_requestor, m_property, m_utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(m_text.data() + m_sent), int(n));
      m_sent += n;
      if (n == 0) {
        XSelectInput(dpy, m_requestor, NoEventMask);
        m_requestor = 0;
      }
      XFlush(dpy);
      return true;
    }
    return false;
  }

 private:
  std::string m_text;
  Window m_window = 0, m_requestor = 0;
  Atom m_clipboard, m_targets, m_utf8, m_incr, m_property = 0;
  size_t m_chunk = 0, m_sent = 0;
};

void key(KeySym sym, bool control = false) {
  const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (control) XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, 1);  // a millisecond later, as a hand lets go
  if (control) XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
  XFlush(dpy);
}

// Starts program and waits for its window; 0 when it does not come.
Window startAndFind(pid_t pid) {
  Window client = 0;
  waitFor(20000, [&](const XEvent& e) {
    if (e.type == MapNotify) client = findClient(root, pid);
    return client != 0;
  });
  for (int i = 0; i < 100 && !client; ++i) {  // the frame may be mapped before the client
    usleep(20000);
    client = findClient(root, pid);
  }
  return client;
}

int keys(const char* program, int lines, int runs) {
  XSelectInput(dpy, root, SubstructureNotifyMask);
  const pid_t pid = spawn(program);
  const Window client = startAndFind(pid);
  if (!client) {
    std::fprintf(stderr, "x_bench: no window of %s\n", program);
    stop(pid);
    return 1;
  }
  XSelectInput(dpy, client, PropertyChangeMask);
  const Damage damage = XDamageCreate(dpy, client, XDamageReportNonEmpty);
  static const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  auto idle = [&](double ms) { waitFor(ms, [](const XEvent&) { return false; }); };
  idle(500);  // the window settles and takes the focus

  std::string text;
  text.reserve(size_t(lines) * 9);
  // The last amount is whole: Backspace on it changes the result in its leading digits,
  // which the shown result keeps at any size.
  for (int i = 1; i < lines; ++i) text += "12345.67\n";
  text += "12345";
  static ClipboardOwner* clipboard = nullptr;
  ClipboardOwner owner(text);
  clipboard = &owner;
  serveClipboard = [](const XEvent& e) { return clipboard->handle(e); };
  text.clear();
  const std::string empty = title(client);
  const double rssBefore = rssBytes(pid);
  key(XK_v, true);
  const double pasteStart = nowMs();
  // Pasted when the title shows a result; the clipboard is served meanwhile.
  const bool pasted = waitFor(600000, [&](const XEvent& e) {
    if (e.type == damageEvent + XDamageNotify) XDamageSubtract(dpy, damage, None, None);
    return e.type == PropertyNotify && e.xproperty.atom == netWmName && title(client) != empty;
  });
  if (!pasted) {
    std::fprintf(stderr, "x_bench: the paste never showed a result\n");
    stop(pid);
    return 1;
  }
  const double pasteMs = nowMs() - pasteStart;
  idle(1000);  // deferred work of the paste (line widths) is done
  const double rssPasted = rssBytes(pid);

  // A key is done when the title has changed and the window was repainted after it.
  auto press = [&](KeySym sym, std::vector<double>& wait, std::vector<double>& cpus) {
    // Damage reports only when its region turns non-empty: empty it before the key.
    XDamageSubtract(dpy, damage, None, None);
    XSync(dpy, False);
    waitFor(0, [](const XEvent&) { return false; });
    const double cpu0 = cpuMs(pid);
    const double t0 = nowMs();
    key(sym);
    bool titled = false, drawn = false;
    double done = 0;
    waitFor(5000, [&](const XEvent& e) {
      if (e.type == PropertyNotify && e.xproperty.atom == netWmName) titled = true;
      if (e.type == damageEvent + XDamageNotify) {
        XDamageSubtract(dpy, damage, None, None);
        drawn = true;
      }
      if (titled && drawn) done = nowMs();
      return titled && drawn;
    });
    idle(100);  // what the key set off for later (line widths, the refresh)
    const double cpu = cpuMs(pid) - cpu0;
    if (!done) std::fprintf(stderr, "x_bench: a key brought %s (title %s)\n", titled ? "no repaint" : drawn ? "no new title" : "nothing", title(client).c_str());
    wait.push_back(done ? done - t0 : 5000);
    cpus.push_back(cpu);
  };
  // At the end: Backspace, then "5" back; each changes the shown result.
  std::vector<double> waitType, waitBack, cpuType, cpuBack;
  for (int run = 0; run < runs; ++run) {
    press(XK_BackSpace, waitBack, cpuBack);
    press(XK_5, waitType, cpuType);
  }
  // At the top, where every line after the edit moves: Delete the first "1", then type it back.
  key(XK_Home, true);
  idle(300);
  std::vector<double> waitTopType, waitTopDelete, cpuTopType, cpuTopDelete;
  for (int run = 0; run < runs; ++run) {
    press(XK_Delete, waitTopDelete, cpuTopDelete);
    press(XK_1, waitTopType, cpuTopType);
    key(XK_Left);  // back before the "1" again
    idle(50);
  }
  stop(pid);
  serveClipboard = nullptr;
  std::printf("x paste %d lines: %.1f ms\n", lines, pasteMs);
  std::printf("x resident bytes per line of a %d-line Calc: %.1f\n", lines, (rssPasted - rssBefore) / lines);
  std::printf("x key %d lines: %.2f ms\n", lines, median(waitType));
  std::printf("x key %d lines cpu: %.2f ms\n", lines, median(cpuType));
  std::printf("x key %d lines backspace: %.2f ms\n", lines, median(waitBack));
  std::printf("x key %d lines backspace cpu: %.2f ms\n", lines, median(cpuBack));
  std::printf("x key %d lines type-top: %.2f ms\n", lines, median(waitTopType));
  std::printf("x key %d lines type-top cpu: %.2f ms\n", lines, median(cpuTopType));
  std::printf("x key %d lines delete-top: %.2f ms\n", lines, median(waitTopDelete));
  std::printf("x key %d lines delete-top cpu: %.2f ms\n", lines, median(cpuTopDelete));
  return 0;
}

int start(int runs, const char* program, const char* other) {
  XSelectInput(dpy, root, SubstructureNotifyMask);
  std::vector<double> wall[2], cpu[2];
  const char* programs[2] = {program, other};
  for (int run = 0; run < runs; ++run) {
    for (int p = 0; p < 2; ++p) {
      XSync(dpy, True);
      const double t0 = nowMs();
      const pid_t pid = spawn(programs[p]);
      bool mapped = waitFor(20000, [&](const XEvent& e) { return e.type == MapNotify; });
      const double t1 = nowMs();
      const double c = cpuMs(pid);
      stop(pid);
      if (!mapped) {
        std::fprintf(stderr, "x_bench: %s mapped no window\n", programs[p]);
        return 1;
      }
      wall[p].push_back(t1 - t0);
      cpu[p].push_back(c);
      waitFor(200, [](const XEvent&) { return false; });  // the window manager tidies up
    }
  }
  for (int p = 0; p < 2; ++p) {
    const char* name = p ? "start other" : "start";
    std::printf("x %s: %.1f ms\n", name, median(wall[p]));
    std::printf("x %s cpu: %.1f ms\n", name, median(cpu[p]));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "x_bench: no X display\n");
    return 2;
  }
  root = DefaultRootWindow(dpy);
  int damageError = 0;
  int major = 1, minor = 1;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError) || !XDamageQueryVersion(dpy, &major, &minor)) {
    std::fprintf(stderr, "x_bench: the X server has no DAMAGE extension\n");
    return 2;
  }
  int rc = 2;
  if (argc == 5 && std::strcmp(argv[1], "keys") == 0)
    rc = keys(argv[2], std::atoi(argv[3]), std::max(1, std::atoi(argv[4])));
  else if (argc == 5 && std::strcmp(argv[1], "start") == 0)
    rc = start(std::max(1, std::atoi(argv[2])), argv[3], argv[4]);
  else
    std::fprintf(stderr, "usage: x_bench keys PROGRAM LINES RUNS | x_bench start RUNS PROGRAM OTHER\n");
  XCloseDisplay(dpy);
  return rc;
}
