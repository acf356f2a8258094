// The digit-row keypad layout under real keyboard layouts. The layout is the X server's
// keymap, set with setxkbmap; this works on Xvfb because the suite's server runs with
// -noreset (otherwise it resets, keymap and all, as soon as setxkbmap disconnects as its last
// client) and openbox stays connected throughout.
#include <QGuiApplication>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

class TestLayoutE2e : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void digitRowGoesByKeyPosition_data();
  void digitRowGoesByKeyPosition();
};

void TestLayoutE2e::cleanup() {
  if (SkipReason().isEmpty()) Run("setxkbmap", {"-display", DisplayName(), "us"});
}

// On a German keyboard the key left of 1 is a dead circumflex and the key left of Backspace a
// dead acute. Those keys are pressed by their keycodes (xkb evdev: 49 left of 1, 21 left of
// Backspace), as a user presses them: by keysym name, xdotool finds dead_circumflex on AltGr
// of another key, which is not the key the user has. The layout goes by position, so these
// still type the decimal separator and a line break, with no dead-key composing.
void TestLayoutE2e::digitRowGoesByKeyPosition_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("title");
  QTest::newRow("us: separator and line break")
      << "us" << QStringList{"1", "grave", "5", "equal", "2"} << "3.5";
  QTest::newRow("de: dead circumflex and dead acute")
      << "de" << QStringList{"1", "49", "5", "21", "2"} << "3.5";
  QTest::newRow("de: a dead key at the end of the text") << "de" << QStringList{"4", "21", "5", "49"} << "9";
  QTest::newRow("de: shifted dead acute types plus") << "de" << QStringList{"2", "shift+21", "3"} << "5";
  QTest::newRow("de: digits with shift are currency signs")
      << "de" << QStringList{"7", "shift+4", "21", "3", "shift+4"} << QString::fromUtf16(u"$\u200A10");
}

void TestLayoutE2e::digitRowGoesByKeyPosition() {
  QFETCH(QString, layout);
  QFETCH(QStringList, keys);
  QFETCH(QString, title);
  E2E_REQUIRE_DISPLAY();
  QVERIFY(!Run("setxkbmap", {"-display", DisplayName(), layout}).isNull());
  QVERIFY2(Run("setxkbmap", {"-display", DisplayName(), "-query"})
               .contains(QRegularExpression("layout:\\s+" + layout)),
           "the X server did not take the keyboard layout");
  E2E_START(app);
  for (const QString& k : keys) Keys({k});
  QVERIFY2(app.WaitTitle(title), qPrintable("title: " + app.Title()));
}

E2E_MAIN(TestLayoutE2e)

#include "tst_e2e_layout.moc"
