#include "E2e.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace E2e {
namespace {

pid_t g_xvfb = 0;
pid_t g_wm = 0;
QString g_display;
QByteArray g_wmName;
QByteArray g_runtimeDir;  // weston's socket lives here
constexpr const char* WaylandSocket = "ventrel-e2e";
QString g_skip = QStringLiteral("the display was never started");
QByteArray g_childScale;

// Starts a server process that dies with us; `keepFd` stays open in the child.
pid_t Spawn(const QByteArray& program, const QList<QByteArray>& args, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  dup2(devnull, 1);
  dup2(devnull, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> argv{const_cast<char*>(program.constData())};
  for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  execv(program.constData(), argv.data());
  _exit(127);
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = 0;
      return;
    }
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

QString StartServers() {
  const QByteArray xvfb = QStandardPaths::findExecutable("Xvfb").toLocal8Bit();
  const QByteArray wm = QStandardPaths::findExecutable(QString::fromLatin1(g_wmName)).toLocal8Bit();
  for (const char* tool : {"xdotool", "xprop", "setxkbmap"})
    if (QStandardPaths::findExecutable(tool).isEmpty())
      return QStringLiteral("%1 is not installed (tools/deps.sh installs it); end-to-end tests skipped")
          .arg(tool);
  if (xvfb.isEmpty() || wm.isEmpty())
    return QStringLiteral(
               "Xvfb or %1 is not installed (tools/deps.sh installs them); end-to-end tests skipped")
        .arg(QString::fromLatin1(g_wmName));
  if (Wayland() &&
      !QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
    return QStringLiteral("Qt's Wayland platform (qt6-wayland) is not installed; Wayland tests skipped");

  // -displayfd lets the server pick a free display number, so suites can run side by side.
  // -noreset: without it the server resets, keyboard layout and all, whenever its last client
  // disconnects, which is what undoes a setxkbmap run between two clients.
  int fds[2];
  if (pipe(fds) != 0) return QStringLiteral("pipe failed");
  g_xvfb = Spawn(xvfb,
                 {"-displayfd", QByteArray::number(fds[1]), "-screen", "0", "2600x1700x24", "-nolisten",
                  "tcp", "-noreset"},
                 fds[1]);
  close(fds[1]);
  QByteArray number;
  pollfd p{fds[0], POLLIN, 0};
  while (!number.contains('\n') && poll(&p, 1, 20000) > 0) {
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, n);
  }
  close(fds[0]);
  if (number.trimmed().isEmpty()) return QStringLiteral("Xvfb did not report a display number");
  g_display = ":" + QString::fromLatin1(number.trimmed());
  qputenv("DISPLAY", g_display.toLocal8Bit());

  if (Wayland()) {
    // Weston shows its output as a window of the X server, and takes the keyboard and the
    // mouse of that window for its own clients: xdotool drives Wayland clients so.
    char dir[] = "/tmp/ventrel-e2e-XXXXXX";
    if (!mkdtemp(dir)) return QStringLiteral("no runtime folder for weston");
    g_runtimeDir = dir;
    qputenv("XDG_RUNTIME_DIR", g_runtimeDir);
    g_wm = Spawn(wm, {"--backend=x11-backend.so", QByteArray("--socket=") + WaylandSocket, "--width=1600",
                      "--height=1000", "--idle-time=0"});
    const QByteArray socket = g_runtimeDir + "/" + WaylandSocket;
    const bool up = WaitFor([&] { return access(socket.constData(), F_OK) == 0; }, 20000);
    if (!up) return QStringLiteral("weston did not start on %1").arg(g_display);
    usleep(1000000);  // its desktop shell comes up after the socket
    return QString();
  }
  QList<QByteArray> wmArgs;
  if (g_wmName == "twm") {
    // twm grabs the whole server while it moves a window by an outline, and xdotool can then
    // neither move the pointer nor let go: its own configuration, moving windows whole.
    static QTemporaryFile config(QDir::tempPath() + "/ventrel-e2e-twmrc-XXXXXX");
    QFile system("/etc/X11/twm/system.twmrc");
    if (!config.open() || !system.open(QIODevice::ReadOnly))
      return QStringLiteral("no configuration for twm");
    config.write("OpaqueMove\nNoGrabServer\n" + system.readAll());
    config.flush();
    wmArgs = {"-f", QFile::encodeName(config.fileName())};
  }
  g_wm = Spawn(wm, wmArgs);
  // The window manager is ready once it manages the root window: it has then selected the
  // redirection of the root's children, which the root's attributes show. (twm announces
  // nothing else there, and its font warnings go nowhere.)
  const bool wmUp = WaitFor(
      [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool managed = false;
        if (!xcb_connection_has_error(c)) {
          const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
          xcb_get_window_attributes_reply_t* a =
              xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
          managed = a && (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
          std::free(a);
        }
        xcb_disconnect(c);
        return managed;
      },
      20000);
  if (!wmUp) return QStringLiteral("%1 did not start on %2").arg(QString::fromLatin1(g_wmName), g_display);
  return QString();
}

}  // namespace

void StartDisplay() {
  g_wmName = qgetenv("VENTREL_E2E_WM");
  if (g_wmName.isEmpty()) g_wmName = "openbox";
  // The program under test gets the suite's scale factor; this process reads device pixels.
  g_childScale = qgetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
  g_skip = StartServers();
  qputenv("QT_QPA_PLATFORM", g_skip.isEmpty() ? "xcb" : "offscreen");
}

void StopDisplay() {
  Stop(g_wm);
  Stop(g_xvfb);
  if (!g_runtimeDir.isEmpty()) QDir(QString::fromLocal8Bit(g_runtimeDir)).removeRecursively();
}

bool Wayland() { return g_wmName == "weston"; }

QString DisplayName() { return g_display; }
QString SkipReason() { return g_skip; }

double Scale() {
  bool ok = false;
  const double s = g_childScale.toDouble(&ok);
  return ok && s > 0 ? s : 1.0;
}

int Px(int length) { return qRound(length * Scale()); }

QString Run(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(1000);
    return QString();
  }
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  return out.isNull() ? QStringLiteral("") : out;
}

QString Xdo(const QStringList& args) { return Run(QStringLiteral("xdotool"), args); }

void Keys(const QStringList& keys) { Xdo(QStringList{"key", "--delay", "40"} + keys); }

void Type(const QString& text) { Xdo({"type", "--delay", "40", text}); }

void MouseMove(QPoint p) { Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())}); }

