// What a user of the desktop program waits for on a real X server (run it on an Xvfb with a
// window manager; ./benchmark sets one up). For every key: the time from the key to the
// window title's change and the Calc's repaint, and the program's CPU time (all its threads)
// for the key and whatever the key set off.
//   x_bench keys PROGRAM LINES RUNS [SHAPES]   pastes LINES amounts into the program's Calc through the
//       clipboard; types Backspace and "5" at the end and Delete and "1" at the top, RUNS times
//       each; makes and mends a fault the tokenizer reports; opens a bracket on a new line,
//       types in it and closes it; types in another Calc and then in the big one again;
//       empties the Calc (Ctrl+A, Delete) and undoes it; pastes the column ending in a line
//       break and types on its empty last line; pastes and clears it a few times. The first
//       key after each change of shape is a figure of its own, never part of a median. Also
//       the resident size the paste added, per line, and what each paste-and-clear cycle adds.
//       SHAPES, a comma-separated list of end, top, fault, bracket, other, undo, break and
//       cycles, measures only those after the paste (all of them by default).
//   x_bench line PROGRAM TERMS RUNS TIMEOUT   pastes TERMS terms as lines, then as one line
//       ("1+1+…+1"), and types at the end of that line; TIMEOUT seconds for each step.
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
  // Takes the clipboard back after another owner had it.
  void own() { XSetSelectionOwner(dpy, m_clipboard, m_window, CurrentTime); }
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

enum : unsigned { Ctrl = 1, Shift = 2 };

void key(KeySym sym, unsigned mods = 0) {
  const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
  const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (mods & Ctrl) XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
  if (mods & Shift) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, 1);  // a millisecond later, as a hand lets go
  if (mods & Shift) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
  if (mods & Ctrl) XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
  XFlush(dpy);
}

// For finding where a figure's time goes: with X_BENCH_PERF_CTL and X_BENCH_PERF_ACK naming the
// control and acknowledgement fifos of a `perf record -D -1 --control fifo:CTL,ACK` attached to
// the program, perf samples only while the figure named by X_BENCH_PROFILE is measured.
void profile(const char* figure, bool on) {
  const char* ctl = std::getenv("X_BENCH_PERF_CTL");
  const char* ack = std::getenv("X_BENCH_PERF_ACK");
  const char* wanted = std::getenv("X_BENCH_PROFILE");
  if (!ctl || !ack || !wanted || std::strcmp(wanted, figure) != 0) return;
  std::ofstream(ctl) << (on ? "enable" : "disable") << std::endl;
  std::string answer;
  std::ifstream(ack) >> answer;  // perf has switched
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

// The clipboard the program pastes from; whoever owns it last serves it.
ClipboardOwner* clipboard = nullptr;
bool serveTheClipboard(const XEvent& e) { return clipboard && clipboard->handle(e); }

// A key (or a shortcut) as the user waits for it: wall time from the key to the repaint and,
// when the key changes it, the new title; the program's CPU time for it and whatever it set
// off. A key that leaves the title as it was (one more digit in a faulty Calc, a closing
// bracket that was implied) is done once repainted.
struct Figure {
  double wall = 0;
  double cpu = 0;
  bool measured = false;  // a shape left out has none
};

class Session {
 public:
  Session(pid_t pid, Window client) : m_pid(pid), m_client(client) {
    XSelectInput(dpy, client, PropertyChangeMask);
    m_damage = XDamageCreate(dpy, client, XDamageReportNonEmpty);
  }

  void idle(double ms) {
    waitFor(ms, [](const XEvent&) { return false; });
  }
  std::string currentTitle() const { return title(m_client); }
  double rss() const { return rssBytes(m_pid); }

  Figure press(KeySym sym, unsigned mods = 0, double timeoutMs = 60000) {
    // Damage reports only when its region turns non-empty: empty it before the key.
    XDamageSubtract(dpy, m_damage, None, None);
    XSync(dpy, False);
    idle(0);
    const double cpu0 = cpuMs(m_pid);
    const double t0 = nowMs();
    key(sym, mods);
    double titled = 0, drawn = 0;
    for (;;) {
      const double now = nowMs();
      if (drawn && (titled || now - drawn > TitleGraceMs)) break;
      if (now - t0 > timeoutMs) break;
      waitFor(20, [&](const XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.atom == netWmName() && !titled) titled = nowMs();
        if (e.type == damageEvent + XDamageNotify) {
          XDamageSubtract(dpy, m_damage, None, None);
          if (!drawn) drawn = nowMs();
        }
        return drawn && titled;
      });
    }
    idle(100);  // what the key set off for later (line widths, the refresh)
    if (std::getenv("X_BENCH_TRACE"))  // what each key did, for checking a new scenario
      std::fprintf(stderr, "%s%s%s: %s\n", mods & Ctrl ? "Ctrl+" : "", mods & Shift ? "Shift+" : "",
                   XKeysymToString(sym), currentTitle().c_str());
    Figure f;
    f.measured = true;
    f.cpu = cpuMs(m_pid) - cpu0;
    if (!drawn) {
      std::fprintf(stderr, "x_bench: a key brought no repaint in %.0f ms (title %s)\n", timeoutMs,
                   currentTitle().c_str());
      f.wall = timeoutMs;
    } else {
      f.wall = std::max(drawn, titled) - t0;
    }
    return f;
  }

  // Ctrl+V, done when the title shows a result other than before; the CPU includes the work
  // deferred to the idle moments after it (line widths). Negative wall time: never done.
  Figure paste(double timeoutMs) {
    const std::string before = currentTitle();
    const double cpu0 = cpuMs(m_pid);
    key(XK_v, Ctrl);
    const double t0 = nowMs();
    const bool pasted = waitFor(timeoutMs, [&](const XEvent& e) {
      if (e.type == damageEvent + XDamageNotify) XDamageSubtract(dpy, m_damage, None, None);
      return e.type == PropertyNotify && e.xproperty.atom == netWmName() && currentTitle() != before;
    });
    Figure f;
    f.measured = true;
    f.wall = pasted ? nowMs() - t0 : -1;
    idle(1000);  // the deferred work of the paste is done
    f.cpu = cpuMs(m_pid) - cpu0;
    return f;
  }

  // Ctrl+A, Delete: the Calc emptied.
  Figure clear() {
    key(XK_a, Ctrl);
    idle(50);
    return press(XK_Delete, 0, 60000);
  }

 private:
  static constexpr double TitleGraceMs = 400;
  static Atom netWmName() {
    static const Atom a = XInternAtom(dpy, "_NET_WM_NAME", False);
    return a;
  }
  pid_t m_pid;
  Window m_client;
  Damage m_damage = 0;
};

