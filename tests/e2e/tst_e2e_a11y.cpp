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
  void orcaReadsFieldsWhole();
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

namespace {

// Orca on the bus, speaking to its debug log only.
class TOrca {
 public:
  explicit TOrca(const AtSpiBus& Bus) {
    m_log = m_dir.filePath("orca.log");
    QProcessEnvironment env = Bus.Environment();
    env.insert("HOME", m_dir.path());  // Orca and its libraries keep nothing in the user's home
    env.insert("XDG_RUNTIME_DIR", m_dir.path());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(Bus.Python(), {QStringLiteral(ORCA_SCRIPT), m_dir.filePath("prefs"), m_log});
  }
  ~TOrca() {
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) m_process.kill();
  }
  bool Started() { return m_process.waitForStarted() && Heard("Screen reader on"); }
  QString Output() { return QString::fromUtf8(m_process.readAll()).right(1500); }
  // Only the lines Orca spoke, in order.
  QStringList Spoken() const {
    QFile f(m_log);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    static const QRegularExpression said("SPEECH OUTPUT: '([^']*)'");
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QRegularExpressionMatch m = said.match(QString::fromUtf8(line));
      if (m.hasMatch()) lines << m.captured(1).trimmed();
    }
    return lines;
  }
  // Orca adds the role ("notification") and punctuation of its own.
  bool Heard(const QString& text, int from = 0) const {
    return WaitFor([&] { return !Spoken().mid(from).filter(text).isEmpty(); }, 20000);
  }
  QString Said(int from = 0) const { return Spoken().mid(from).join(" | "); }

 private:
  QTemporaryDir m_dir;
  QString m_log;
  QProcess m_process;
};

#define ORCA_REQUIRE(bus)                                                                 \
  E2E_REQUIRE_DISPLAY();                                                                  \
  const AtSpiBus bus;                                                                     \
  if (!bus.Missing().isEmpty()) QSKIP(qPrintable(bus.Missing() + "; speech not tested")); \
  QVERIFY2(bus.Error().isEmpty(), qPrintable(bus.Error()));                               \
  if (!QFile::exists("/usr/bin/orca"))                                                    \
  QSKIP("orca is not installed (tools/deps.sh installs it); speech not tested")

}  // namespace

// What Orca says, read from its debug log: the result once the typing pauses, the error, and
// Comment Mode switched on, all while the focus stays in the Calc.
void TestA11yE2e::orcaSpeaksResultErrorAndCommentMode() {
  ORCA_REQUIRE(bus);
  TOrca orca(bus);
  QVERIFY2(orca.Started(), qPrintable("Orca did not start: " + orca.Output()));

  E2E_START_ENV(app, bus.ProgramEnv());
  QVERIFY2(orca.Heard("Calc 1"), qPrintable("Orca never heard of the Calc: " + orca.Said()));
  Type("12");
  Keys({"Return"});
  Type("5");
  QVERIFY2(app.WaitTitle("17"), qPrintable(app.Title()));
  QVERIFY2(orca.Heard("= 17"), qPrintable(orca.Said()));
  Type("/0");
  QVERIFY2(orca.Heard("Division by zero"), qPrintable(orca.Said()));
  Keys({"F8"});
  QVERIFY2(orca.Heard("Comment Mode on"), qPrintable(orca.Said()));
}

// Orca's status bar command reads each field by name, and no separator; a deleted Calc is
// heard; the rate entry is read to its last digit; Options shown again says nothing stale.
void TestA11yE2e::orcaReadsFieldsWhole() {
  ORCA_REQUIRE(bus);
  TOrca orca(bus);
  QVERIFY2(orca.Started(), qPrintable("Orca did not start: " + orca.Output()));
  E2E_START_ENV(app, bus.ProgramEnv());
  QVERIFY2(orca.Heard("Calc 1"), qPrintable(orca.Said()));

  int from = orca.Spoken().size();
  Keys({"Insert+KP_Enter", "Insert+KP_Enter"});  // twice: the status bar
  QVERIFY2(orca.Heard("Decimal digits: A", from), qPrintable(orca.Said(from)));
  QVERIFY2(orca.Heard("Position: 1 (1)", from), qPrintable(orca.Said(from)));
  QVERIFY2(orca.Said(from).indexOf("frame") < 0, qPrintable(orca.Said(from)));

  Keys({"ctrl+Return"});
  Type("2");
  QVERIFY2(app.WaitTitle("2"), qPrintable(app.Title()));
  from = orca.Spoken().size();
  Keys({"ctrl+w"});
  QVERIFY2(orca.Heard("Calc 2 deleted", from), qPrintable(orca.Said(from)));

  // The Money page, its rate entry: "38.72" whole.
  Keys({"F9"});
  QVERIFY2(orca.Heard("Options", from), qPrintable(orca.Said(from)));
  Keys({"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab"});
  QVERIFY2(orca.Heard("Money", from), qPrintable(orca.Said(from)));
  from = orca.Spoken().size();
  // Tab around the dialog's buttons and the page to the entry.
  for (int i = 0; i < 8 && orca.Spoken().mid(from).filter("Rate of").isEmpty(); ++i) {
    Keys({"Tab"});
    QTest::qWait(700);
  }
  QVERIFY2(orca.Heard("Rate of", from), qPrintable(orca.Said(from)));
  QVERIFY2(orca.Heard("38.72 selected", from), qPrintable(orca.Said(from)));
  // A list changed, announced, then Options closed and shown again: nothing of it repeats.
  Keys({"ctrl+Tab"});  // back to General, its first list
  QVERIFY2(orca.Heard("Font Size", from), qPrintable(orca.Said(from)));
  Keys({"Down"});
  QVERIFY2(orca.Heard("Font Size 20", from), qPrintable(orca.Said(from)));
  Keys({"Escape"});
  QTest::qWait(1500);
  from = orca.Spoken().size();
  Keys({"F9"});
  QVERIFY2(orca.Heard("Options", from), qPrintable(orca.Said(from)));
  QTest::qWait(1500);
  QVERIFY2(orca.Said(from).indexOf("Font Size 20") < 0, qPrintable(orca.Said(from)));
  qInfo().noquote() << "Orca said:" << orca.Said();
}

E2E_MAIN(TestA11yE2e)

#include "tst_e2e_a11y.moc"
