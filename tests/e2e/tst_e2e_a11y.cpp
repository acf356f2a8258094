// One screen-reader check end to end: the program on its own X display and D-Bus session
// with the accessibility bus, read through AT-SPI by a small pyatspi script.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

class TestA11yE2e : public QObject {
  Q_OBJECT

 private slots:
  void calcReadsThroughAtSpi();
};

// Typing 100, Enter, 200: the Calc's editor is "Calc 1", its text the two lines and its
// description the result as shown.
void TestA11yE2e::calcReadsThroughAtSpi() {
  E2E_REQUIRE_DISPLAY();
  const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (Run(python, {"-c", "import pyatspi"}).isNull() || QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
      QStandardPaths::findExecutable("dbus-send").isEmpty())
    QSKIP("python3-pyatspi or dbus-daemon is not installed (tools/deps.sh installs them); AT-SPI not tested");

  // A session bus of our own; the accessibility bus is started from it on demand.
  QProcess bus;
  bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  QVERIFY(bus.waitForStarted());
  auto stopBus = qScopeGuard([&] {
    bus.terminate();
    if (!bus.waitForFinished(5000)) bus.kill();
  });
  QByteArray address;
  while (!address.contains('\n') && bus.waitForReadyRead(10000)) address += bus.readAllStandardOutput();
  address = address.trimmed();
  QVERIFY2(!address.isEmpty(), "dbus-daemon reported no address");
  // What a desktop does when a screen reader runs; Qt's bridge waits for it.
  QProcessEnvironment busEnv = QProcessEnvironment::systemEnvironment();
  busEnv.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
  QProcess enable;
  enable.setProcessEnvironment(busEnv);
  enable.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                             "variant:boolean:true"});
  QVERIFY(enable.waitForFinished(20000));
  QVERIFY2(enable.exitCode() == 0, enable.readAllStandardError().constData());

  E2E_START_ENV(app, QStringList({"DBUS_SESSION_BUS_ADDRESS=" + QString::fromLatin1(address),
                                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
  Type("100");
  Keys({"Return"});
  Type("200");
  QVERIFY2(app.WaitTitle("300"), qPrintable(app.Title()));

  QProcess reader;
  reader.setProcessEnvironment(busEnv);
  QJsonObject calc;
  QString last;
  const bool read = WaitFor(
      [&] {
        reader.start(python, {QStringLiteral(ATSPI_SCRIPT), "ventrel"});
        if (!reader.waitForFinished(20000)) return false;
        last = QString::fromUtf8(reader.readAllStandardOutput() + reader.readAllStandardError()).trimmed();
        for (const QJsonValue& v : QJsonDocument::fromJson(last.toUtf8()).array())
          if (v.toObject().value("name").toString() == "Calc 1" && !v.toObject().value("text").isNull()) {
            calc = v.toObject();
            return true;
          }
        return false;
      },
      30000);
  QVERIFY2(read, qPrintable("no text object \"Calc 1\" over AT-SPI; found: " + last.right(1500)));
  // The text's line break may come as a paragraph separator.
  QString text = calc.value("text").toString();
  text.replace(QChar(0x2029), '\n').replace("\r\n", "\n");
  QCOMPARE(text, QStringLiteral("100\n200"));
  QCOMPARE(calc.value("description").toString(), QStringLiteral("= 300"));
}

E2E_MAIN(TestA11yE2e)

#include "tst_e2e_a11y.moc"
