// Screen readers end to end: the program on its own X display and D-Bus session with the
// accessibility bus, read through AT-SPI by a small pyatspi script, and heard by Orca.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

class TestA11yE2e : public QObject {
  Q_OBJECT

 private slots:
  void calcReadsThroughAtSpi();
  void orcaSpeaksResultErrorAndCommentMode();
};

// Typing 100, Enter, 200: the Calc's editor is "Calc 1", its text the two lines and its
// description the result as shown.
void TestA11yE2e::calcReadsThroughAtSpi() {
  E2E_REQUIRE_DISPLAY();
  const AtSpiBus bus;
  if (!bus.Missing().isEmpty()) QSKIP(qPrintable(bus.Missing() + "; AT-SPI not tested"));
  QVERIFY2(bus.Error().isEmpty(), qPrintable(bus.Error()));

  E2E_START_ENV(app, bus.ProgramEnv());
  Type("100");
  Keys({"Return"});
  Type("200");
  QVERIFY2(app.WaitTitle("300"), qPrintable(app.Title()));

  QJsonObject calc;
  QString last;
  const bool read = WaitFor(
      [&] {
        for (const QJsonValue& v : bus.Read("calcs", &last))
          if (v.toObject().value("name").toString() == "Calc 1" && !v.toObject().value("text").isNull()) {
            calc = v.toObject();
            return true;
          }
        return false;
      },
      30000);
  QVERIFY2(read, qPrintable("no text object \"Calc 1\" over AT-SPI; found: " + last.right(1500)));
  QCOMPARE(bus.CalcText(1), QStringLiteral("100\n200"));
  QCOMPARE(calc.value("description").toString(), QStringLiteral("= 300"));
}

// What Orca says, read from its debug log: the result once the typing pauses, the error, and
// Comment Mode switched on, all while the focus stays in the Calc.
void TestA11yE2e::orcaSpeaksResultErrorAndCommentMode() {
  E2E_REQUIRE_DISPLAY();
  const AtSpiBus bus;
  if (!bus.Missing().isEmpty()) QSKIP(qPrintable(bus.Missing() + "; speech not tested"));
  QVERIFY2(bus.Error().isEmpty(), qPrintable(bus.Error()));
  if (!QFile::exists("/usr/bin/orca")) QSKIP("orca is not installed (tools/deps.sh installs it); speech not tested");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString log = dir.filePath("orca.log");
  QProcess orca;
  QProcessEnvironment env = bus.Environment();
  env.insert("HOME", dir.path());  // Orca and its libraries keep nothing in the user's home
  env.insert("XDG_RUNTIME_DIR", dir.path());
  orca.setProcessEnvironment(env);
  orca.setProcessChannelMode(QProcess::MergedChannels);
  orca.start(bus.Python(), {QStringLiteral(ORCA_SCRIPT), dir.filePath("prefs"), log});
  QVERIFY(orca.waitForStarted());
  auto stopOrca = qScopeGuard([&] {
    orca.terminate();
    if (!orca.waitForFinished(10000)) orca.kill();
  });
  // Only the lines Orca spoke, in order.
  auto spoken = [&log] {
    QFile f(log);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    static const QRegularExpression said("SPEECH OUTPUT: '([^']*)'");
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QRegularExpressionMatch m = said.match(QString::fromUtf8(line));
      if (m.hasMatch()) lines << m.captured(1).trimmed();
    }
    return lines;
  };
  // Orca adds the role ("notification") and punctuation of its own.
  auto heard = [&](const QString& text) {
    return WaitFor([&] { return !spoken().filter(text).isEmpty(); }, 20000);
  };
  QVERIFY2(heard("Screen reader on"),
           qPrintable("Orca did not start: " + QString::fromUtf8(orca.readAll()).right(1500)));

  E2E_START_ENV(app, bus.ProgramEnv());
  QVERIFY2(heard("Calc 1"),
           qPrintable("Orca never heard of the Calc: " + spoken().join(" | ")));
  Type("12");
  Keys({"Return"});
  Type("5");
  QVERIFY2(app.WaitTitle("17"), qPrintable(app.Title()));
  QVERIFY2(heard("= 17"), qPrintable(spoken().join(" | ")));
  Type("/0");
  QVERIFY2(heard("Division by zero"), qPrintable(spoken().join(" | ")));
  Keys({"F8"});
  QVERIFY2(heard("Comment Mode on"), qPrintable(spoken().join(" | ")));
}

E2E_MAIN(TestA11yE2e)

#include "tst_e2e_a11y.moc"
