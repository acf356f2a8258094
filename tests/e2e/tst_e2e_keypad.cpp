// The floating keypad under a real window manager (openbox, or the one VENTREL_E2E_WM names):
// it shows at every Float with the typing going on, travels with the main window, stays put on
// Compact, follows a drag of its title strip and comes back where it last floated. Under
// Wayland (weston), where no window's place can be read, what is typed reaches the Calc while
// the keypad floats, and the main window can have the keyboard back.
#include <QGuiApplication>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

namespace {

// Opens View > Keypad and picks an item by its letter ("f" Float, "c" Compact, "b" Bottom).
// Each key waits for the menu the one before opened: on a busy machine a key sent before its
// menu is up goes to the Calc instead.
void KeypadItem(const Ventrel& app, const QString& letter) {
  const auto shown = [&] { return VisibleWindows(app.Pid()).size(); };
  const qsizetype before = shown();
  Keys({"alt+v"});
  WaitFor([&] { return shown() > before; });
  Keys({"k"});
  WaitFor([&] { return shown() > before + 1; });
  Keys({letter});
  QTest::qWait(300);
}

// View > Keypad > Float under Wayland, where the menus are no windows to wait for: the keys at
// a pace a busy compositor keeps up with. The keypad's captions once off the dock, or none.
QRect FloatByMenu(const QRect& docked) {
  Keys({"alt+v"});
  QTest::qWait(500);
  Keys({"k"});
  QTest::qWait(500);
  Keys({"f"});
  QRect floating;
  if (!WaitFor([&] { return !(floating = KeypadCaptions()).isNull() && floating != docked; })) return QRect();
  return floating;
}

// Where the position of `window` settles (no change for half a second).
QPoint SettledPos(const QString& window) {
  QPoint last = Geometry(window).topLeft();
  for (int i = 0; i < 40; ++i) {
    QTest::qWait(250);
    const QPoint now = Geometry(window).topLeft();
    if (now == last) return now;
    last = now;
  }
  return last;
}

// Float from the menu, and the floating keypad's window once it has come to rest (a press on it
// before it is in place would miss the title strip).
QString FloatKeypad(const Ventrel& app) {
  KeypadItem(app, "f");
  QString w;
  WaitFor([&] { return !(w = app.WindowNamed("Keypad")).isEmpty(); });
  if (!w.isEmpty()) SettledPos(w);
  return w;
}

// The program's windows that are shown, for a failure's message.
QString Shown(const Ventrel& app) {
  QStringList shown;
  for (const QString& v : VisibleWindows(app.Pid())) {
    if (Title(v) != "Keypad" && v != app.Main()) continue;
    const QRect r = Geometry(v);
    shown << QString("'%1' %2,%3 %4x%5").arg(Title(v)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  return shown.join(", ");
}

// The middle of keypad button n (1 to 28) of a pad whose top-left corner is `pad`.
QPoint Button(QPoint pad, int n, int side) {
  return pad + QPoint(((n - 1) % 14) * side + side / 2, (n <= 14 ? side : 0) + side / 2);
}

// Geometry of windows is what these tests read; Wayland gives none.
#define E2E_REQUIRE_X11()                                                                        \
  do {                                                                                           \
    if (Wayland())                                                                               \
      QSKIP("reads window geometry, which Wayland does not give; see typingGoesOnUnderWayland"); \
  } while (false)

QString Pos(QPoint p) { return QString("(%1, %2)").arg(p.x()).arg(p.y()); }

// Keys go to the window under the pointer under some managers (twm): the pointer rests on the
// main window's Calc area first, as a user's would.
void KeysToMain(const Ventrel& app, const QStringList& keys) {
  const QRect main = Geometry(app.Main());
  MouseMove(main.topLeft() + QPoint(main.width() / 2, Px(90)));
  QTest::qWait(200);
  Keys(keys);
}

// The middle of a client window's title bar, drawn by the window manager above it.
QPoint TitleBar(const QString& window) {
  const QRect r = Geometry(window);
  return QPoint(r.center().x(), r.top() - FrameExtents(window).value(2) / 2);
}

// The keypad's own title strip, at the top of the floating window.
QPoint TitleStrip(const QString& keypad) {
  const QRect r = Geometry(keypad);
  return QPoint(r.left() + r.width() / 3, r.top() + Px(6));
}

}  // namespace

class TestKeypadE2e : public QObject {
  Q_OBJECT

 private slots:
  void floatShowsTheKeypadAndTheTypingGoesOn();
  void floatingKeypadWorksInsideTheWindowUnderWayland();
  void typingGoesOnUnderWayland();
  void floatingKeypadTravelsWithTheMainWindow();
  void compactKeepsTheFloatingKeypadInPlace();
  void draggingTheTitleStripMovesTheKeypad();
  void floatAfterDockingReturnsWhereItLastFloated();
  void floatingKeypadIsNoDesktopEntry();
  void keypadComesBackWhereItWasAfterF7Twice_data();
  void keypadComesBackWhereItWasAfterF7Twice();
  void keypadFollowsToTheScreenEdgeWithItsStripInReach();
  void contextMenuOpensOnEveryRightClick();
};

// A few fresh starts: each Float shows the keypad where the program put it, at the dock's
// corner, with no placing asked of the user; a click on its "4" types into the Calc, and so
// does the keyboard after it.
void TestKeypadE2e::floatShowsTheKeypadAndTheTypingGoesOn() {
  E2E_REQUIRE_X11();
  for (int start = 1; start <= 3; ++start) {
    E2E_START(app);
    const QRect main = Geometry(app.Main());
    const QString keypad = FloatKeypad(app);
    QVERIFY2(!keypad.isEmpty(),
             qPrintable(QString("start %1: Float showed no keypad; shown: %2").arg(start).arg(Shown(app))));
    const QRect pad = Geometry(keypad);
    QVERIFY2(pad.top() > main.top() && pad.top() < main.bottom(),
             qPrintable(QString("start %1: the keypad is at %2, not on the main window")
                            .arg(start)
                            .arg(Pos(pad.topLeft()))));
    // The pad is the window's lower part: two rows of buttons of one side each.
    const int side = pad.width() / 14;
    MouseMove(Button(QPoint(pad.left(), pad.bottom() + 1 - 2 * side), 5, side));
    Xdo({"click", "1"});
    QVERIFY2(app.WaitTitle("4"),
             qPrintable(QString("start %1: title '%2' after a click on 4").arg(start).arg(app.Title())));
    Type("+1");
    QVERIFY2(app.WaitTitle("5"),
             qPrintable(QString("start %1: title '%2' after typing").arg(start).arg(app.Title())));
  }
}

// Under weston: the keypad floats, and whether it was just shown, clicked or not, the keys go
// to the Calc; a click on the main window gives it the keyboard back. The Calc's text and the
// main window's state are read through AT-SPI, the keypad found by its green captions.
void TestKeypadE2e::typingGoesOnUnderWayland() {
  if (!Wayland()) QSKIP("run with VENTREL_E2E_WM=weston (ctest: e2e_keypad_weston)");
  E2E_REQUIRE_DISPLAY();
  const AtSpiBus bus;
  if (!bus.Missing().isEmpty()) QSKIP(qPrintable(bus.Missing() + "; nothing to read the Calc with"));
  QVERIFY2(bus.Error().isEmpty(), qPrintable(bus.Error()));
  E2E_START_ENV(app, bus.ProgramEnv());
  const auto calcIs = [&](const QString& text) {
    QString last;
    const bool same = WaitFor([&] { return (last = bus.CalcText(1)) == text; }, 15000);
    return same ? QString() : QString("the Calc reads '%1', not '%2'").arg(last, text);
  };
  QVERIFY(WaitFor([&] { return bus.MainWindowActive(); }, 15000));
  Type("1");
  QString fault = calcIs("1");
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  const QRect docked = KeypadCaptions();

  const QRect floating = FloatByMenu(docked);
  QVERIFY2(!floating.isNull() && floating != docked, "Float moved no keypad off the dock");
  Type("+2");
  fault = calcIs("1+2");
  QVERIFY2(fault.isEmpty(), qPrintable(fault));

  // The green captions are those of buttons 15 to 19, the upper row's first five, centred in
  // them; "4" is right under the fifth.
  const int side = floating.width() * 2 / 9;
  MouseMove(QPoint(floating.right() - side / 4, floating.center().y() + side));
  Xdo({"click", "1"});
  Type("+3");
  fault = calcIs("1+24+3");
  QVERIFY2(fault.isEmpty(), qPrintable(fault));

  // The Calc area, just above where the keypad was docked.
  MouseMove(QPoint(docked.left() + side, docked.top() - 2 * side));
  Xdo({"click", "1"});
  QVERIFY2(WaitFor([&] { return bus.MainWindowActive(); }, 15000),
           "a click did not make the main window active");
  Type("+5");
  fault = calcIs("1+24+3+5");
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A few drags of the main window by its title bar, slow and quick: after each one the
// keypad keeps its offset from the main window.
void TestKeypadE2e::floatingKeypadTravelsWithTheMainWindow() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  const QString keypad = FloatKeypad(app);
  QVERIFY2(!keypad.isEmpty(), "Float did not make the keypad a window of its own");
  const QPoint offset = SettledPos(keypad) - SettledPos(app.Main());
  const QList<QPoint> moves{{Px(240), Px(160)}, {-Px(120), Px(60)}, {Px(40), -Px(150)}};
  for (const QPoint& by : moves) {
    const QPoint from = TitleBar(app.Main());
    const QPoint mainBefore = Geometry(app.Main()).topLeft();
    Drag(from, from + by);
    const QPoint mainAfter = SettledPos(app.Main());
    QVERIFY2(mainAfter != mainBefore, "the window manager did not move the main window");
    const bool followed = WaitFor([&] { return Geometry(keypad).topLeft() - mainAfter == offset; }, 5000);
    QVERIFY2(followed,
             qPrintable(QString("main window moved to %1, keypad at %2, expected %3")
                            .arg(Pos(mainAfter), Pos(Geometry(keypad).topLeft()), Pos(mainAfter + offset))));
  }
}

// Compact on and off, a few times: the floating keypad changes height, never place.
void TestKeypadE2e::compactKeepsTheFloatingKeypadInPlace() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  const QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QPoint at = SettledPos(keypad);
  const int fullHeight = Geometry(keypad).height();
  for (int i = 0; i < 3; ++i) {
    KeypadItem(app, "c");
    QVERIFY2(WaitFor([&] { return Geometry(keypad).height() < fullHeight; }),
             "Compact did not shrink the keypad");
    QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
    KeypadItem(app, "c");
    QVERIFY2(WaitFor([&] { return Geometry(keypad).height() == fullHeight; }),
             "Compact off did not restore it");
    QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
  }
}

// Each drag of the title strip moves the keypad by exactly the mouse's way (off the main
// window, so that it cannot dock).
void TestKeypadE2e::draggingTheTitleStripMovesTheKeypad() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  const QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QRect main = Geometry(app.Main());
  // First off to the right of the main window; then a few moves out there.
  const QList<QPoint> moves{
      {main.width() + Px(60), Px(40)}, {Px(90), Px(70)}, {-Px(50), Px(120)}, {Px(30), -Px(90)}};
  for (const QPoint& by : moves) {
    const QPoint before = SettledPos(keypad);
    Drag(TitleStrip(keypad), TitleStrip(keypad) + by);
    const QPoint after = SettledPos(keypad);
    QVERIFY2(after - before == by,
             qPrintable(QString("from %1 by %2 landed at %3").arg(Pos(before), Pos(by), Pos(after))));
  }
}