void Drag(QPoint from, QPoint to) {
  QStringList args{"mousemove",
                   QString::number(from.x()),
                   QString::number(from.y()),
                   "sleep",
                   "0.2",
                   "mousedown",
                   "1",
                   "sleep",
                   "0.2"};
  constexpr int Steps = 12;
  for (int i = 1; i <= Steps; ++i) {
    const QPoint at = from + (to - from) * i / Steps;
    args << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.05";
  }
  args << "sleep" << "0.3" << "mouseup" << "1" << "sleep" << "0.2";
  Xdo(args);
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    if (QCoreApplication::instance())
      QTest::qWait(100);
    else
      usleep(100000);
  }
  return true;
}

QImage Grab(const QRect& area) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QImage();
  const QRect r = area.isNull() ? screen->geometry() : area;
  return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QImage GrabSettled(const QRect& area) {
  QImage last = Grab(area);
  for (int i = 0; i < 50; ++i) {
    QTest::qWait(150);
    QImage next = Grab(area);
    if (next == last) return next;
    last = next;
  }
  return last;
}

QRect Geometry(const QString& window) {
  // xwininfo, since xdotool counts the window manager's frame twice in the position.
  const QString out = Run("xwininfo", {"-id", window});
  QRect r;
  for (QString line : out.split('\n')) {
    line = line.trimmed();
    const int v = line.section(':', 1).trimmed().toInt();
    if (line.startsWith("Absolute upper-left X:")) r.moveLeft(v);
    if (line.startsWith("Absolute upper-left Y:")) r.moveTop(v);
    if (line.startsWith("Width:")) r.setWidth(v);
    if (line.startsWith("Height:")) r.setHeight(v);
  }
  return r;
}

