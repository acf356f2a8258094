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

E2E_MAIN(TestA11yE2e)

#include "tst_e2e_a11y.moc"