// Float, a drag to a spot of its own, then a drag onto the bottom dock: Float again brings it
// back to that spot, not to where it passed on its way to the dock.
void TestKeypadE2e::floatAfterDockingReturnsWhereItLastFloated() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QRect main = Geometry(app.Main());
  Drag(TitleStrip(keypad), TitleStrip(keypad) + QPoint(main.width() + Px(80), Px(120)));
  const QPoint spot = SettledPos(keypad);
  QVERIFY2(spot.x() > main.right(), "the keypad did not move off the main window");

  // Onto the bottom dock: just above the status bar, over the Calc area's lower edge.
  const QPoint dockTarget(main.center().x(), main.bottom() - Px(34));
  Drag(TitleStrip(keypad), dockTarget);
  QVERIFY2(WaitFor([&] { return app.WindowNamed("Keypad").isEmpty(); }),
           "dragging the keypad onto the bottom dock did not dock it");

  Activate(app.Main());
  keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  QCOMPARE(Pos(SettledPos(keypad)), Pos(spot));
}

// A tool of the main window: the desktop lists no window of its own for it (taskbar, pager,
// window list), after Float and again after F7, F7 (a hidden window loses its state).
void TestKeypadE2e::floatingKeypadIsNoDesktopEntry() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  QString keypad = FloatKeypad(app);
  QVERIFY2(!keypad.isEmpty(), "Float did not make the keypad a window of its own");
  for (int round = 1; round <= 2; ++round) {
    const QString state = Run("xprop", {"-id", keypad, "_NET_WM_STATE"});
    QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER"),
             qPrintable(QString("round %1: %2").arg(round).arg(state)));
    Keys({"F7"});
    QTest::qWait(500);
    Keys({"F7"});
    QVERIFY(WaitFor([&] { return !(keypad = app.WindowNamed("Keypad")).isEmpty(); }));
    QTest::qWait(500);
  }
}

