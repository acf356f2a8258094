#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "options/Controls.h"
#include "options/Options.h"
#include "platform/SyntaxMemo.h"
#include "platform/SystemLocale.h"

using namespace Parser;

namespace {

void setLocale(const char* name) {
  qputenv("LC_ALL", name);
  qputenv("LANG", name);
}

TFrame1* calc(int i = 0) { return Form1->FrameByIndex(i); }

QString output(const QString& text, int i = 0) {
  calc(i)->SyntaxMemo1->setPlainText(text);
  return calc(i)->Output;
}

// Picks or ticks a control the way its user would, by its form name.
void change(const QString& name, int value) {
  QWidget* w = Form2->findChild<QWidget*>(name);
  QVERIFY2(w, qPrintable(name));
  for (int i = 0; i < Form2->PageControl1->count(); ++i)
    if (Form2->PageControl1->widget(i)->isAncestorOf(w)) Form2->PageControl1->setCurrentIndex(i);
  if (auto* list = qobject_cast<QComboBox*>(w)) {
    list->setCurrentIndex(value);
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    if (box->isChecked() != bool(value)) QTest::mouseClick(box, Qt::LeftButton);
  } else if (name == QLatin1String("RadioGroup1")) {
    QAbstractButton* item = Form2->RadioGroup1Items->button(value);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));  // on the indicator
  } else {
    QFAIL(qPrintable(name));
  }
}

const QString Thin = QStringLiteral("\u2009");
const QString Hair = QStringLiteral("\u200A");

}  // namespace

