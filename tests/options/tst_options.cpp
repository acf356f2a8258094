/*
 * Tests the options dialog (Form2) and how its settings reach the main window (Form1) and every
 * Calc frame in it. init starts the whole application under a fixed en_US locale and cleanup shuts
 * it down, so each test slot begins from the defaults. Most tests drive a control through change()
 * or a direct setter, then read a Calc's Output through output(). Data tables pair a control and
 * value with the text typed into a Calc and its output before and after, and the undelete test
 * reuses the same table. Placement tests call TForm2::BesidePosition with fixed rectangles and
 * also check the real windows.
 */
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <clocale>
#include <locale.h>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "options/Controls.h"
#include "options/Options.h"
#include "options/RatesEditor.h"
#include "editor/SyntaxMemo.h"
#include "platform/SystemLocale.h"

using namespace Parser;

namespace {

// Only the environment is changed and nothing here calls setlocale, so only code that reads the
// environment afterwards sees the new locale, such as the next StartUp or the re-apply in
// systemFollowsTheCurrentLocale.
void setLocale(const char* name) {
  qputenv("LC_ALL", name);
  qputenv("LANG", name);
}

bool localeInstalled(const char* name) {
  // newlocale returns null when the locale is not available on the system. The handle is freed at
  // once because only the yes or no answer is needed.
  const locale_t l = newlocale(LC_ALL_MASK, name, locale_t(nullptr));
  if (l) freelocale(l);
  return l != locale_t(nullptr);
}

// The index is the Calc's position in Form1, and the default 0 is the first Calc.
TFrame1* calc(int i = 0) { return Form1->FrameByIndex(i); }

// Output is read straight after setting the text with no event processing, so the tests rely on
// the new text being evaluated at once.
QString output(const QString& text, int i = 0) {
  calc(i)->SyntaxMemo1->setPlainText(text);
  return calc(i)->Output;
}

// Picks or ticks a control the way its user would, by its form name.
void change(const QString& name, int value) {
  // The lookup is by object name. On failure QVERIFY2 returns only from this helper, and the test
  // slot records the failure and carries on.
  QWidget* w = Form2->findChild<QWidget*>(name);
  QVERIFY2(w, qPrintable(name));
  // Shows the tab holding the control first, so the mouse clicks below land on a visible widget.
  for (int i = 0; i < Form2->PageControl1->count(); ++i)
    if (Form2->PageControl1->widget(i)->isAncestorOf(w)) Form2->PageControl1->setCurrentIndex(i);
  if (auto* list = qobject_cast<QComboBox*>(w)) {
    list->setCurrentIndex(value);
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    // Clicks only when the state differs, so value is the final state and not a toggle: value 1 on
    // an unchecked box clicks once, and on a checked box does nothing.
    if (box->isChecked() != bool(value)) QTest::mouseClick(box, Qt::LeftButton);
  } else if (name == QLatin1String("RadioGroup1")) {
    // value is the button's id in RadioGroup1Items. The "metric k" row passes 2 and expects a "k"
    // prefix.
    QAbstractButton* item = Form2->RadioGroup1Items->button(value);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));  // on the indicator
  } else {
    // Any other kind of control fails the test with its name.
    QFAIL(qPrintable(name));
  }
}

// What a screen reader calls a control. On Linux a list's own name is its current item, and
// the label that names it comes through the label relation.
QString spokenName(QWidget* w) {
  // With no accessible interface the name is empty, which everyControlHasASpokenName reports as a
  // failure.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a) return {};
  if (qobject_cast<QComboBox*>(w)) {
    // relations() yields pairs of related interface and relation type. The first related object
    // that is a QLabel gives the name.
    for (const auto& label : a->relations(QAccessible::Label))
      if (qobject_cast<QLabel*>(label.first->object())) return label.first->text(QAccessible::Name);
    return w->accessibleName();
  }
  // An explicit accessibleName wins. Otherwise the interface's own Name is used, such as a
  // button's text.
  return w->accessibleName().isEmpty() ? a->text(QAccessible::Name) : w->accessibleName();
}

// Thin space, expected as the "space" thousands separator and as the fr_FR grouping character.
const QString Thin = QStringLiteral("\u2009");
// Hair space, expected between a currency sign or metric prefix and the number.
const QString Hair = QStringLiteral("\u200A");

}  // namespace