bool Ewmh() {
  return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(QLatin1String("window id"));
}

QString ActiveWindow() {
  // A manager without the desktop hints (twm) tells of no active window: the one holding the
  // keyboard is it.
  return Xdo({Ewmh() ? "getactivewindow" : "getwindowfocus"}).trimmed();
}

void Activate(const QString& window) {
  if (Ewmh())
    Xdo({"windowactivate", "--sync", window});
  else
    Xdo({"windowfocus", "--sync", window});
}

QString Title(const QString& window) {
  QString t = Xdo({"getwindowname", window});
  if (t.endsWith('\n')) t.chop(1);
  return t;
}

QStringList VisibleWindows(qint64 pid) {
  return Xdo({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""})
      .split('\n', Qt::SkipEmptyParts);
}

QList<int> FrameExtents(const QString& window) {
  // Measured from the window tree: the frame is the client's ancestor just below the root,
  // border included. Not every manager sets _NET_FRAME_EXTENTS (twm does not).
  xcb_connection_t* c = xcb_connect(DisplayName().toLocal8Bit().constData(), nullptr);
  QList<int> e{0, 0, 0, 0};
  const xcb_window_t client = window.toUInt();
  xcb_window_t frame = client;
  for (int depth = 0; depth < 16 && !xcb_connection_has_error(c); ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
    if (!tree) break;
    const bool top = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (top) break;
    frame = parent;
  }
  if (frame != client) {
    xcb_get_geometry_reply_t* f = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    const QRect inner = Geometry(window);
    if (f) {
      const QRect outer(f->x, f->y, f->width + 2 * f->border_width, f->height + 2 * f->border_width);
      e = {inner.left() - outer.left(), outer.right() - inner.right(), inner.top() - outer.top(),
           outer.bottom() - inner.bottom()};
    }
    std::free(f);
  }
  xcb_disconnect(c);
  return e;
}

Ventrel::Ventrel(const QStringList& extraEnv) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", Wayland() ? "wayland" : "xcb");
  if (Wayland()) {
    env.insert("WAYLAND_DISPLAY", WaylandSocket);
    env.insert("XDG_RUNTIME_DIR", QString::fromLocal8Bit(g_runtimeDir));
  }
  env.insert("LC_ALL", "en_US.UTF-8");
  env.insert("LANG", "en_US.UTF-8");
  env.remove("QT_QPA_PLATFORMTHEME");
  env.remove("QT_STYLE_OVERRIDE");
  env.remove("DBUS_SESSION_BUS_ADDRESS");  // no desktop session here; the a11y test brings its own
  if (!g_childScale.isEmpty()) env.insert("QT_SCALE_FACTOR", QString::fromLatin1(g_childScale));
  // Under the leak checker: the xcb platform's D-Bus library keeps one buffer to the end.
  static QTemporaryFile supp(QDir::tempPath() + "/ventrel-e2e-lsan-XXXXXX");
  if (supp.open()) {
    supp.resize(0);
    supp.write("leak:libdbus-1.so\nleak:libfontconfig\n");
    supp.flush();
    const QString lsan = env.value("LSAN_OPTIONS");
    env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? QString() : lsan + ":") + "suppressions=" + supp.fileName());
  }
  for (const QString& kv : extraEnv) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
  m_process.setProcessEnvironment(env);
  m_process.setProcessChannelMode(QProcess::SeparateChannels);
  m_process.start(QStringLiteral(VENTREL_BINARY), {});
  if (!m_process.waitForStarted(20000)) {
    m_error = QStringLiteral("ventrel did not start: %1").arg(m_process.errorString());
    return;
  }
  if (Wayland()) {
    // No window of a Wayland client is known to the X server: the program is up once its
    // docked keypad is on the screen.
    const bool up = WaitFor(
        [this] { return !KeypadCaptions().isNull() || m_process.state() == QProcess::NotRunning; }, 30000);
    if (!up || m_process.state() == QProcess::NotRunning)
      m_error = QStringLiteral("the main window did not show: %1").arg(StandardError());
    return;
  }
  // The main window is the one titled "Ventrel" when it first shows (its Calc is empty).
  const bool shown = WaitFor(
      [this] {
        for (const QString& w : VisibleWindows(Pid()))
          if (E2e::Title(w) == "Ventrel") {
            m_main = w;
            return true;
          }
        return m_process.state() == QProcess::NotRunning;
      },
      30000);
  if (!shown || m_main.isEmpty()) {
    m_error = QStringLiteral("the main window did not show: %1").arg(StandardError());
    return;
  }
  auto active = [this] { return ActiveWindow() == m_main; };
  if (!WaitFor(active, 5000)) {
    Activate(m_main);
    if (!WaitFor(active, 10000)) m_error = QStringLiteral("the main window never became active");
  }
}

