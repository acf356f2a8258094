/*
 * Tests for the rates page of the options dialog, each run against a freshly started application
 * that cleanup shuts down again. init opens the options dialog and picks the page holding the
 * rates editor: a read-only memo of five rate lines, an entry line and a Set button. The tests
 * drive these with simulated keys, mouse clicks and pastes. They check what the entry keeps, when
 * Set is enabled, which line is written back, what GetRate returns, how the first Calc's output
 * changes and what accessibility reports.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QtTest>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "options/Options.h"
#include "options/RatesEditor.h"
#include "editor/SyntaxMemo.h"

using namespace Parser;

namespace {

// Each accessor goes through Form2 on every call, because init and cleanup build and tear down the
// application around each test, so no widget pointer is held from one test to the next.
TRatesEditor* editor() { return Form2->RatesEditor; }
TRatesMemo* memo() { return editor()->SyntaxMemo1; }
QLineEdit* entry() { return editor()->SyntaxEdit1; }
QPushButton* setButton() { return editor()->Button1; }

// Sets the text of the first Calc and reads its Output straight away, so the result shows whatever
// the Calc computed while its text changed.
QString output(const QString& text) {
  Form1->FrameByIndex(0)->SyntaxMemo1->setPlainText(text);
  return Form1->FrameByIndex(0)->Output;
}

// Returns an empty string when the widget has no accessible interface.
QString spoken(QWidget* w, QAccessible::Text what) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(what) : QString();
}

// Clears the entry with select-all and Backspace, then types as separate key events, so the
// entry's per-key filter sees every character; a paste or setText would skip it.
void retype(const QString& keys) {
  entry()->setFocus();
  entry()->selectAll();
  QTest::keyClick(entry(), Qt::Key_Backspace);
  QTest::keyClicks(entry(), keys);
}

// Hair space (U+200A), which the expected outputs put between the currency sign and the amount.
const QString Hair = QStringLiteral("\u200A");

}  // namespace

class RatesTest : public QObject {
  Q_OBJECT

 private slots:
  // Page 4 is selected because the tests expect the rates editor on show; other pages are visited
  // only briefly, as in setWritesLineAndReachesCalcs.
  void init() {
    StartUp();
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Form2->PageControl1->setCurrentIndex(4);
  }
  // Pairs with StartUp in init, so state such as changed rates does not leak into the next test.
  void cleanup() { ShutDown(); }

  void startsWithFiveRatesAndFirstLineInEntry() {
    QCOMPARE(editor()->Lines(), QStringList({"38.72", "49.34", "63.17", "3.00", "1.00"}));
    QVERIFY(memo()->isReadOnly());
    QCOMPARE(memo()->CurrentLine(), 0);
    QCOMPARE(entry()->text(), QStringLiteral("38.72"));
    QVERIFY(!setButton()->isEnabled());
    QCOMPARE(memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QStringList gutter;
    for (int line = 0; line < 5; ++line) gutter << editor()->SyntaxMemo1GetLineNumberStr(line);
    QCOMPARE(gutter, QStringList({"$", "€", "£", "¥", "₽"}));
    // All five lines fit: nothing to scroll to.
    QCOMPARE(memo()->verticalScrollBar()->maximum(), 0);
  }

  void caretPicksLineWithoutSelecting() {
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Down);
    QCOMPARE(entry()->text(), QStringLiteral("49.34"));
    QVERIFY(!setButton()->isEnabled());
    QTest::keyClick(memo(), Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(!memo()->textCursor().hasSelection());
    QCOMPARE(entry()->text(), QStringLiteral("63.17"));
    QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!memo()->textCursor().hasSelection());
    for (int i = 0; i < 10; ++i) QTest::keyClick(memo(), Qt::Key_Down);
    QCOMPARE(memo()->CurrentLine(), 4);
    QCOMPARE(entry()->text(), QStringLiteral("1.00"));

    const QRect line0 = memo()->cursorRect(QTextCursor(memo()->document()->findBlockByNumber(0)));
    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, {}, line0.center() + QPoint(20, 0));
    QCOMPARE(memo()->CurrentLine(), 0);
    QCOMPARE(entry()->text(), QStringLiteral("38.72"));
    QTest::mouseDClick(memo()->viewport(), Qt::LeftButton, {}, line0.center() + QPoint(20, 0));
    QVERIFY(!memo()->textCursor().hasSelection());

    QTest::keyClick(memo(), Qt::Key_Tab);
    QVERIFY(entry()->hasFocus());
    QCOMPARE(memo()->toPlainText().count(QLatin1Char('\t')), 0);
  }

  // Typed characters are filtered; the "Set" rule judges the result.
  void typedCharactersAreFiltered_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("canSet");
    QTest::newRow("comma becomes period") << "1,5" << "1.5" << true;
    QTest::newRow("letters, blanks and signs dropped") << "a b+-e" << "" << false;
    QTest::newRow("digits kept among junk") << "4x2" << "42" << true;
    // The per-key filter turns a comma into a period and drops letters, blanks and signs, but
    // keeps a second period. Set then needs text that converts to a number and differs from the
    // current line. So "1.2.3", "." and the unchanged "38.72" leave it disabled, while "0" enables
    // it.
    QTest::newRow("second period kept but refused") << "1.2.3" << "1.2.3" << false;
    QTest::newRow("same as the line") << "38.72" << "38.72" << false;
    QTest::newRow("lone period") << "." << "." << false;
    QTest::newRow("zero") << "0" << "0" << true;
  }
  void typedCharactersAreFiltered() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, canSet);
    retype(keys);
    QCOMPARE(entry()->text(), text);
    QCOMPARE(setButton()->isEnabled(), canSet);
  }

  // With results in dollars, 10 € at the rates 49.34 and 38.72 gives 10 × 49.34 / 38.72 ≈ 12.74.
  // After the euro line becomes 50, it gives 500 / 38.72 ≈ 12.91, which shows the Calc picks up
  // the new rate without being retyped.
  void setWritesLineAndReachesCalcs() {
    Form2->PageControl1->setCurrentIndex(3);
    QTest::mouseClick(Form2->CheckBox10, Qt::LeftButton);  // results in dollars
    Form2->PageControl1->setCurrentIndex(4);
    QCOMPARE(output("10€"), "$" + Hair + "12.74");
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Down);
    // Enter in the memo moves the focus to the entry with its whole text selected, so the typed
    // "50" replaces 49.34 rather than adding to it.
    QTest::keyClick(memo(), Qt::Key_Return);
    QVERIFY(entry()->hasFocus());
    QCOMPARE(entry()->selectedText(), QStringLiteral("49.34"));  // whole text selected on entry
    QTest::keyClicks(entry(), QStringLiteral("50"));
    QVERIFY(setButton()->isEnabled());
    // Enter in the entry sets the line, as Set would. The focus then goes to the page tab bar and
    // the dialog stays open.
    QTest::keyClick(entry(), Qt::Key_Return);
    QCOMPARE(editor()->Lines().at(1), QStringLiteral("50"));
    QCOMPARE(GetRate(u'€'), 50.0L);
    QCOMPARE(Form1->FrameByIndex(0)->Output, "$" + Hair + "12.91");
    QCOMPARE(QApplication::focusWidget(), Form2->PageControl1->tabBar());
    QVERIFY(Form2->isVisible());  // Enter went to the entry, not to "OK"
  }

  // However the entry gets the focus, its whole text is selected, so typing replaces the rate.
  void entrySelectsAllOnEveryWayIn_data() {
    QTest::addColumn<int>("way");  // 0 mouse click, 1 Tab from the memo, 2 Enter in the memo
    QTest::newRow("click") << 0;
    QTest::newRow("Tab") << 1;
    QTest::newRow("Enter") << 2;
  }

  // The click lands near the right end of the entry, where a plain click would only place the
  // caret. A full selection therefore shows that gaining the focus selected the text.
  void entrySelectsAllOnEveryWayIn() {
    QFETCH(int, way);
    memo()->setFocus();
    QVERIFY(memo()->hasFocus());
    if (way == 0)
      QTest::mouseClick(entry(), Qt::LeftButton, {}, QPoint(entry()->width() - 4, entry()->height() / 2));
    if (way == 1) QTest::keyClick(memo(), Qt::Key_Tab);
    if (way == 2) QTest::keyClick(memo(), Qt::Key_Return);
    QVERIFY(entry()->hasFocus());
    QCOMPARE(entry()->selectedText(), entry()->text());
    QTest::keyClicks(entry(), QStringLiteral("9"));
    QCOMPARE(entry()->text(), QStringLiteral("9"));
    // The second click is only checked on the mouse path, where the focus is already in the entry.
    if (way != 0) return;
    // With the focus already there, a click places the caret as usual.
    QTest::mouseClick(entry(), Qt::LeftButton, {}, QPoint(entry()->width() - 4, entry()->height() / 2));
    QVERIFY(!entry()->hasSelectedText());
  }

  void enterInEntryWithoutSetReturnsToMemo() {
    Form2->ComboBox7->setCurrentIndex(0);  // "OK" enabled: Enter must still not press it
    QVERIFY(Form2->OKBtn->isEnabled());
    entry()->setFocus();
    QTest::keyClick(entry(), Qt::Key_Return);
    QVERIFY(memo()->hasFocus());
    QTest::keyClick(memo(), Qt::Key_Return);
    QVERIFY(entry()->hasFocus());
    QVERIFY(Form2->isVisible());
    QCOMPARE(editor()->Lines().at(0), QStringLiteral("38.72"));
  }

  void escInEitherEditorHidesDialog_data() {
    QTest::addColumn<bool>("inMemo");
    QTest::newRow("memo") << true;
    QTest::newRow("entry") << false;
  }
  // Esc hides the dialog from either editor, while the rate set beforehand with Enter stays in
  // effect.
  void escInEitherEditorHidesDialog() {
    QFETCH(bool, inMemo);
    retype(QStringLiteral("7"));
    QTest::keyClick(entry(), Qt::Key_Return);  // set, kept after hiding
    QWidget* target = inMemo ? static_cast<QWidget*>(memo()) : entry();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(GetRate(u'$'), 7.0L);
    QVERIFY(Form2->OKBtn->isEnabled());  // Esc leaves "OK" as it was
  }

  // A paste skips the per-key filter, so the spaces stay in the entry. Set trims them before
  // writing the line and the rate. Pasted "abc" also stays in the entry, but Set remains disabled
  // because it does not convert.
  void pastedTextIsNotFilteredButTrimmedOnSet() {
    QGuiApplication::clipboard()->setText(QStringLiteral(" 2.50 "));
    entry()->setFocus();
    entry()->selectAll();
    QTest::keyClick(entry(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(entry()->text(), QStringLiteral(" 2.50 "));
    QVERIFY(setButton()->isEnabled());
    QTest::mouseClick(setButton(), Qt::LeftButton);
    QCOMPARE(editor()->Lines().at(0), QStringLiteral("2.50"));
    QCOMPARE(GetRate(u'$'), 2.5L);

    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    entry()->selectAll();
    QTest::keyClick(entry(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(entry()->text(), QStringLiteral("abc"));
    QVERIFY(!setButton()->isEnabled());
  }

  // No range check: what converts is set, signed and with exponents, as ventrel-eval's
  // --rate reads it.
  void pastedSignedRatesAreSet() {
    // Each text is pasted over the whole entry and Set is clicked; GetRate for $ must then equal
    // the long double. The last row also checks that the blanks are trimmed.
    const struct {
      const char* text;
      long double rate;
    } rows[] = {{"-38.72", -38.72L}, {"-3.872E+1", -38.72L}, {"+.5", 0.5L}, {" 1e-2 ", 0.01L}};
    for (const auto& row : rows) {
      QGuiApplication::clipboard()->setText(QString::fromLatin1(row.text));
      entry()->setFocus();
      entry()->selectAll();
      QTest::keyClick(entry(), Qt::Key_V, Qt::ControlModifier);
      QVERIFY2(setButton()->isEnabled(), row.text);
      QTest::mouseClick(setButton(), Qt::LeftButton);
      QCOMPARE(GetRate(u'$'), row.rate);
    }
  }

  // The expression is first checked to compute. After the euro line is set to 0, the same
  // expression shows "?".
  void zeroRateMakesCurrencyUnavailable() {
    QVERIFY(output("1$+1€") != QStringLiteral("?"));
    // Picks the euro line directly, without key events.
    memo()->SetCurrentLine(1);
    retype(QStringLiteral("0"));
    QTest::keyClick(entry(), Qt::Key_Return);
    QCOMPARE(GetRate(u'€'), 0.0L);
    QCOMPARE(Form1->FrameByIndex(0)->Output, QStringLiteral("?"));
  }

  // ComboBox1 at index 2 gives the comma separator, as the test name has it. A typed comma still
  // becomes a period, and the line and rate keep the period form.
  void ratesStayWrittenWithPeriodUnderCommaSeparator() {
    Form2->ComboBox1->setCurrentIndex(2);
    retype(QStringLiteral("39,5"));
    QCOMPARE(entry()->text(), QStringLiteral("39.5"));
    QTest::keyClick(entry(), Qt::Key_Return);
    QCOMPARE(editor()->Lines().at(0), QStringLiteral("39.5"));
    QCOMPARE(GetRate(u'$'), 39.5L);
  }

  // The signs are painted in the gutter only; what is spoken must carry them.
  void ratesAreSpokenWithTheirSigns() {
    QCOMPARE(spoken(memo(), QAccessible::Name), QStringLiteral("Money rates"));
    QCOMPARE(spoken(memo(), QAccessible::Description),
             QStringLiteral("$ 38.72, € 49.34, £ 63.17, ¥ 3.00, ₽ 1.00"));
    QCOMPARE(spoken(entry(), QAccessible::Name), QStringLiteral("Rate of $"));
    QVERIFY(!spoken(entry(), QAccessible::Description).isEmpty());
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Down);
    QCOMPARE(spoken(entry(), QAccessible::Name), QStringLiteral("Rate of €"));
    // After Set the description carries "50" as typed, with no padding to two decimals.
    retype(QStringLiteral("50"));
    QTest::keyClick(entry(), Qt::Key_Return);
    QCOMPARE(spoken(memo(), QAccessible::Description),
             QStringLiteral("$ 38.72, € 50, £ 63.17, ¥ 3.00, ₽ 1.00"));
  }
};

QTEST_MAIN(RatesTest)
#include "tst_rates.moc"
