// End-to-end support: an X server of the suite's own (Xvfb) with openbox as window manager,
// the real ventrel binary on it, xdotool for keys, mouse and window geometry, and screen
// pixels read through this process's own connection to the same server.
//
// Nothing here knows the program's insides: all state is read from the window title,
// window geometry and pixel colours.
#pragma once

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <functional>

namespace E2e {

// Starts Xvfb and openbox before the application object exists, and points this process at
// them (xcb, no scaling: screenshots are in device pixels). Call first thing in main().
// When they cannot be started, the reason is kept and every test skips with it.
// The window manager is openbox, or the one VENTREL_E2E_WM names (icewm, fluxbox, twm); "weston"
// runs Wayland's reference compositor on the X server instead, its output a window there.
void StartDisplay();
void StopDisplay();
bool Wayland();  // the program runs as a Wayland client of weston
QString DisplayName();
QString SkipReason();  // empty when the display is up
// QT_SCALE_FACTOR as the program under test sees it (the suite's environment, default 1).
double Scale();
// Scales a length given at scale 1 to device pixels.
int Px(int length);

// Runs a helper program on the display; returns its standard output, or a null string when
// it failed.
QString Run(const QString& program, const QStringList& args, int timeoutMs = 20000);
QString Xdo(const QStringList& args);
// Key names are X keysym names as xdotool takes them ("alt+c", "Return", "shift+4").
void Keys(const QStringList& keys);
void Type(const QString& text);
void MouseMove(QPoint screenPos);
// A press, a move in small steps and a release: what a user's drag looks like to the server.
void Drag(QPoint from, QPoint to);

// Polls until `done` holds or `timeoutMs` passes; returns whether it held.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// The whole screen, or part of it, in device pixels.
QImage Grab(const QRect& area = QRect());
// Grabs until two grabs in a row are equal, so no repaint is half done.
QImage GrabSettled(const QRect& area);

// Window queries by X window id.
QRect Geometry(const QString& window);          // client area, screen coordinates
QString Title(const QString& window);
// Whether the window manager follows the desktop hints (_NET_*); twm does not.
bool Ewmh();
// The window with the keyboard, and giving it to a window, under any window manager.
QString ActiveWindow();
void Activate(const QString& window);
QStringList VisibleWindows(qint64 pid);
// The window manager's frame around a client: left, right, top, bottom.
QList<int> FrameExtents(const QString& window);

// The program under test: started by the constructor, killed by the destructor.
class Ventrel {
 public:
  explicit Ventrel(const QStringList& extraEnv = {});
  ~Ventrel();
  Ventrel(const Ventrel&) = delete;
  Ventrel& operator=(const Ventrel&) = delete;

  // Empty when the program is up with its main window active; otherwise why not.
  QString Error() const { return m_error; }
  QString Main() const { return m_main; }
  qint64 Pid() const { return m_process.processId(); }
  QString Title() const { return E2e::Title(m_main); }
  QRect Geometry() const { return E2e::Geometry(m_main); }
  // Waits for the title, which the program sets from the active Calc's result once idle.
  bool WaitTitle(const QString& expected, int timeoutMs = 10000) const;
  // The first visible window of the program, other than the main window, whose title is `name`.
  QString WindowNamed(const QString& name) const;
  QString StandardError();

 private:
  QProcess m_process;
  QString m_main;
  QString m_error;
  QByteArray m_stderr;
};

// The bounding box of the keypad's green currency captions on the screen, or a null
// rectangle: how a test finds the keypad where no window geometry can be asked for.
QRect KeypadCaptions();

// A D-Bus session of the test's own with the accessibility bus on, and the program's objects
// read through AT-SPI (which works the same on X11 and on Wayland).
class AtSpiBus {
 public:
  AtSpiBus();
  ~AtSpiBus();
  QString Missing() const { return m_missing; }  // a tool that is not installed: skip
  QString Error() const { return m_error; }
  QStringList ProgramEnv() const;  // for Ventrel's constructor
  QString CalcText(int n) const;   // the text of "Calc n", or a null string
  bool MainWindowActive() const;
  // The script's JSON for "calcs" or "windows"; `raw` gets its whole output.
  QJsonArray Read(const QString& what, QString* raw = nullptr) const;
  QProcessEnvironment Environment() const;  // for other clients of the bus (a screen reader)
  QString Python() const { return m_python; }

 private:
  QString m_python;
  QProcess m_bus;
  QByteArray m_address;
  QString m_missing;
  QString m_error;
};

// Pixel reading. Colours are compared with a tolerance, since antialiasing and scaling blur
// the edges of everything.
bool IsRed(QRgb c);
bool Near(QRgb c, QColor want, int tolerance = 2);
// The rows of `image` (in its own coordinates) that hold at least one pixel matching `match`.
QList<int> RowsWith(const QImage& image, const std::function<bool(QRgb)>& match);
// Groups sorted rows into bands of neighbours no more than `gap` rows apart: (first, last).
QList<QPair<int, int>> Bands(const QList<int>& rows, int gap);
// The rows of a Calc separator: many short, evenly spaced dashes of one grey.
QList<int> DashedRows(const QImage& image);
// Red text, with the antialiased edges of its strokes.
bool IsReddish(QRgb c);
// Whether the rightmost text drawn in `match` pixels ends in "…": three small marks side by
// side, level with each other.
bool EndsWithEllipsis(const QImage& image, const std::function<bool(QRgb)>& match);
// First and last column holding a pixel that matches, or (-1, -1).
QPair<int, int> ColumnSpan(const QImage& image, const std::function<bool(QRgb)>& match);

}  // namespace E2e

// main() of an end-to-end suite: the display must exist before the application object.
#define E2E_MAIN(TestClass)                     \
  int main(int argc, char** argv) {             \
    E2e::StartDisplay();                        \
    int result;                                 \
    {                                           \
      QGuiApplication app(argc, argv);          \
      TestClass test;                           \
      result = QTest::qExec(&test, argc, argv); \
    }                                           \
    E2e::StopDisplay();                         \
    return result;                              \
  }

// Skips the test when the suite has no display of its own (Xvfb, openbox or xdotool missing).
#define E2E_REQUIRE_DISPLAY()                                               \
  do {                                                                      \
    if (!E2e::SkipReason().isEmpty()) QSKIP(qPrintable(E2e::SkipReason())); \
  } while (false)

// Starts the program, or fails the test with the reason it did not come up.
#define E2E_START_ENV(name, env) \
  E2E_REQUIRE_DISPLAY();         \
  E2e::Ventrel name{env};        \
  QVERIFY2(name.Error().isEmpty(), qPrintable(name.Error()))
#define E2E_START(name) E2E_START_ENV(name, QStringList())