// Medians of a series of keys, and the series' first key apart: it follows a change of the
// Calc's shape, which may cost what the keys after it do not.
struct Series {
  std::vector<double> wall, cpu;
  void add(const Figure& f) {
    wall.push_back(f.wall);
    cpu.push_back(f.cpu);
  }
};

void print(const char* name, const Figure& f) {
  if (!f.measured) return;
  std::printf("x %s: %.2f ms\n", name, f.wall);
  std::printf("x %s cpu: %.2f ms\n", name, f.cpu);
}
void print(const char* name, const Series& s) {
  if (s.cpu.empty()) return;
  std::printf("x %s: %.2f ms\n", name, median(s.wall));
  std::printf("x %s cpu: %.2f ms\n", name, median(s.cpu));
}

pid_t startProgram(const char* program, Window& client) {
  XSelectInput(dpy, root, SubstructureNotifyMask);
  const pid_t pid = spawn(program);
  client = startAndFind(pid);
  if (!client) {
    std::fprintf(stderr, "x_bench: no window of %s\n", program);
    stop(pid);
    return 0;
  }
  serveClipboard = serveTheClipboard;
  return pid;
}

// Amounts like a statement's, LINES of them; the last one whole: Backspace on it changes the
// result in its leading digits, which the shown result keeps at any size.
std::string column(int lines) {
  std::string text;
  text.reserve(size_t(lines) * 9);
  for (int i = 1; i < lines; ++i) text += "12345.67\n";
  text += "12345";
  return text;
}