Ventrel::~Ventrel() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.kill();
  m_process.waitForFinished(5000);
}

QString Ventrel::StandardError() {
  m_stderr += m_process.readAllStandardError();
  return QString::fromLocal8Bit(m_stderr.right(3000));
}

bool Ventrel::WaitTitle(const QString& expected, int timeoutMs) const {
  return WaitFor([&] { return Title() == expected; }, timeoutMs);
}

QString Ventrel::WindowNamed(const QString& name) const {
  for (const QString& w : VisibleWindows(Pid()))
    if (w != m_main && E2e::Title(w) == name) return w;
  return QString();
}

bool IsRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

bool Near(QRgb c, QColor want, int tolerance) {
  return std::abs(qRed(c) - want.red()) <= tolerance && std::abs(qGreen(c) - want.green()) <= tolerance &&
         std::abs(qBlue(c) - want.blue()) <= tolerance;
}

QList<int> RowsWith(const QImage& image, const std::function<bool(QRgb)>& match) {
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (match(line[x])) {
        rows << y;
        break;
      }
  }
  return rows;
}

QList<QPair<int, int>> Bands(const QList<int>& rows, int gap) {
  QList<QPair<int, int>> bands;
  for (int y : rows) {
    if (!bands.isEmpty() && y - bands.last().second <= gap)
      bands.last().second = y;
    else
      bands.append({y, y});
  }
  return bands;
}

QList<int> DashedRows(const QImage& image) {
  // A separator is a row of dashes 2 pixels long every 4 pixels (scaled), all of one grey;
  // no glyph row comes close to a dozen of them at that exact spacing.
  const int period = Px(4);
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::map<QRgb, QList<int>> starts;  // short runs by colour
    int x = 0;
    while (x < image.width()) {
      const QRgb c = line[x];
      const bool grey = std::abs(qRed(c) - qGreen(c)) < 6 && std::abs(qGreen(c) - qBlue(c)) < 6 &&
                        qRed(c) > 60 && qRed(c) < 215;
      if (!grey) {
        ++x;
        continue;
      }
      int end = x;
      while (end < image.width() && line[end] == c) ++end;
      if (end - x <= period - 1) starts[c] << x;
      x = end;
    }
    // The longest chain of dashes, each one period after the last.
    int even = 0;
    for (const auto& [color, xs] : starts) {
      int chain = 0;
      for (int i = 1; i < xs.size(); ++i) {
        chain = std::abs(xs[i] - xs[i - 1] - period) <= 1 ? chain + 1 : 0;
        even = std::max(even, chain);
      }
    }
    if (even >= 12) rows << y;
  }
  return rows;
}

bool IsReddish(QRgb c) { return qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 60; }

bool EndsWithEllipsis(const QImage& image, const std::function<bool(QRgb)>& match) {
  // Runs of columns holding a matching pixel, right to left, until three are found.
  QList<QPair<int, int>> marks;
  for (int x = image.width() - 1; x >= 0 && marks.size() <= 3; --x) {
    bool any = false;
    for (int y = 0; y < image.height() && !any; ++y) any = match(image.pixel(x, y));
    if (!any) continue;
    if (!marks.isEmpty() && marks.last().first == x + 1)
      marks.last().first = x;
    else
      marks.append({x, x});
  }
  if (marks.size() < 3) return false;
  QList<int> bottoms;
  for (int i = 0; i < 3; ++i) {
    const QImage mark = image.copy(marks[i].first, 0, marks[i].second - marks[i].first + 1, image.height());
    const QList<int> rows = RowsWith(mark, match);
    if (rows.last() - rows.first() > Px(3) || marks[i].second - marks[i].first > Px(3)) return false;
    bottoms << rows.last();
  }
  return std::abs(bottoms[0] - bottoms[2]) <= 1 && std::abs(bottoms[0] - bottoms[1]) <= 1;
}