// QtTest runs the private slots in declaration order and calls init before each one and cleanup
// after it.
class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Setting the locale before StartUp makes the default separators '.' and ',' whatever the
    // machine's own locale is.
    setLocale("en_US.UTF-8");
    StartUp();
  }
  // Tearing everything down lets the next init build a fresh Form1 and Form2, so no setting leaks
  // between tests.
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
    // OK stays disabled until a setting is changed.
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
    // No list accepts typed text, so a value can only be picked from its items.
    for (QComboBox* list : Form2->findChildren<QComboBox*>()) QVERIFY(!list->isEditable());
    // The dialog is shown first so its layout is final. Equal minimum and maximum sizes mean the
    // user cannot resize it.
    Form2->ShowOptions();
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());  // fixed size
  }

  void defaultsAreAppliedAtStart() {
    QCOMPARE(Form1->FontSize(), 18);
    QCOMPARE(Form1->KeypadSize(), 24);
    // Only the currency format is checked against the system values. The separators are checked as
    // literals.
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
    // -1 and 'A' are the values while the "Auto" boxes are ticked, as autoBoxesEnableTheirControls
    // shows when it unticks and ticks them again.
    QCOMPARE(Form1->Decimals, -1);
    QCOMPARE(Form1->Currency, u'A');
    QCOMPARE(Form1->Metric, u'N');
    QVERIFY(!Form2->SpinEdit1->isEnabled());
    QVERIFY(!Form2->ComboBox9->isEnabled());
    // The spin box keeps 4 while disabled, and that 4 becomes Decimals once CheckBox9 is unticked.
    QCOMPARE(Form2->SpinEdit1->text(), QStringLiteral("4"));
    // The first Calc, created before the dialog, formats with these defaults.
    QCOMPARE(output("1234.5"), QStringLiteral("1,234.5"));
    // With Decimals at -1, 2/3 shows nine decimal digits.
    QCOMPARE(output("2/3"), QStringLiteral("0.666666667"));
  }

  // Each control applies at once and the Calc shows it; every other setting stays.
  void controlChangeReachesCalc_data() {
    // control is an object name for change(), value its index, id or check state, and text is
    // typed into the first Calc. An after of "?" means the option makes that input a fault.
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
    // CheckBox1 to CheckBox6 switch on stricter parsing, so input accepted by default is rejected
    // once they are ticked.
    QTest::newRow("both arguments") << "CheckBox1" << 1 << "5+" << "5" << "?";
    QTest::newRow("unmatched brackets") << "CheckBox2" << 1 << "(5" << "5" << "?";
    QTest::newRow("implicit multiplication") << "CheckBox3" << 1 << "2(3)" << "6" << "?";
    QTest::newRow("mandatory number") << "CheckBox4" << 1 << "$" << "$" + Hair + "1" << "?";
    QTest::newRow("strict decimal") << "CheckBox5" << 1 << "1,5" << "1.5" << "?";
    QTest::newRow("strict currency") << "CheckBox6" << 1 << "5$" << "$" + Hair + "5" << "?";
    // CheckBox9 is ticked by default, so value 0 unticks it and fixes Decimals at the spin box's
    // 4: 2/3 becomes 0.6667.
    QTest::newRow("fixed decimals") << "CheckBox9" << 0 << "2/3" << "0.666666667" << "0.6667";
    // Unticking CheckBox10 fixes the currency to ComboBox9's first item "$". At the default rates
    // 77.44 ₽ / 38.72 gives 2 $.
    QTest::newRow("fixed currency") << "CheckBox10" << 0 << "77.44₽" << "₽" + Hair + "77.44"
                                    << "$" + Hair + "2";
    // Id 2 forces "k": 1500 becomes 1.5 k. Id 1 picks a prefix by size: 2000000 becomes 2 M.
    QTest::newRow("metric k") << "RadioGroup1" << 2 << "1500" << "1,500" << "1.5" + Hair + "k";
    QTest::newRow("metric auto") << "RadioGroup1" << 1 << "2000000" << "2,000,000" << "2" + Hair + "M";
  }
  void controlChangeReachesCalc() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The dialog must be shown for change() to click its boxes and radio buttons.
    Form2->ShowOptions();
    QCOMPARE(output(text), before);
    change(control, value);
    QCOMPARE(calc()->Output, after);
    // Any applied change enables OK.
    QVERIFY(Form2->OKBtn->isEnabled());
    // The rates and sizes are written again with every change.
    QCOMPARE(GetRate(u'€'), 49.34L);
    QCOMPARE(Form1->FontSize(), 18);
  }

  // Plain index changes apply with the dialog hidden. Font list index 0 is 10 and index 7 is 24.
  // Keypad list index 0 is 20 and index 4 is 28.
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
    // Each trigger adds a Calc, so two triggers make three in all.
    Form1->Action1->trigger();
    Form1->Action1->trigger();
    QCOMPARE(Form1->FrameCount(), 3);
    // Types 1000.5, 2000.5 and 3000.5, each shown with grouping until the separator list is set to
    // none.
    for (int i = 0; i < 3; ++i) output(QString::number(1000 * (i + 1)) + ".5", i);
    Form2->ComboBox7->setCurrentIndex(0);
    QCOMPARE(calc(0)->Output, QStringLiteral("1000.5"));
    QCOMPARE(calc(1)->Output, QStringLiteral("2000.5"));
    QCOMPARE(calc(2)->Output, QStringLiteral("3000.5"));
  }

  // A Calc that sat in the undo store while a setting changed comes back showing what a Calc
  // typed now shows: result, title, message and underline.
  void undeletedCalcShowsTodaysResult_data() { controlChangeReachesCalc_data(); }
  void undeletedCalcShowsTodaysResult() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The window title follows the active Calc only, so Form1 must be active before anything is
    // read.
    Form1->activateWindow();  // the title is the active Calc's
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QCOMPARE(output(text), before);
    // Deletes the only Calc, so the undeleted one comes back at index 0.
    Form1->Action2->trigger();  // into the undo store
    change(control, value);
    QCoreApplication::processEvents();  // the refresh enables Undelete
    Form1->Action5->trigger();
    QCoreApplication::processEvents();  // the refresh writes the title
    TFrame1* back = calc(0);
    QCOMPARE(Form1->ActiveFrame(), back);
    QCOMPARE(back->SyntaxMemo1->Text(), text);
    // For fault rows the title falls back to the application name. The Calc then carries a message
    // and one underlined range instead of a result.
    const bool fault = after == QLatin1String("?");
    QCOMPARE(back->Output, after);
    QCOMPARE(Form1->windowTitle(), fault ? QStringLiteral("Ventrel") : after);
    QCOMPARE(back->Message.isEmpty(), !fault);
    QCOMPARE(back->SyntaxMemo1->UserRangeCount(), fault ? 1 : 0);
  }

  void autoBoxesEnableTheirControls() {
    Form2->ShowOptions();
    // Tab 3 is "Output", where the auto boxes and the spin box live.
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
    // Ticking the box again turns automatic currency back on, so Currency returns to 'A'.
    QCOMPARE(Form1->Currency, u'€');
    QTest::mouseClick(Form2->CheckBox10, Qt::LeftButton);
    QVERIFY(!Form2->ComboBox9->isEnabled());
    QCOMPARE(Form1->Currency, u'A');
  }

  // Typed text applies at once; leaving the box brings it into 0..18 and applies again.
  void spinBoxAppliesTypedTextAndClamps_data() {
    // typed goes into the spin box, and shown and decimals are read before focus leaves. The last
    // two columns are the text and Decimals after leaving.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<int>("decimalsAfterLeaving");
    QTest::newRow("in range") << "7" << "7" << 7 << "7" << 7;
    QTest::newRow("upper bound") << "18" << "18" << 18 << "18" << 18;
    // 25 is shown as typed and applied as 18 at once, then the text is clamped to 18 on leaving.
    QTest::newRow("above range") << "25" << "25" << 18 << "18" << 18;
    // The box takes two characters at most, so "123" stops at "12".
    QTest::newRow("two characters at most") << "123" << "12" << 12 << "12" << 12;
    // An empty box applies 0 at once and shows "0" after leaving. "a-" is refused entirely and
    // ends the same way.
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
    // The click unticks the auto box, which enables the spin box.
    QTest::mouseClick(Form2->CheckBox9, Qt::LeftButton);
    Form2->SpinEdit1->setFocus();
    // Select all and Backspace clear the default 4 so the typed text replaces it.
    QTest::keyClick(Form2->SpinEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form2->SpinEdit1, Qt::Key_Backspace);
    QTest::keyClicks(Form2->SpinEdit1, typed);
    QCOMPARE(Form2->SpinEdit1->text(), shown);
    QCOMPARE(Form1->Decimals, decimals);
    output("2/3");
    // Moving the focus away is what triggers the clamp and the second apply.
    Form2->CheckBox9->setFocus();
    QCOMPARE(Form2->SpinEdit1->text(), afterLeaving);
    QCOMPARE(Form1->Decimals, decimalsAfterLeaving);
    // The expected text comes from FormatValue with the final Decimals, automatic currency 'A' and
    // metric 'N', so the Calc must show the clamped setting.
    QCOMPARE(calc()->Output, QString::fromStdU16String(FormatValue(MakeValue(NumberTag, 2.0L / 3),
                                                                   decimalsAfterLeaving, u'A', u'N')));
  }

  void okAndCancelAcrossOpenings() {
    Form2->ShowOptions();
    QVERIFY(Form2->isVisible());
    QVERIFY(!Form2->OKBtn->isEnabled());
    // CheckBox7 changes nothing the Calcs format with, so OK stays disabled.
    QTest::mouseClick(Form2->CheckBox7, Qt::LeftButton);  // read by the Calcs, applies nothing
    QVERIFY(!Form2->OKBtn->isEnabled());
    QVERIFY(!Form2->CheckBox7->isChecked());
    Form2->ComboBox7->setCurrentIndex(0);
    QVERIFY(Form2->OKBtn->isEnabled());
    // OK hides the dialog and disables itself until the next change.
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
    // Changes kept from a cancelled opening still count, so OK is enabled on the next opening.
    QVERIFY(Form2->OKBtn->isEnabled());

    // Esc presses Cancel; closing the window only hides it.
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QTest::keyClick(Form2, Qt::Key_Escape);
    QVERIFY(!Form2->isVisible());
    Form2->ShowOptions();
    // QPointer becomes null if Form2 is deleted, which shows that close() only hides it.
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
    // Return goes to the default button. While OK is disabled nothing accepts and the dialog stays
    // open.
    QTest::keyClick(Form2->ComboBox1, Qt::Key_Return);
    QVERIFY(Form2->isVisible());  // "OK" is still disabled
    // Any pick enables OK, so the next Return accepts and hides the dialog.
    Form2->ComboBox1->setCurrentIndex(1);
    QTest::keyClick(Form2->ComboBox1, Qt::Key_Return);
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form2->OKBtn->isEnabled());
  }

  void reopeningKeepsTheChosenTab() {
    Form2->ShowOptions();
    Form2->PageControl1->setCurrentIndex(4);
    // Tab 4 is "Money". Cancelling does not reset the current tab.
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
    // The test is skipped and not failed when the system cannot load the locale.
    if (!localeInstalled(locale.constData()))
      QSKIP(qPrintable(QStringLiteral("locale %1 is not installed (tools/deps.sh generates it)")
                           .arg(QString::fromLatin1(locale))));
    setLocale(locale.constData());
    // Clicking any control re-applies every setting, and "System" then reads the newly set locale.
    Form2->CheckBox1->click();  // any change applies everything again
    QCOMPARE(QString(QChar(FormatSettings.DecimalSeparator)), decimal);
    QCOMPARE(QString(QChar(FormatSettings.ThousandSeparator)), thousands);
    QCOMPARE(FormatSettings.CurrencyFormat, SystemFormatSettings().CurrencyFormat);
    QCOMPARE(output("$1234.5"), money);
  }

  void spaceSeparatorIsThinSpace() {
    Form2->ComboBox7->setCurrentIndex(2);
    // "No grouping" stores '\0' as the thousands separator.
    QCOMPARE(FormatSettings.ThousandSeparator, u'\u2009');
    Form2->ComboBox7->setCurrentIndex(0);
    QCOMPARE(FormatSettings.ThousandSeparator, u'\0');
  }

  // Right of the main window, else left, else below; never off the available area.
  void opensBesideTheMainWindow_data() {
    // main is the main window's frame, screen the available area and expected the dialog's
    // top-left for a 300×200 dialog. clearOfMain says whether the two must not overlap.
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("clearOfMain");
    const QRect screen(0, 0, 1280, 900);
    // 100 + 400 + 4 gives x = 504. The dialog keeps main's top, 100.
    QTest::newRow("right") << QRect(100, 100, 400, 300) << screen << QPoint(504, 100) << true;
    QTest::newRow("left: no room on the right")
        << QRect(900, 100, 370, 300) << screen << QPoint(596, 100) << true;
    QTest::newRow("below: no room at either side")
        << QRect(100, 50, 1100, 300) << screen << QPoint(100, 354) << true;
    QTest::newRow("top slid up into the screen")
        << QRect(100, 800, 400, 300) << screen << QPoint(504, 700) << true;
    // Main fills the screen, so the dialog sits at x 0 and y 900 − 200 = 700 and overlaps it.
    QTest::newRow("no room anywhere: lowest corner") << screen << screen << QPoint(0, 700) << false;
    // Offsets are absolute: 1300 + 400 + 4 = 1704 and 1704 + 300 fits within 1280 + 1920.
    QTest::newRow("second screen") << QRect(1300, 100, 400, 300) << QRect(1280, 0, 1920, 1080)
                                   << QPoint(1704, 100) << true;
  }
  void opensBesideTheMainWindow() {
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    QFETCH(bool, clearOfMain);
    const QSize dialog(300, 200);
    const QPoint at = TForm2::BesidePosition(main, dialog, screen);
    QCOMPARE(at, expected);
    // Every case must keep the whole dialog inside the available area.
    QVERIFY(screen.contains(QRect(at, dialog)));
    QCOMPARE(!QRect(at, dialog).intersects(main), clearOfMain);
  }

  void openingLeavesTheCalcsInView() {
    const QRect available = Form1->screen()->availableGeometry();
    // Moving Form1 to the top-left corner leaves the most room on its right.
    Form1->move(available.topLeft());
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    const QRect dialog = Form2->frameGeometry(), main = Form1->frameGeometry();
    // The skip uses the same 4-pixel gap as BesidePosition.
    if (main.width() + dialog.width() + 4 > available.width() || dialog.height() > available.height())
      QSKIP("the screen is too small for both windows side by side");
    QVERIFY(available.contains(dialog));
    QVERIFY(dialog.left() > main.right());
    QVERIFY(!dialog.intersects(main));
  }

  // Until the user moves it the dialog follows the main window; after that it stays put.
  void reopensWhereTheUserLeftIt() {
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    Form2->CancelBtnClick();
    // The dialog has not been moved by the user, so after this move it must open beside the new
    // position.
    Form1->move(Form1->pos() + QPoint(7, 5));
    Form2->ShowOptions();
    const QRect available = Form1->screen()->availableGeometry();
    // A window shown before is moved through the platform, which reports back later.
    QTRY_COMPARE(Form2->pos(),
                 TForm2::BesidePosition(Form1->frameGeometry(), Form2->frameGeometry().size(), available));

    const QPoint left = available.topLeft() + QPoint(3, 2);
    Form2->move(left);  // as the window manager reports a drag
    QTest::mouseClick(Form2->OKBtn, Qt::LeftButton);
    Form1->move(Form1->pos() + QPoint(9, 4));
    Form2->ShowOptions();
    // Once the user has placed the dialog, it stays there even though Form1 moved again.
    QCOMPARE(Form2->pos(), left);
    // reject() keeps the position too, not only OK.
    Form2->reject();
    Form2->ShowOptions();
    QCOMPARE(Form2->pos(), left);
  }

  // A screen reader names every control; the two "Auto" boxes say which is which.
  void everyControlHasASpokenName() {
    QStringList names;
    for (QWidget* w : Form2->findChildren<QWidget*>()) {
      // Skips widgets that cannot take focus and those that pass focus to a proxy, because the
      // proxy is checked in their place.
      if (w->window() != Form2 || w->focusPolicy() == Qt::NoFocus || w->focusProxy()) continue;
      // The spin box's own line edit; the tab bar's scroll buttons, switched off.
      if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QTabBar*>(w->parentWidget()))
        continue;
      const QString name = spokenName(w);
      QVERIFY2(!name.isEmpty(),
               qPrintable(w->objectName() + QLatin1Char(' ') + w->metaObject()->className()));
      names << name;
    }
    // Every name must be unique, so the two "Auto" boxes must be told apart.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QCOMPARE(spokenName(Form2->ComboBox4), QStringLiteral("Font Size"));
    QCOMPARE(spokenName(Form2->ComboBox7), QStringLiteral("Thousand Separator"));
    QCOMPARE(spokenName(Form2->SpinEdit1), QStringLiteral("Decimal digits"));
    QCOMPARE(spokenName(Form2->CheckBox9), QStringLiteral("Auto decimal digits"));
    QCOMPARE(spokenName(Form2->CheckBox10), QStringLiteral("Auto result currency"));
    QCOMPARE(spokenName(Form2->RatesEditor->SyntaxMemo1), QStringLiteral("Money rates"));
  }
};

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
