// The floating keypad under a real window manager: it travels with the main window, stays
// put on Compact, follows a drag of its title strip and comes back where it last floated.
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

// The floating keypad's window, once it has come to rest. It is a new X window each time the
// keypad starts floating, which may be replaced again while it settles, and a press on it
// before it is in place misses the title strip.
QString FloatingKeypad(const Ventrel& app) {
  QString w;
  WaitFor([&] { return !(w = app.WindowNamed("Keypad")).isEmpty(); });
  if (w.isEmpty()) return w;
  SettledPos(w);
  WaitFor([&] { return !(w = app.WindowNamed("Keypad")).isEmpty(); });
  SettledPos(w);
  return w;
}

// Float from the menu, and the floating keypad's window. Now and then (a few runs in a hundred,
// on a busy machine) Float from the keyboard leaves no keypad window, cause not yet known: the
// windows the program shows then are reported, and the menu is used once more, so that what
// the tests here are about is still checked.
QString FloatKeypad(const Ventrel& app) {
  KeypadItem(app, "f");
  QString w = FloatingKeypad(app);
  if (!w.isEmpty()) return w;
  QStringList shown;
  for (const QString& v : VisibleWindows(app.Pid())) {
    const QRect r = Geometry(v);
    shown << QString("'%1' %2,%3 %4x%5").arg(Title(v)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  qWarning("Float showed no keypad window; title '%s', windows: %s; choosing Float again", qPrintable(app.Title()),
           qPrintable(shown.join(", ")));
  Keys({"Escape", "Escape"});
  QTest::qWait(300);
  KeypadItem(app, "f");
  return FloatingKeypad(app);
}

QString Pos(QPoint p) { return QString("(%1, %2)").arg(p.x()).arg(p.y()); }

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
  void floatingKeypadTravelsWithTheMainWindow();
  void compactKeepsTheFloatingKeypadInPlace();
  void draggingTheTitleStripMovesTheKeypad();
  void floatAfterDockingReturnsWhereItLastFloated();
};

// A few drags of the main window by its title bar, slow and quick: after each one the
// keypad keeps its offset from the main window.
void TestKeypadE2e::floatingKeypadTravelsWithTheMainWindow() {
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
    QVERIFY2(followed, qPrintable(QString("main window moved to %1, keypad at %2, expected %3")
                                      .arg(Pos(mainAfter), Pos(Geometry(keypad).topLeft()), Pos(mainAfter + offset))));
  }
}

// Compact on and off, a few times: the floating keypad changes height, never place.
void TestKeypadE2e::compactKeepsTheFloatingKeypadInPlace() {
  E2E_START(app);
  const QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QPoint at = SettledPos(keypad);
  const int fullHeight = Geometry(keypad).height();
  for (int i = 0; i < 3; ++i) {
    KeypadItem(app, "c");
    QVERIFY2(WaitFor([&] { return Geometry(keypad).height() < fullHeight; }), "Compact did not shrink the keypad");
    QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
    KeypadItem(app, "c");
    QVERIFY2(WaitFor([&] { return Geometry(keypad).height() == fullHeight; }), "Compact off did not restore it");
    QCOMPARE(Pos(SettledPos(keypad)), Pos(at));
  }
}

// Each drag of the title strip moves the keypad by exactly the mouse's way (off the main
// window, so that it cannot dock).
void TestKeypadE2e::draggingTheTitleStripMovesTheKeypad() {
  E2E_START(app);
  const QString keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  const QRect main = Geometry(app.Main());
  // First off to the right of the main window; then a few moves out there.
  const QList<QPoint> moves{{main.width() + Px(60), Px(40)}, {Px(90), Px(70)}, {-Px(50), Px(120)}, {Px(30), -Px(90)}};
  for (const QPoint& by : moves) {
    const QPoint before = SettledPos(keypad);
    Drag(TitleStrip(keypad), TitleStrip(keypad) + by);
    const QPoint after = SettledPos(keypad);
    QVERIFY2(after - before == by, qPrintable(QString("from %1 by %2 landed at %3")
                                                  .arg(Pos(before), Pos(by), Pos(after))));
  }
}

// Float, a drag to a spot of its own, then a drag onto the bottom dock: Float again brings it
// back to that spot, not to where it passed on its way to the dock.
void TestKeypadE2e::floatAfterDockingReturnsWhereItLastFloated() {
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

  Xdo({"windowactivate", "--sync", app.Main()});
  keypad = FloatKeypad(app);
  QVERIFY(!keypad.isEmpty());
  QCOMPARE(Pos(SettledPos(keypad)), Pos(spot));
}

E2E_MAIN(TestKeypadE2e)

#include "tst_e2e_keypad.moc"