QPair<int, int> ColumnSpan(const QImage& image, const std::function<bool(QRgb)>& match) {
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (match(line[x])) {
        if (first < 0 || x < first) first = x;
        if (x > last) last = x;
      }
  }
  return {first, last};
}

QRect KeypadCaptions() {
  // The currency captions, green (0, 128, 0) at their cores, on the keypad only.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QImage image = Grab(screen);
  const auto green = [](QRgb c) { return Near(c, QColor(0, 128, 0), 12); };
  const QList<int> rows = RowsWith(image, green);
  if (rows.isEmpty()) return QRect();
  const QPair<int, int> columns = ColumnSpan(image, green);
  return QRect(QPoint(columns.first, rows.first()), QPoint(columns.second, rows.last()))
      .translated(screen.topLeft());
}

AtSpiBus::AtSpiBus() {
  m_python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (Run(m_python, {"-c", "import pyatspi"}).isNull() ||
      QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
      QStandardPaths::findExecutable("dbus-send").isEmpty()) {
    m_missing =
        QStringLiteral("python3-pyatspi or dbus-daemon is not installed (tools/deps.sh installs them)");
    return;
  }
  // A session bus of our own; the accessibility bus is started from it on demand.
  m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  if (!m_bus.waitForStarted()) {
    m_error = QStringLiteral("dbus-daemon did not start");
    return;
  }
  while (!m_address.contains('\n') && m_bus.waitForReadyRead(10000))
    m_address += m_bus.readAllStandardOutput();
  m_address = m_address.trimmed();
  if (m_address.isEmpty()) {
    m_error = QStringLiteral("dbus-daemon reported no address");
    return;
  }
  // What a desktop does when a screen reader runs; Qt's bridge waits for it.
  QProcess enable;
  enable.setProcessEnvironment(Environment());
  enable.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                             "string:IsEnabled", "variant:boolean:true"});
  if (!enable.waitForFinished(20000) || enable.exitCode() != 0)
    m_error = QStringLiteral("the accessibility bus could not be enabled: ") + enable.readAllStandardError();
}

AtSpiBus::~AtSpiBus() {
  if (m_bus.state() == QProcess::NotRunning) return;
  m_bus.terminate();
  if (!m_bus.waitForFinished(5000)) m_bus.kill();
}

QStringList AtSpiBus::ProgramEnv() const {
  return {"DBUS_SESSION_BUS_ADDRESS=" + QString::fromLatin1(m_address), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

QProcessEnvironment AtSpiBus::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(m_address));
  return env;
}

QJsonArray AtSpiBus::Read(const QString& what, QString* raw) const {
  QProcess reader;
  reader.setProcessEnvironment(Environment());
  reader.start(m_python, {QStringLiteral(ATSPI_SCRIPT), "ventrel", what});
  if (!reader.waitForFinished(20000)) return {};
  const QByteArray out = reader.readAllStandardOutput() + reader.readAllStandardError();
  if (raw) *raw = QString::fromUtf8(out).trimmed();
  return QJsonDocument::fromJson(out).array();
}

QString AtSpiBus::CalcText(int n) const {
  for (const QJsonValue& v : Read("calcs"))
    if (v.toObject().value("name").toString() == QStringLiteral("Calc %1").arg(n) &&
        !v.toObject().value("text").isNull()) {
      // The text's line break may come as a paragraph separator.
      QString text = v.toObject().value("text").toString();
      return text.replace(QChar(0x2029), '\n').replace("\r\n", "\n");
    }
  return QString();
}

bool AtSpiBus::MainWindowActive() const {
  for (const QJsonValue& v : Read("windows"))
    if (v.toObject().value("main").toBool()) return v.toObject().value("active").toBool();
  return false;
}

}  // namespace E2e