// F7 twice brings the floating keypad back where it was: at the dock's corner, and where it was
// dragged, partly past the screen's left edge too.
void TestKeypadE2e::keypadComesBackWhereItWasAfterF7Twice_data() {
  QTest::addColumn<bool>("pastLeftEdge");
  QTest::newRow("at the dock's corner") << false;
  QTest::newRow("partly past the left edge") << true;
}

void TestKeypadE2e::keypadComesBackWhereItWasAfterF7Twice() {
  QFETCH(bool, pastLeftEdge);
  E2E_REQUIRE_X11();
  E2E_START(app);
  QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  if (pastLeftEdge) {
    const QPoint grab = TitleStrip(keypad);
    Drag(grab, QPoint(Px(20), grab.y() + Px(150)));
    if (SettledPos(keypad).x() >= 0)
      QSKIP("this window manager keeps windows from going past the screen's edge");
  }
  const QPoint at = SettledPos(keypad);
  for (int round = 1; round <= 2; ++round) {
    KeysToMain(app, {"F7"});
    QVERIFY2(WaitFor([&] { return app.WindowNamed("Keypad").isEmpty(); }), "F7 did not hide the keypad");
    KeysToMain(app, {"F7"});
    QVERIFY2(WaitFor([&] { return !(keypad = app.WindowNamed("Keypad")).isEmpty(); }),
             "F7 did not show the keypad");
    QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
  }
}