int keys(const char* program, int lines, int runs, const char* shapes) {
  const auto wanted = [&](const char* shape) {
    if (!shapes) return true;
    const std::string list = std::string(",") + shapes + ",";
    return list.find(std::string(",") + shape + ",") != std::string::npos;
  };
  Window client = 0;
  const pid_t pid = startProgram(program, client);
  if (!pid) return 1;
  Session app(pid, client);
  app.idle(500);  // the window settles and takes the focus

  ClipboardOwner owner(column(lines));
  clipboard = &owner;
  const double rssBefore = app.rss();
  const Figure pasted = app.paste(600000);
  if (pasted.wall < 0) {
    std::fprintf(stderr, "x_bench: the paste never showed a result\n");
    stop(pid);
    return 1;
  }
  const double rssPasted = app.rss();

  // At the end: Backspace, then "5" back; each changes the shown result. The first key after
  // the paste apart.
  const Figure firstAfterPaste = app.press(XK_BackSpace);
  app.press(XK_5);
  Series back, type;
  for (int run = 0; run < runs && wanted("end"); ++run) {
    back.add(app.press(XK_BackSpace));
    type.add(app.press(XK_5));
  }

  // At the top, where every line after the edit moves: Delete the first "1", then type it back.
  Series topType, topDelete;
  if (wanted("top")) {
    key(XK_Home, Ctrl);
    app.idle(300);
    for (int run = 0; run < runs; ++run) {
      topDelete.add(app.press(XK_Delete));
      topType.add(app.press(XK_1));
      key(XK_Left);  // back before the "1" again
      app.idle(50);
    }
    key(XK_End, Ctrl);
    app.idle(300);
  }

  // A fault the tokenizer reports ("12345.."), the keys typed while it stays, the key that
  // mends it.
  Figure faultFirst, faultMended;
  Series faulty;
  if (wanted("fault")) {
    app.press(XK_period);
    faultFirst = app.press(XK_period);
    for (int run = 0; run < runs; ++run) {
      faulty.add(app.press(XK_1));
      faulty.add(app.press(XK_BackSpace));
    }
    app.press(XK_BackSpace);
    faultMended = app.press(XK_BackSpace);
  }

  // A bracket opened on a new last line: "(" apart, the keys while it is open ("1+1+…"),
  // the closing ")" apart; then all of it taken back.
  Figure openFirst, closing;
  Series open;
  if (wanted("bracket")) {
    app.press(XK_Return);
    openFirst = app.press(XK_9, Shift);
    for (int run = 0; run < runs; ++run) {
      open.add(app.press(XK_1));
      open.add(app.press(XK_KP_Add));
    }
    open.add(app.press(XK_1));
    closing = app.press(XK_0, Shift, 60000);
    for (int i = 0; i < 2 * runs + 4; ++i) app.press(XK_BackSpace, 0, 60000);
  }

  // Another Calc typed in, then the first key back in the big one (Up from the new Calc's only
  // line lands on the big Calc's last).
  Figure backInBig;
  if (wanted("other")) {
    key(XK_n, Ctrl);
    app.idle(300);
    app.press(XK_7);
    app.press(XK_Up);
    key(XK_End);
    app.idle(300);
    profile("first key back after another Calc", true);
    backInBig = app.press(XK_5, 0, 60000);
    profile("first key back after another Calc", false);
    app.press(XK_BackSpace);
  }

  // Ctrl+A, Delete, then Undo brings the million lines back.
  Series cleared, undone;
  for (int run = 0; run < std::max(3, runs / 2) && wanted("undo"); ++run) {
    if (run == 0) profile("delete of all lines", true);
    cleared.add(app.clear());
    if (run == 0) profile("delete of all lines", false);
    if (run == 0) profile("first undo of delete of all lines", true);
    undone.add(app.press(XK_z, Ctrl, 60000));
    if (run == 0) profile("first undo of delete of all lines", false);
  }

  // A column that ends in a line break, as text copied from a file does: the first key on its
  // empty last line.
  Figure afterBreak;
  ClipboardOwner ending(column(lines) + "\n");
  if (wanted("break")) {
    app.clear();
    clipboard = &ending;
    app.paste(600000);
    profile("first key after a column ending in a line break", true);
    afterBreak = app.press(XK_5, 0, 60000);
    profile("first key after a column ending in a line break", false);
    app.press(XK_BackSpace, 0, 60000);
  }

  // Paste and clear, again and again: each cycle is to leave the resident size as it was.
  owner.own();
  clipboard = &owner;
  constexpr int Cycles = 6;
  Series pastes;
  std::vector<double> rssCycles;
  for (int c = 0; c < Cycles && wanted("cycles"); ++c) {
    app.clear();
    profile("paste of the column", true);
    pastes.add(app.paste(600000));
    profile("paste of the column", false);
    rssCycles.push_back(app.rss());
  }
  stop(pid);
  serveClipboard = nullptr;
  clipboard = nullptr;

  std::printf("x paste %d lines: %.1f ms\n", lines, pasted.wall);
  print("paste of the column", pastes);
  std::printf("x resident bytes per line of a %d-line Calc: %.1f\n", lines, (rssPasted - rssBefore) / lines);
  // From the second cycle on: the first may leave buffers that later cycles reuse.
  if (!rssCycles.empty())
    std::printf("x resident bytes per paste-and-clear cycle: %.0f\n",
                (rssCycles.back() - rssCycles[1]) / double(rssCycles.size() - 2));
  for (size_t c = 0; c < rssCycles.size(); ++c)
    std::printf("x resident after paste-and-clear cycle %zu: %.0f MB\n", c + 1, rssCycles[c] / 1e6);
  print("first key after the paste", firstAfterPaste);
  const std::string n = "key " + std::to_string(lines) + " lines";
  print(n.c_str(), type);
  print((n + " backspace").c_str(), back);
  print((n + " type-top").c_str(), topType);
  print((n + " delete-top").c_str(), topDelete);
  print("first key after a column ending in a line break", afterBreak);
  print("key making a tokenizer fault", faultFirst);
  print("key with a tokenizer fault", faulty);
  print("key mending the tokenizer fault", faultMended);
  print("key opening a bracket", openFirst);
  print("key with an open bracket", open);
  print("key closing the bracket", closing);
  print("first key back after another Calc", backInBig);
  print("delete of all lines", cleared);
  print("undo of delete of all lines", undone);
  if (!undone.cpu.empty())
    print("first undo of delete of all lines", Figure{undone.wall.front(), undone.cpu.front(), true});
  return 0;
}

