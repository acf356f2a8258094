/*
 * Checks that SystemFormatSettings takes the decimal separator, the thousands separator and the
 * currency format from the locale environment variables. Each data row sets or unsets LC_ALL,
 * LC_NUMERIC, LC_MONETARY and LANG, then compares the three results. A row is skipped when a
 * locale it names is not installed, except for names starting with "xx", which are meant to be
 * unknown. A second test checks that the call leaves the process-wide C locale as it was.
 */
#include "platform/SystemLocale.h"

#include <QtTest>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// newlocale returns null when the locale cannot be loaded. A successful probe is freed at once.
bool localeInstalled(const char* name) {
  const locale_t l = newlocale(LC_ALL_MASK, name, locale_t(nullptr));
  if (l) freelocale(l);
  return l != nullptr;
}

// An empty value unsets the variable rather than setting it to an empty string, which would be
// read differently.
void setOrUnset(const char* variable, const QByteArray& value) {
  if (value.isEmpty())
    qunsetenv(variable);
  else
    qputenv(variable, value);
}

}  // namespace

class TestSystemLocale : public QObject {
  Q_OBJECT

 private slots:
  void readsTheEnvironmentsLocale_data();
  void readsTheEnvironmentsLocale();
  void leavesTheProcessLocaleAlone();
};

void TestSystemLocale::readsTheEnvironmentsLocale_data() {
  QTest::addColumn<QByteArray>("lcAll");
  QTest::addColumn<QByteArray>("lcNumeric");
  QTest::addColumn<QByteArray>("lcMonetary");
  QTest::addColumn<QByteArray>("lang");
  QTest::addColumn<QString>("decimal");
  QTest::addColumn<QString>("thousand");  // empty: none
  QTest::addColumn<int>("currencyFormat");

  const QString thin(QChar(0x2009));
  QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray() << QByteArray() << "."
                           << "" << 0;
  QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QByteArray() << QByteArray() << QByteArray() << "."
                         << "," << 0;
  QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QByteArray() << QByteArray() << QByteArray() << ","
                         << "." << 3;
  // fr_FR and ru_RU group with a narrow no-break space.
  QTest::newRow("fr_FR") << QByteArray("fr_FR.UTF-8") << QByteArray() << QByteArray() << QByteArray() << ","
                         << thin << 3;
  QTest::newRow("ru_RU") << QByteArray("ru_RU.UTF-8") << QByteArray() << QByteArray() << QByteArray() << ","
                         << thin << 3;
  // The separators come from LANG (de_DE), while the currency format 0 comes from LC_MONETARY
  // (en_US).
  QTest::newRow("categories from LANG and LC_MONETARY")
      << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("de_DE.UTF-8") << "," << "."
      << 0;
  // LC_NUMERIC's de_DE beats LANG for the separators, and the currency format still comes from
  // LANG's en_US.
  QTest::newRow("LC_NUMERIC over LANG")
      << QByteArray() << QByteArray("de_DE.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8") << ","
      << "." << 0;
  // LC_ALL's en_US overrides both specific categories.
  QTest::newRow("LC_ALL over the rest") << QByteArray("en_US.UTF-8") << QByteArray("de_DE.UTF-8")
                                        << QByteArray("de_DE.UTF-8") << QByteArray() << "."
                                        << "," << 0;
  // An unknown LANG still gives '.' and ',' with format 0, not the C row's empty thousands
  // separator.
  QTest::newRow("unknown locale") << QByteArray() << QByteArray() << QByteArray() << QByteArray("xx_XX.UTF-8")
                                  << "." << "," << 0;
  // The separators still follow LANG's fr_FR, while the unknown monetary locale yields format 0.
  QTest::newRow("unknown monetary category only") << QByteArray() << QByteArray() << QByteArray("xx_XX.UTF-8")
                                                  << QByteArray("fr_FR.UTF-8") << "," << thin << 0;
}

void TestSystemLocale::readsTheEnvironmentsLocale() {
  QFETCH(QByteArray, lcAll);
  QFETCH(QByteArray, lcNumeric);
  QFETCH(QByteArray, lcMonetary);
  QFETCH(QByteArray, lang);
  QFETCH(QString, decimal);
  QFETCH(QString, thousand);
  QFETCH(int, currencyFormat);

  for (const QByteArray& name : {lcAll, lcNumeric, lcMonetary, lang}) {
    if (!name.isEmpty() && !name.startsWith("xx") && !localeInstalled(name.constData()))
      QSKIP(qPrintable("locale " + name + " is not installed"));
  }
  // All four variables are written for every row, so nothing left over from an earlier row affects
  // this one.
  setOrUnset("LC_ALL", lcAll);
  setOrUnset("LC_NUMERIC", lcNumeric);
  setOrUnset("LC_MONETARY", lcMonetary);
  setOrUnset("LANG", lang);

  const Parser::TFormatSettings s = SystemFormatSettings();
  QCOMPARE(QString(QChar(s.DecimalSeparator)), decimal);
  // A ThousandSeparator of 0 means none and compares as the empty string.
  QCOMPARE(s.ThousandSeparator == 0 ? QString() : QString(QChar(s.ThousandSeparator)), thousand);
  QCOMPARE(int(s.CurrencyFormat), currencyFormat);
}

// With the process locale at "C" and LC_ALL set to de_DE, the call must leave both the global
// locale name and localeconv()'s decimal point unchanged.
void TestSystemLocale::leavesTheProcessLocaleAlone() {
  std::setlocale(LC_ALL, "C");
  qputenv("LC_ALL", "de_DE.UTF-8");
  SystemFormatSettings();
  QCOMPARE(QByteArray(std::setlocale(LC_ALL, nullptr)), QByteArray("C"));
  QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray("."));
}

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestSystemLocale)
#include "tst_systemlocale.moc"