// The main window dragged far past the bottom-right corner: the keypad travels with it, but
// stops where its strip would leave the screen, and F7 twice shows it there again.
void TestKeypadE2e::keypadFollowsToTheScreenEdgeWithItsStripInReach() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint from = TitleBar(app.Main());
  Drag(from, QPoint(screen.right() - Px(30), screen.bottom() - Px(10)));
  SettledPos(app.Main());
  const auto inReach = [&] {
    const QRect pad = Geometry(keypad);
    return pad.top() + Px(13) <= screen.bottom() + 1 && pad.left() + pad.width() / 2 <= screen.right() + 1 &&
           pad.top() >= screen.top();
  };
  QVERIFY2(WaitFor(inReach), qPrintable("main window at " + Pos(Geometry(app.Main()).topLeft()) +
                                        ", keypad at " + Pos(Geometry(keypad).topLeft())));
  QVERIFY2(Geometry(keypad).top() > screen.center().y(), "the keypad did not travel with the main window");
  const QPoint at = SettledPos(keypad);
  // Keys reach the main window where the pointer is, on its part still on the screen.
  MouseMove(Geometry(app.Main()).topLeft() + QPoint(Px(20), Px(2)));
  Keys({"F7"});
  QVERIFY(WaitFor([&] { return app.WindowNamed("Keypad").isEmpty(); }));
  Keys({"F7"});
  QVERIFY(WaitFor([&] { return !(keypad = app.WindowNamed("Keypad")).isEmpty(); }));
  QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
}