class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    setLocale("en_US.UTF-8");
    StartUp();
  }
  void cleanup() { ShutDown(); }

  void dialogIsBuiltAsDesigned() {
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(Form2->parentWidget(), Form1);
    QStringList tabs;
    for (int i = 0; i < Form2->PageControl1->count(); ++i) tabs << Form2->PageControl1->tabText(i);
    QCOMPARE(tabs, QStringList({"General", "Format", "Input", "Output", "Money"}));
    QCOMPARE(Form2->PageControl1->currentIndex(), 0);
    QVERIFY(Form2->OKBtn->isDefault());
    QVERIFY(!Form2->OKBtn->isEnabled());
    QCOMPARE(Form2->CheckBox7->text(),
             QStringLiteral("Assign Keypad-like layout to the digital row on your hard keyboard"));
    QVERIFY(Form2->CheckBox7->isChecked());
    QCOMPARE(Form2->CheckBox8->text(), QStringLiteral("Don't save settngs on exit"));
    QVERIFY(Form2->CheckBox8->isChecked() && !Form2->CheckBox8->isEnabled());
    QCOMPARE(Form2->RadioGroup1->title(), QStringLiteral("Metrtic Prefix"));
    QStringList signs;
    for (int i = 0; i < Form2->ComboBox9->count(); ++i) signs << Form2->ComboBox9->itemText(i);
    QCOMPARE(signs, QStringList({"$", "€", "£", "¥", "₽"}));
    for (QComboBox* list : Form2->findChildren<QComboBox*>()) QVERIFY(!list->isEditable());
    Form2->ShowOptions();
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());  // fixed size
  }

  void defaultsAreAppliedAtStart() {
    QCOMPARE(Form1->FontSize(), 18);
    QCOMPARE(Form1->KeypadSize(), 24);
    const TFormatSettings system = SystemFormatSettings();
    QCOMPARE(FormatSettings.DecimalSeparator, u'.');
    QCOMPARE(FormatSettings.ThousandSeparator, u',');
    QCOMPARE(FormatSettings.CurrencyFormat, system.CurrencyFormat);
    QCOMPARE(GetRate(u'$'), 38.72L);
    QCOMPARE(GetRate(u'€'), 49.34L);
    QCOMPARE(GetRate(u'£'), 63.17L);
    QCOMPARE(GetRate(u'¥'), 3.00L);
    QCOMPARE(GetRate(u'₽'), 1.00L);
    QVERIFY(!BothArgumentsRequired && !DisableUnmatchedBrackets && !DisableImplicitMultiplication);
    QVERIFY(!MandatoryNumber && !StrictDecimalSeparator && !StrictCurrencyFormat);
    QCOMPARE(Form1->Decimals, -1);
    QCOMPARE(Form1->Currency, u'A');
    QCOMPARE(Form1->Metric, u'N');
    QVERIFY(!Form2->SpinEdit1->isEnabled());
    QVERIFY(!Form2->ComboBox9->isEnabled());
    QCOMPARE(Form2->SpinEdit1->text(), QStringLiteral("4"));
    // The first Calc, created before the dialog, formats with these defaults.
    QCOMPARE(output("1234.5"), QStringLiteral("1,234.5"));
    QCOMPARE(output("2/3"), QStringLiteral("0.666666667"));
  }

  // Each control applies at once and the Calc shows it; every other setting stays.
  void controlChangeReachesCalc_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("decimal comma") << "ComboBox1" << 2 << "1234.5" << "1,234.5" << "1,234,5";
    QTest::newRow("decimal period") << "ComboBox1" << 1 << "1234.5" << "1,234.5" << "1,234.5";
    QTest::newRow("sign after") << "ComboBox2" << 2 << "$5" << "$" + Hair + "5" << "5" + Hair + "$";
    QTest::newRow("no grouping") << "ComboBox7" << 0 << "1234.5" << "1,234.5" << "1234.5";
    QTest::newRow("space grouping") << "ComboBox7" << 2 << "1234.5" << "1,234.5" << "1" + Thin + "234.5";
    QTest::newRow("period grouping") << "ComboBox7" << 4 << "1234.5" << "1,234.5" << "1.234.5";
    QTest::newRow("apostrophe grouping") << "ComboBox7" << 5 << "1234.5" << "1,234.5" << "1'234.5";
    QTest::newRow("both arguments") << "CheckBox1" << 1 << "5+" << "5" << "?";
    QTest::newRow("unmatched brackets") << "CheckBox2" << 1 << "(5" << "5" << "?";
    QTest::newRow("implicit multiplication") << "CheckBox3" << 1 << "2(3)" << "6" << "?";
    QTest::newRow("mandatory number") << "CheckBox4" << 1 << "$" << "$" + Hair + "1" << "?";
    QTest::newRow("strict decimal") << "CheckBox5" << 1 << "1,5" << "1.5" << "?";
    QTest::newRow("strict currency") << "CheckBox6" << 1 << "5$" << "$" + Hair + "5" << "?";
    QTest::newRow("fixed decimals") << "CheckBox9" << 0 << "2/3" << "0.666666667" << "0.6667";
    QTest::newRow("fixed currency") << "CheckBox10" << 0 << "77.44₽" << "₽" + Hair + "77.44"
                                    << "$" + Hair + "2";
    QTest::newRow("metric k") << "RadioGroup1" << 2 << "1500" << "1,500" << "1.5" + Hair + "k";
    QTest::newRow("metric auto") << "RadioGroup1" << 1 << "2000000" << "2,000,000" << "2" + Hair + "M";
  }
  void controlChangeReachesCalc() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Form2->ShowOptions();
    QCOMPARE(output(text), before);
    change(control, value);
    QCOMPARE(calc()->Output, after);
    QVERIFY(Form2->OKBtn->isEnabled());
    // The rates and sizes are written again with every change.
    QCOMPARE(GetRate(u'€'), 49.34L);
    QCOMPARE(Form1->FontSize(), 18);
  }

  void sizesFollowTheirLists() {
    Form2->ComboBox4->setCurrentIndex(7);
    QCOMPARE(Form1->FontSize(), 24);
    Form2->ComboBox4->setCurrentIndex(0);
    QCOMPARE(Form1->FontSize(), 10);
    Form2->ComboBox5->setCurrentIndex(4);
    QCOMPARE(Form1->KeypadSize(), 28);
    Form2->ComboBox5->setCurrentIndex(0);
    QCOMPARE(Form1->KeypadSize(), 20);
  }

  void everyCalcIsReevaluated() {
    Form1->Action1->trigger();
    Form1->Action1->trigger();
    QCOMPARE(Form1->FrameCount(), 3);
    for (int i = 0; i < 3; ++i) output(QString::number(1000 * (i + 1)) + ".5", i);
    Form2->ComboBox7->setCurrentIndex(0);
    QCOMPARE(calc(0)->Output, QStringLiteral("1000.5"));
    QCOMPARE(calc(1)->Output, QStringLiteral("2000.5"));
    QCOMPARE(calc(2)->Output, QStringLiteral("3000.5"));
  }

  void autoBoxesEnableTheirControls() {
    Form2->ShowOptions();
    Form2->PageControl1->setCurrentIndex(3);
    QTest::mouseClick(Form2->CheckBox9, Qt::LeftButton);
    QVERIFY(Form2->SpinEdit1->isEnabled());
    QCOMPARE(Form1->Decimals, 4);
    QTest::mouseClick(Form2->CheckBox9, Qt::LeftButton);
    QVERIFY(!Form2->SpinEdit1->isEnabled());
    QCOMPARE(Form1->Decimals, -1);
    QCOMPARE(Form2->SpinEdit1->text(), QStringLiteral("4"));

    Form2->ComboBox9->setCurrentIndex(1);  // chosen while disabled: applied but not used
    QCOMPARE(Form1->Currency, u'A');
    QTest::mouseClick(Form2->CheckBox10, Qt::LeftButton);
    QVERIFY(Form2->ComboBox9->isEnabled());
    QCOMPARE(Form1->Currency, u'€');
    QTest::mouseClick(Form2->CheckBox10, Qt::LeftButton);
    QVERIFY(!Form2->ComboBox9->isEnabled());
    QCOMPARE(Form1->Currency, u'A');
  }

  // Typed text applies at once; leaving the box brings it into 0..18 and applies again.
  void spinBoxAppliesTypedTextAndClamps_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<int>("decimalsAfterLeaving");
    QTest::newRow("in range") << "7" << "7" << 7 << "7" << 7;
    QTest::newRow("upper bound") << "18" << "18" << 18 << "18" << 18;
    QTest::newRow("above range") << "25" << "25" << 18 << "18" << 18;
    QTest::newRow("two characters at most") << "123" << "12" << 12 << "12" << 12;
    QTest::newRow("emptied") << "" << "" << 0 << "0" << 0;
    QTest::newRow("not a number") << "a-" << "" << 0 << "0" << 0;
  }
  void spinBoxAppliesTypedTextAndClamps() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, decimals);
    QFETCH(QString, afterLeaving);
    QFETCH(int, decimalsAfterLeaving);
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Form2->PageControl1->setCurrentIndex(3);
    QTest::mouseClick(Form2->CheckBox9, Qt::LeftButton);
    Form2->SpinEdit1->setFocus();
    QTest::keyClick(Form2->SpinEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form2->SpinEdit1, Qt::Key_Backspace);
    QTest::keyClicks(Form2->SpinEdit1, typed);
    QCOMPARE(Form2->SpinEdit1->text(), shown);
    QCOMPARE(Form1->Decimals, decimals);
    output("2/3");
    Form2->CheckBox9->setFocus();
    QCOMPARE(Form2->SpinEdit1->text(), afterLeaving);
    QCOMPARE(Form1->Decimals, decimalsAfterLeaving);
    QCOMPARE(calc()->Output, QString::fromStdU16String(FormatValue(MakeValue(NumberTag, 2.0L / 3), decimalsAfterLeaving, u'A', u'N')));
  }

  void okAndCancelAcrossOpenings() {
    Form2->ShowOptions();
    QVERIFY(Form2->isVisible());
    QVERIFY(!Form2->OKBtn->isEnabled());
    QTest::mouseClick(Form2->CheckBox7, Qt::LeftButton);  // read by the Calcs, applies nothing
    QVERIFY(!Form2->OKBtn->isEnabled());
    QVERIFY(!Form2->CheckBox7->isChecked());
    Form2->ComboBox7->setCurrentIndex(0);
    QVERIFY(Form2->OKBtn->isEnabled());
    QTest::mouseClick(Form2->OKBtn, Qt::LeftButton);
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form2->OKBtn->isEnabled());

    Form2->ShowOptions();
    QVERIFY(!Form2->OKBtn->isEnabled());
    Form2->ComboBox1->setCurrentIndex(2);
    QTest::mouseClick(Form2->CancelBtn, Qt::LeftButton);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(FormatSettings.DecimalSeparator, u',');  // Cancel restores nothing
    Form2->ShowOptions();
    QVERIFY(Form2->OKBtn->isEnabled());

    // Esc presses Cancel; closing the window only hides it.
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QTest::keyClick(Form2, Qt::Key_Escape);
    QVERIFY(!Form2->isVisible());
    Form2->ShowOptions();
    QPointer<TForm2> alive(Form2);
    Form2->close();
    QCoreApplication::processEvents();
    QVERIFY(alive);
    QVERIFY(!Form2->isVisible());
    QVERIFY(Form2->OKBtn->isEnabled());
  }

  void enterPressesOkOnlyWhenEnabled() {
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Form2->PageControl1->setCurrentIndex(1);
    Form2->ComboBox1->setFocus();
    QTest::keyClick(Form2->ComboBox1, Qt::Key_Return);
    QVERIFY(Form2->isVisible());  // "OK" is still disabled
    Form2->ComboBox1->setCurrentIndex(1);
    QTest::keyClick(Form2->ComboBox1, Qt::Key_Return);
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form2->OKBtn->isEnabled());
  }

  void reopeningKeepsTheChosenTab() {
    Form2->ShowOptions();
    Form2->PageControl1->setCurrentIndex(4);
    Form2->CancelBtnClick();
    Form2->ShowOptions();
    QCOMPARE(Form2->PageControl1->currentIndex(), 4);
  }

  // "System" reads the locale afresh at each apply.
  void systemFollowsTheCurrentLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("money");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "." << "," << "$" + Hair + "1,234.5";
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << "," << "." << "1.234,5" + Hair + "$";
    QTest::newRow("fr_FR") << QByteArray("fr_FR.UTF-8") << "," << Thin << "1" + Thin + "234,5" + Hair + "$";
  }
  void systemFollowsTheCurrentLocale() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(QString, money);
    setLocale(locale.constData());
    Form2->CheckBox1->click();  // any change applies everything again
    QCOMPARE(QString(QChar(FormatSettings.DecimalSeparator)), decimal);
    QCOMPARE(QString(QChar(FormatSettings.ThousandSeparator)), thousands);
    QCOMPARE(FormatSettings.CurrencyFormat, SystemFormatSettings().CurrencyFormat);
    QCOMPARE(output("$1234.5"), money);
  }

  void spaceSeparatorIsThinSpace() {
    Form2->ComboBox7->setCurrentIndex(2);
    QCOMPARE(FormatSettings.ThousandSeparator, u'\u2009');
    Form2->ComboBox7->setCurrentIndex(0);
    QCOMPARE(FormatSettings.ThousandSeparator, u'\0');
  }
};

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