// One long line of TERMS terms ("1+1+…+1") against the same terms as lines: the paste of each,
// then keys at the end of the line. Each step may take up to TIMEOUT seconds.
int line(const char* program, int terms, int runs, double timeoutS) {
  Window client = 0;
  const pid_t pid = startProgram(program, client);
  if (!pid) return 1;
  Session app(pid, client);
  app.idle(500);
  const double timeoutMs = timeoutS * 1000;

  std::string lines, chain;
  lines.reserve(size_t(terms) * 2);
  chain.reserve(size_t(terms) * 2);
  for (int i = 0; i < terms; ++i) {
    lines += i ? "\n1" : "1";
    chain += i ? "+1" : "1";
  }
  ClipboardOwner asLines(lines);
  clipboard = &asLines;
  const Figure pastedLines = app.paste(timeoutMs);
  app.clear();
  ClipboardOwner asChain(chain);
  clipboard = &asChain;
  profile("paste terms on one line", true);
  const Figure pastedChain = app.paste(timeoutMs);
  profile("paste terms on one line", false);
  std::printf("x paste %d terms as lines cpu: %.1f ms\n", terms, pastedLines.cpu);
  if (pastedChain.wall < 0) {
    std::printf("x paste %d terms on one line: timeout %.0f s\n", terms, timeoutS);
  } else {
    std::printf("x paste %d terms on one line: %.1f ms\n", terms, pastedChain.wall);
    std::printf("x paste %d terms on one line cpu: %.1f ms\n", terms, pastedChain.cpu);
    profile("first key on one line", true);
    const Figure first = app.press(XK_5, 0, timeoutMs);
    profile("first key on one line", false);
    Series keys;
    profile("key on one line", true);
    for (int run = 0; run < runs && first.wall < timeoutMs; ++run) {
      keys.add(app.press(XK_BackSpace, 0, timeoutMs));
      keys.add(app.press(XK_5, 0, timeoutMs));
    }
    profile("key on one line", false);
    print("first key on one line", first);
    if (!keys.wall.empty()) print("key on one line", keys);
  }
  stop(pid);
  serveClipboard = nullptr;
  clipboard = nullptr;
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
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "keys") == 0)
    rc = keys(argv[2], std::atoi(argv[3]), std::max(1, std::atoi(argv[4])), argc == 6 ? argv[5] : nullptr);
  else if (argc == 6 && std::strcmp(argv[1], "line") == 0)
    rc = line(argv[2], std::atoi(argv[3]), std::max(1, std::atoi(argv[4])), std::atof(argv[5]));
  else if (argc == 5 && std::strcmp(argv[1], "start") == 0)
    rc = start(std::max(1, std::atoi(argv[2])), argv[3], argv[4]);
  else
    std::fprintf(
        stderr,
        "usage: x_bench keys PROGRAM LINES RUNS [SHAPES] | x_bench line PROGRAM TERMS RUNS TIMEOUT | "
        "x_bench start RUNS PROGRAM OTHER\n");
  XCloseDisplay(dpy);
  return rc;
}