// Each right-click on the docked keypad opens its menu, which holds the keyboard: Esc closes
// it, and nothing reaches the Calc.
void TestKeypadE2e::contextMenuOpensOnEveryRightClick() {
  E2E_REQUIRE_X11();
  E2E_START(app);
  const QRect main = Geometry(app.Main());
  // A button of the upper row of the pad docked above the status bar.
  const QPoint onPad(main.left() + Px(100), main.bottom() - Px(22) - Px(36));
  const auto shown = [&] { return VisibleWindows(app.Pid()).size(); };
  for (int click = 1; click <= 5; ++click) {
    MouseMove(onPad);
    QTest::qWait(300);
    // Counted with the pointer in place: twm shows a window of its frame while the main
    // window has the keyboard, which under twm follows the pointer.
    const qsizetype before = shown();
    Xdo({"click", "3"});
    QVERIFY2(WaitFor([&] { return shown() > before; }, 5000),
             qPrintable(QString("click %1 opened no menu").arg(click)));
    QTest::qWait(300);
    QVERIFY2(shown() > before, qPrintable(QString("the menu of click %1 closed by itself").arg(click)));
    Keys({"Escape"});
    QVERIFY2(WaitFor([&] { return shown() == before; }, 5000),
             qPrintable(QString("Esc left menu %1 open").arg(click)));
  }
  KeysToMain(app, {"7"});
  QVERIFY2(app.WaitTitle("7"), qPrintable("the title reads " + app.Title()));
}

// Under Wayland the keypad floats inside the main window: F7 twice brings it back where it
// was, its strip drags it, and let go over the Calcs' lower edge it docks.
void TestKeypadE2e::floatingKeypadWorksInsideTheWindowUnderWayland() {
  if (!Wayland()) QSKIP("run with VENTREL_E2E_WM=weston (ctest: e2e_keypad_weston)");
  E2E_START(app);
  const QRect docked = KeypadCaptions();
  const auto captionsAt = [](const QRect& want) { return WaitFor([&] { return KeypadCaptions() == want; }); };
  // The pointer leaves the compositor's output and comes back over the window, as a user's
  // hand would come to it: weston may still hand it to the surface of a client gone before.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  MouseMove(screen.bottomRight() - QPoint(5, 5));
  QTest::qWait(300);
  MouseMove(QPoint(docked.left() + Px(24), docked.top() - Px(60)));
  QTest::qWait(300);
  const QRect floating = FloatByMenu(docked);
  QVERIFY2(!floating.isNull() && floating != docked, "Float moved no keypad off the dock");
  Keys({"F7"});
  QVERIFY2(WaitFor([&] { return KeypadCaptions().isNull(); }), "F7 did not hide the keypad");
  Keys({"F7"});
  QVERIFY2(captionsAt(floating), "F7 twice did not bring the keypad back where it was");

  // The strip lies above the upper row, whose captions are centred in buttons of one side.
  const int side = floating.width() * 2 / 9;
  const QPoint strip(floating.left() + side, floating.center().y() - side / 2 - Px(6));
  // The pointer is drawn on the screen: it rests off the keypad while its captions are read.
  const QPoint aside(floating.right() + Px(200), floating.top());
  // The compositor gives the pointer to the window it rests on before a press goes there.
  MouseMove(strip);
  QTest::qWait(500);
  Drag(strip, strip - QPoint(0, Px(120)));
  MouseMove(aside);
  QVERIFY2(captionsAt(floating.translated(0, -Px(120))),
           qPrintable(QString("dragging the strip from %1 moved the captions from %2 to %3")
                          .arg(Pos(strip), Pos(floating.topLeft()), Pos(KeypadCaptions().topLeft()))));
  Drag(strip - QPoint(0, Px(120)), QPoint(strip.x(), docked.center().y()));
  MouseMove(aside);
  QVERIFY2(captionsAt(docked), "let go over the Calcs' lower edge, the keypad did not dock");
}

E2E_MAIN(TestKeypadE2e)

#include "tst_e2e_keypad.moc"
