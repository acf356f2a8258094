// Screen readers end to end: the program on its own X display and D-Bus session with the
// accessibility bus, read through AT-SPI by a small pyatspi script, and heard by Orca.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

namespace {

QString Python() { return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// A D-Bus session of the test's own with the accessibility bus switched on, as a desktop does
// when a screen reader runs; Qt's bridge waits for it.
class TA11yBus {
 public:
  TA11yBus() {
    if (Run(Python(), {"-c", "import pyatspi"}).isNull() || QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
        QStandardPaths::findExecutable("dbus-send").isEmpty()) {
      m_skip = "python3-pyatspi or dbus-daemon is not installed (tools/deps.sh installs them); AT-SPI not tested";
      return;
    }
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!m_bus.waitForStarted()) {
      m_error = "dbus-daemon did not start";
      return;
    }
    while (!m_address.contains('\n') && m_bus.waitForReadyRead(10000)) m_address += m_bus.readAllStandardOutput();
    m_address = m_address.trimmed();
    if (m_address.isEmpty()) {
      m_error = "dbus-daemon reported no address";
      return;
    }
    QProcess enable;
    enable.setProcessEnvironment(Env());
    enable.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                               "variant:boolean:true"});
    if (!enable.waitForFinished(20000) || enable.exitCode() != 0)
      m_error = "the accessibility bus could not be enabled: " + QString::fromUtf8(enable.readAllStandardError());
  }
  ~TA11yBus() {
    if (m_bus.state() == QProcess::NotRunning) return;
    m_bus.terminate();
    if (!m_bus.waitForFinished(5000)) m_bus.kill();
  }

  QString Skip() const { return m_skip; }
  QString Error() const { return m_error; }
  QString Address() const { return QString::fromLatin1(m_address); }
  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", Address());
    return env;
  }
  // What the program under test needs to show itself on this bus.
  QStringList AppEnv() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + Address(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
  }

 private:
  QProcess m_bus;
  QByteArray m_address;
  QString m_skip, m_error;
};

#define A11Y_BUS(name)                                               \
  E2E_REQUIRE_DISPLAY();                                             \
  TA11yBus name;                                                     \
  if (!name.Skip().isEmpty()) QSKIP(qPrintable(name.Skip()));        \
  QVERIFY2(name.Error().isEmpty(), qPrintable(name.Error()))

}  // namespace

class TestA11yE2e : public QObject {
  Q_OBJECT

 private slots:
  void calcReadsThroughAtSpi();
  void orcaSpeaksResultErrorAndCommentMode();
};

// Typing 100, Enter, 200: the Calc's editor is "Calc 1", its text the two lines and its
// description the result as shown.
void TestA11yE2e::calcReadsThroughAtSpi() {
  A11Y_BUS(bus);
  E2E_START_ENV(app, bus.AppEnv());
  Type("100");
  Keys({"Return"});
  Type("200");
  QVERIFY2(app.WaitTitle("300"), qPrintable(app.Title()));

  QProcess reader;
  reader.setProcessEnvironment(bus.Env());
  QJsonObject calc;
  QString last;
  const bool read = WaitFor(
      [&] {
        reader.start(Python(), {QStringLiteral(ATSPI_SCRIPT), "ventrel"});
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

// What Orca says, read from its debug log: the result once the typing pauses, the error, and
// Comment Mode switched on, all while the focus stays in the Calc.
void TestA11yE2e::orcaSpeaksResultErrorAndCommentMode() {
  A11Y_BUS(bus);
  if (!QFile::exists("/usr/bin/orca")) QSKIP("orca is not installed (tools/deps.sh installs it); speech not tested");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString log = dir.filePath("orca.log");
  QProcess orca;
  QProcessEnvironment env = bus.Env();
  env.insert("HOME", dir.path());  // Orca and its libraries keep nothing in the user's home
  env.insert("XDG_RUNTIME_DIR", dir.path());
  orca.setProcessEnvironment(env);
  orca.setProcessChannelMode(QProcess::MergedChannels);
  orca.start(Python(), {QStringLiteral(ORCA_SCRIPT), dir.filePath("prefs"), log});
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

  E2E_START_ENV(app, bus.AppEnv());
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
