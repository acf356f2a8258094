// The menus opened from the keyboard (Alt and the menu's letter) under a real window manager.
#include <QGuiApplication>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

class TestMenusE2e : public QObject {
  Q_OBJECT

 private slots:
  void keyboardMenusActOnTheActiveCalc_data();
  void keyboardMenusActOnTheActiveCalc();
};

// Calcs "10" and "20", the second active: each command opened from the menu bar by Alt and
// its letter acts on the active Calc, and the keys come back to it afterwards. `keys` is an
// xdotool key list; "type:" entries are typed as text, "wait" waits a second.
void TestMenusE2e::keyboardMenusActOnTheActiveCalc_data() {
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("title");
  QTest::newRow("Delete Calc") << QStringList{"alt+c", "d"} << "10";
  QTest::newRow("New Below") << QStringList{"alt+c", "b", "type:5"} << "5";
  QTest::newRow("New Above") << QStringList{"alt+c", "a", "type:6"} << "6";
  // After Move Up the other Calc is below, where Down leads.
  QTest::newRow("Move Up") << QStringList{"alt+c", "m", "Down"} << "10";
  QTest::newRow("Undelete Calc") << QStringList{"ctrl+w", "alt+c", "u"} << "20";
  QTest::newRow("Cut") << QStringList{"shift+Home", "alt+e", "t", "type:3", "ctrl+v"} << "320";
  // "&Copy" and "&Clear" share their letter: it picks the first, again the second, Enter runs it.
  QTest::newRow("Copy") << QStringList{"shift+Home", "alt+e", "c", "Return", "End", "ctrl+v"} << "2,020";
  QTest::newRow("Paste") << QStringList{"shift+Home", "ctrl+c", "End", "alt+e", "p"} << "2,020";
  QTest::newRow("Clear") << QStringList{"shift+Home", "alt+e", "c", "c", "Return", "type:4"} << "4";
  QTest::newRow("Select All") << QStringList{"alt+e", "a", "type:8"} << "8";
  QTest::newRow("Undo") << QStringList{"shift+Home", "BackSpace", "alt+e", "u"} << "20";
  QTest::newRow("Esc twice returns the keys") << QStringList{"alt+e", "Escape", "Escape", "type:5"} << "205";
  QTest::newRow("Esc from the menu bar") << QStringList{"alt+c", "Escape", "Escape", "type:1"} << "201";
  // Esc once leaves the menu bar highlighted; a dialog opened and closed from there hands the
  // keys back to the Calc.
  QTest::newRow("Options from the highlighted menu bar")
      << QStringList{"alt+c", "Escape", "F9", "wait", "Escape", "wait", "type:7"} << "207";
  QTest::newRow("About from the highlighted menu bar")
      << QStringList{"alt+c", "Escape", "F1", "wait", "Escape", "wait", "type:7"} << "207";
  // Any command taken there hands the keys back: Esc then ends Comment Mode in the Calc, and
  // the digit is typed, not lost or made a comment.
  QTest::newRow("Comment Mode from the highlighted menu bar")
      << QStringList{"alt+c", "Escape", "F8", "Escape", "type:5"} << "205";
  QTest::newRow("Keypad from the highlighted menu bar")
      << QStringList{"alt+c", "Escape", "F7", "F7", "type:5"} << "205";
}

void TestMenusE2e::keyboardMenusActOnTheActiveCalc() {
  QFETCH(QStringList, keys);
  QFETCH(QString, title);
  E2E_START(app);
  Type("10");
  Keys({"ctrl+Return"});
  Type("20");
  QVERIFY2(app.WaitTitle("20"), qPrintable(app.Title()));
  for (const QString& k : keys) {
    if (k == "wait")  // for a dialog to open or close
      QTest::qWait(1000);
    else if (k.startsWith("type:"))
      Type(k.mid(5));
    else
      Keys({k});
    // Menus open and close asynchronously; give each step its time.
    QTest::qWait(250);
  }
  QVERIFY2(app.WaitTitle(title), qPrintable("title: " + app.Title()));
}

E2E_MAIN(TestMenusE2e)

#include "tst_e2e_menus.moc"
