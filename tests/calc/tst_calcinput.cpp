// Keyboard and text input of a Calc: Comment Mode, word characters, the digit-row keypad
// layout, caret movement across Calcs and the blocked editor commands.
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QtTest>

#include "InputFixture.h"
#include "main/Keypad.h"
#include "options/Options.h"
#include "platform/SpeedButton.h"

using namespace input_test;

// Each test function starts its Calcs through startWith and ends with ShutDown from cleanup;
// QtTest runs each row of a _data function through its test function in turn.
class TestCalcInput : public QObject {
  Q_OBJECT

 private slots:
  void init() {}
  void cleanup() { ShutDown(); }

  void commentModeConvertsInsertedText_data();
  void commentModeConvertsInsertedText();
  void commentModeKeepsTheValue();
  void keypadIsExemptFromCommentMode();
  void escSwitchesCommentModeOff_data();
  void escSwitchesCommentModeOff();

  void wordMovesTreatValueRunAsOneWord();
  void doubleClickAndWordDeleteTakeTheWholeRun();

  void digitRowLayout_data();
  void digitRowLayout();
  void digitRowLayoutFollowsDecimalSeparator();
  void digitRowLayoutOff_data();
  void digitRowLayoutOff();
  void digitRowLayoutComesBeforeComposition();
  void backspaceTakesWholeCharacters_data();
  void backspaceTakesWholeCharacters();

  void caretCrossesCalcs_data();
  void caretCrossesCalcs();
  void blockedCommands_data();
  void blockedCommands();
  void pageKeys();
};

// ---- Comment Mode ------------------------------------------------------------------------

void TestCalcInput::commentModeConvertsInsertedText_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  // Column way picks the path the input takes: typed keys, a Ctrl+V paste, an input method commit
  // or a drop; every path must convert the same characters, while letters, spaces and '!' stay.
  QTest::newRow("typed digits and $") << "type" << "12$" << u(u"\uFF11\uFF12\uFF04");
  QTest::newRow("typed operators") << "type" << "+-*/()" << u(u"\uFF0B\uFF0D\uFF0A\uFF0F\uFF08\uFF09");
  QTest::newRow("typed separators, % and metric")
      << "type" << ".,%kM" << u(u"\uFF0E\uFF0C\uFF05\uFF4B\uFF2D");
  QTest::newRow("typed other currencies") << "type" << u(u"£¥€₽") << u(u"\uFF83\uFF85\uFFAC\uFFBD");
  QTest::newRow("typed letters and spaces stay") << "type" << "ab m!" << "ab m!";
  // A pasted '\n' comes out as '\r', the line break Text() returns.
  QTest::newRow("pasted") << "paste" << "1+2$ x\n3" << u(u"\uFF11\uFF0B\uFF12\uFF04 x\r\uFF13");
  QTest::newRow("input method commit") << "ime" << u(u"5%€") << u(u"\uFF15\uFF05\uFFAC");
  QTest::newRow("dropped") << "drop" << u(u"(4k₽) y") << u(u"\uFF08\uFF14\uFF4B\uFFBD\uFF09 y");
}

void TestCalcInput::commentModeConvertsInsertedText() {
  QFETCH(QString, way);
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QVERIFY(startWith({""}));
  // Action12 checked is Comment Mode in these tests; it converts text inserted after it is set.
  Form1->Action12->setChecked(true);
  TSyntaxMemo* m = memo(0);
  if (way == "type") {
    typeText(m, input);
  } else if (way == "paste") {
    QApplication::clipboard()->setText(input);
    QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
  } else if (way == "drop") {
    QMimeData data;
    data.setText(input);
    // The drop follows a drag enter on the viewport, in the order a real drag delivers them, both
    // at a point inside the text area.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m->viewport(), &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m->viewport(), &drop);
  } else {
    // A commit string without preedit stands for what an input method finishes.
    QInputMethodEvent ev;
    ev.setCommitString(input);
    QApplication::sendEvent(m, &ev);
  }
  QCOMPARE(m->Text(), expected);
}

void TestCalcInput::commentModeKeepsTheValue() {
  QVERIFY(startWith({"7 "}));
  TFrame1* f = Form1->FrameByIndex(0);
  // The caret goes after "7 ", so the converted text joins the expression's line.
  f->SyntaxMemo1->SetCaretStrPos(2);
  const QString before = f->Output;
  QVERIFY(!before.isEmpty());
  Form1->Action12->setChecked(true);
  typeText(f->SyntaxMemo1, "12$");
  QCOMPARE(f->SyntaxMemo1->Text(), u(u"7 \uFF11\uFF12\uFF04"));
  // The Calc's output stays what "7 " gave: the converted characters add nothing to the value.
  QCOMPARE(f->Output, before);
}

void TestCalcInput::keypadIsExemptFromCommentMode() {
  QVERIFY(startWith({""}));
  Form1->Action12->setChecked(true);
  const auto& buttons = Form1->Keypad->Buttons();
  // 28 buttons are expected, so the positions below stay those of the labels in the comment.
  QCOMPARE(buttons.size(), 28);
  // Positions are one-based, hence n - 1 below.
  for (int n : {3, 19, 23, 12})  // "2", "$", "×", "−"
    QTest::mouseClick(buttons[n - 1], Qt::LeftButton);
  // The keypad's characters arrive plain, its multiplication and minus signs as '*' and '-',
  // although Comment Mode is on.
  QCOMPARE(memo(0)->Text(), QString("2$*-"));
  QVERIFY(!Form1->KeypadPressed);
}

void TestCalcInput::escSwitchesCommentModeOff_data() {
  QTest::addColumn<bool>("layoutOption");
  QTest::newRow("layout on") << true;
  QTest::newRow("layout off") << false;
}

void TestCalcInput::escSwitchesCommentModeOff() {
  QFETCH(bool, layoutOption);
  QVERIFY(startWith({"1"}));
  // Escape ends Comment Mode with the digit-row layout option (CheckBox7) on and off alike, and
  // deletes nothing.
  Form2->CheckBox7->setChecked(layoutOption);
  Form1->Action12->setChecked(true);
  QTest::keyClick(memo(0), Qt::Key_Escape);
  QVERIFY(!Form1->Action12->isChecked());
  QCOMPARE(memo(0)->Text(), QString("1"));
}

// ---- Word characters ---------------------------------------------------------------------

void TestCalcInput::wordMovesTreatValueRunAsOneWord() {
  // The run "12.5k$" spans offsets 2..8; no word move may stop strictly inside it.
  const QString text = "x 12.5k$ + 3";
  QVERIFY(startWith({text}));
  TSyntaxMemo* m = memo(0);
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
    // Ctrl+Right starts at offset 0 and Ctrl+Left at the end, each for eight moves.
    m->SetCaretStrPos(key == Qt::Key_Right ? 0 : text.size());
    QList<int> stops;
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(m, key, Qt::ControlModifier);
      stops << m->CaretStrPos();
    }
    // A stop at 2 or 8, the run's edges, is allowed; anything from 3 to 7 splits the run.
    for (int p : stops) QVERIFY2(p <= 2 || p >= 8, qPrintable(QString("stopped at %1").arg(p)));
    // At least one stop must land on an edge, so the moves do reach the run.
    QVERIFY2(stops.contains(2) || stops.contains(8), qPrintable(QString("never at the run")));
  }
}

void TestCalcInput::doubleClickAndWordDeleteTakeTheWholeRun() {
  QVERIFY(startWith({"x 12.5k$ + 3"}));
  TSyntaxMemo* m = memo(0);
  // Offset 4 lies inside the run; 2 pixels right and half a line down puts the click on a
  // character of it.
  const QPoint inRun = m->TextPosToPixels(4, 0) + QPoint(2, m->LineHeight() / 2);
  QTest::mouseDClick(m->viewport(), Qt::LeftButton, Qt::NoModifier, inRun);
  QCOMPARE(m->SelText(), QString("12.5k$"));

  // Offset 8 is the run's end; Ctrl+Backspace deletes the whole run and leaves both spaces around
  // it.
  m->SetCaretStrPos(8);
  QTest::keyClick(m, Qt::Key_Backspace, Qt::ControlModifier);
  QCOMPARE(m->Text(), QString("x  + 3"));
}

// ---- Digit-row keypad layout -------------------------------------------------------------

// Each row types one key into "12" with the caret at the end. In `expected` "#" stands for
// the decimal separator in effect. scanCode 0: no scan code (key identities of a US layout).
void TestCalcInput::digitRowLayout_data() {
  QTest::addColumn<uint>("scanCode");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("mods");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // Rows with scan code 0 rely on Qt key identities alone, those with X keycodes on the key's
  // place; the grave key gives the decimal separator, written '#'.
  const int none = Qt::NoModifier, shift = Qt::ShiftModifier;

  // Lower keypad row, no Shift.
  QTest::newRow("grave") << 0u << int(Qt::Key_QuoteLeft) << none << "`" << "12#";
  for (int d = 0; d <= 9; ++d)
    QTest::addRow("digit %d", d) << 0u << int(Qt::Key_0 + d) << none << QString::number(d)
                                 << "12" + QString::number(d);
  QTest::newRow("minus") << 0u << int(Qt::Key_Minus) << none << "-" << "12-";
  // '=' on the row breaks the line: the memo's line break is '\r'.
  QTest::newRow("equals breaks the line") << 0u << int(Qt::Key_Equal) << none << "=" << "12\r";
  // Backspace deletes the '2' before the caret.
  QTest::newRow("backspace") << 0u << int(Qt::Key_Backspace) << none << "\b" << "1";

  // Upper row: Shift, with the identities a US layout reports for the shifted keys.
  const struct {
    int key;
    const char* text;
    const char16_t* expected;
  } shifted[] = {
      {Qt::Key_AsciiTilde, "~", u"12₽"},  {Qt::Key_Exclam, "!", u"12¥"},
      {Qt::Key_At, "@", u"12£"},          {Qt::Key_NumberSign, "#", u"12€"},
      {Qt::Key_Dollar, "$", u"12$"},      {Qt::Key_Percent, "%", u"12%"},
      {Qt::Key_AsciiCircum, "^", u"12k"}, {Qt::Key_Ampersand, "&", u"12M"},
      {Qt::Key_Asterisk, "*", u"12*"},    {Qt::Key_ParenLeft, "(", u"12("},
      {Qt::Key_ParenRight, ")", u"12)"},  {Qt::Key_Underscore, "_", u"12/"},
      {Qt::Key_Plus, "+", u"12+"},
  };
  for (const auto& s : shifted)
    QTest::addRow("shift %s", s.text) << 0u << s.key << shift << s.text << u(s.expected);
  // Shift+Backspace clears the whole Calc, not just one character.
  QTest::newRow("shift backspace clears") << 0u << int(Qt::Key_Backspace) << shift << "" << "";
  // Shift with Key_1 instead of Key_Exclam still gives the same character as Shift+1.
  QTest::newRow("shift with digit identity") << 0u << int(Qt::Key_1) << shift << "1" << u(u"12¥");

  // X keycodes: the place counts, whatever the layout makes of the key.
  QTest::newRow("x shift+1") << 10u << int(Qt::Key_Exclam) << shift << "!" << u(u"12¥");
  QTest::newRow("x shift+4") << 13u << int(Qt::Key_Dollar) << shift << "$" << "12$";
  // The key at the 1 place reports '&' on a French layout yet types '1'.
  QTest::newRow("x 1 on a French layout") << 10u << int(Qt::Key_Ampersand) << none << "&" << "121";
  QTest::newRow("x 0 on a French layout") << 19u << int(Qt::Key_Agrave) << none << u(u"à") << "120";
  // The grave place gives the separator whatever character it reports.
  QTest::newRow("x grave place") << 49u << int(Qt::Key_twosuperior) << none << u(u"²") << "12#";
  QTest::newRow("x equals") << 21u << int(Qt::Key_Equal) << none << "=" << "12\r";
  QTest::newRow("x shift+backspace") << 22u << int(Qt::Key_Backspace) << shift << "" << "";
  QTest::newRow("x letter untouched") << 24u << int(Qt::Key_Q) << none << "q" << "12q";
  // German layout: dead keys left of 1 and left of Backspace, which have no text of their own.
  QTest::newRow("x dead circumflex left of 1") << 49u << int(Qt::Key_Dead_Circumflex) << none << ""
                                               << "12#";
  // Shift at the place left of 1 reports '°' here and gives what Shift+~ gives on a US layout.
  QTest::newRow("x shift+dead circumflex") << 49u << int(Qt::Key_degree) << shift << u(u"°") << u(u"12₽");
  // The dead acute at the equals place has no text, yet breaks the line like '='.
  QTest::newRow("x dead acute breaks the line") << 21u << int(Qt::Key_Dead_Acute) << none << ""
                                                << "12\r";
  // Shift at the equals place gives '+', the US shifted key there.
  QTest::newRow("x shift+dead grave") << 21u << int(Qt::Key_Dead_Grave) << shift << "" << "12+";

  // The numeric keypad is never remapped.
  QTest::newRow("keypad equals") << 0u << int(Qt::Key_Equal) << int(Qt::KeypadModifier) << "="
                                 << "12=";
  // With KeypadModifier the key's own text goes in unchanged, Shift included.
  QTest::newRow("keypad shift+1") << 0u << int(Qt::Key_1) << int(Qt::KeypadModifier | shift) << "1" << "121";
}

void TestCalcInput::digitRowLayout() {
  QFETCH(uint, scanCode);
  QFETCH(int, key);
  QFETCH(int, mods);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QVERIFY(startWith({"12"}));
  // The test does not set the option, so the rows check the default.
  QVERIFY(Form2->CheckBox7->isChecked());  // on by default
  TSyntaxMemo* m = memo(0);
  m->SetCaretStrPos(2);
  sendScanKey(m, scanCode, key, Qt::KeyboardModifiers(mods), text);
  // '#' becomes the decimal separator in force, so the rows hold under any locale.
  expected.replace('#', QChar(Parser::FormatSettings.DecimalSeparator));
  QCOMPARE(m->Text(), expected);  // exactly one character: the key's own one is dropped
}

void TestCalcInput::digitRowLayoutFollowsDecimalSeparator() {
  QVERIFY(startWith({"1"}));
  const char16_t saved = Parser::FormatSettings.DecimalSeparator;
  // FormatSettings is global state read by the layout: the grave key follows a change at once, and
  // the saved separator is put back for the tests after.
  for (char16_t sep : {u',', u'.'}) {
    Parser::FormatSettings.DecimalSeparator = sep;
    // The text is reset each round, so each check starts from "1" with the caret at its end.
    memo(0)->SetText("1");
    memo(0)->SetCaretStrPos(1);
    QTest::keyClick(memo(0), Qt::Key_QuoteLeft);
    QCOMPARE(memo(0)->Text(), QString("1") + QChar(sep));
  }
  Parser::FormatSettings.DecimalSeparator = saved;
}

void TestCalcInput::digitRowLayoutOff_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("mods");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("commentMode");
  QTest::addColumn<bool>("option");
  QTest::addColumn<QString>("forbidden");  // what the layout would have produced
  QTest::addColumn<QString>("expected");   // "*": anything without `forbidden`
  const int shift = Qt::ShiftModifier;
  // Ctrl, Alt and AltGr chords are left to their own meaning: only the absence of the layout's
  // character is checked.
  QTest::newRow("ctrl") << int(Qt::Key_Exclam) << int(Qt::ControlModifier | shift) << "!" << false << true
                        << u(u"¥") << "*";
  QTest::newRow("alt") << int(Qt::Key_Exclam) << int(Qt::AltModifier | shift) << "!" << false << true
                       << u(u"¥") << "*";
  QTest::newRow("altgr") << int(Qt::Key_Exclam) << int(Qt::GroupSwitchModifier | shift) << "!" << false
                         << true << u(u"¥") << "*";
  QTest::newRow("ctrl equals") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << "=" << false << true
                               << "\r" << "*";
  // In Comment Mode Shift+1 types its own '!', and '$' is converted by Comment Mode rather than
  // kept.
  QTest::newRow("comment mode, shift+1")
      << int(Qt::Key_Exclam) << shift << "!" << true << true << u(u"¥") << "12!";
  QTest::newRow("comment mode, shift+4 converted")
      << int(Qt::Key_Dollar) << shift << "$" << true << true << "$" << u(u"12\uFF04");
  QTest::newRow("option off, shift+1")
      << int(Qt::Key_Exclam) << shift << "!" << false << false << u(u"¥") << "12!";
  // With the option off, '=' and '`' type themselves instead of a break and a separator.
  QTest::newRow("option off, equals") << int(Qt::Key_Equal) << 0 << "=" << false << false << "\r"
                                      << "12=";
  QTest::newRow("option off, grave") << int(Qt::Key_QuoteLeft) << 0 << "`" << false << false << "." << "12`";
}

void TestCalcInput::digitRowLayoutOff() {
  QFETCH(int, key);
  QFETCH(int, mods);
  QFETCH(QString, text);
  QFETCH(bool, commentMode);
  QFETCH(bool, option);
  QFETCH(QString, forbidden);
  QFETCH(QString, expected);
  QVERIFY(startWith({"12"}));
  Form2->CheckBox7->setChecked(option);
  Form1->Action12->setChecked(commentMode);
  TSyntaxMemo* m = memo(0);
  m->SetCaretStrPos(2);
  // Scan code 0: only the key identity and modifiers decide.
  sendScanKey(m, 0, key, Qt::KeyboardModifiers(mods), text);
  // Printing the text on failure shows what the key did type.
  QVERIFY2(!m->Text().contains(forbidden), qPrintable(m->Text()));
  if (expected != "*") QCOMPARE(m->Text(), expected);
}

// A composing input method would swallow a dead key of the row, or merge it with the key
// after it ("1", "^", "5" giving "1⁵"). The editor declines input methods while the layout is
// in force, and tells the input method again when Comment Mode or the option changes that.
void TestCalcInput::digitRowLayoutComesBeforeComposition() {
  QVERIFY(startWith({""}));
  TSyntaxMemo* m = memo(0);
  int asked = 0;
  // Counts InputMethodQuery events asking for ImEnabled, the query an input method sends to learn
  // whether the widget takes input now.
  struct QueryCounter : QObject {
    int* asked;
    explicit QueryCounter(int* a) : asked(a) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::InputMethodQuery &&
          (static_cast<QInputMethodQueryEvent*>(e)->queries() & Qt::ImEnabled))
        ++*asked;
      // Returning false lets the editor answer the query itself.
      return false;
    }
  } counter(&asked);
  m->installEventFilter(&counter);
  // Asked through QWidget, as an input method would.
  const auto accepted = [m] { return static_cast<QWidget*>(m)->inputMethodQuery(Qt::ImEnabled).toBool(); };
  // The layout is on by default, so input methods are declined from the start.
  QVERIFY(!accepted());

  // 1, dead ^, 5, dead ´, 2 on a German layout: 1.5, line break, 2.
  sendScanKey(m, 10, Qt::Key_1, Qt::NoModifier, "1");
  sendScanKey(m, 49, Qt::Key_Dead_Circumflex, Qt::NoModifier, "");
  sendScanKey(m, 14, Qt::Key_5, Qt::NoModifier, "5");
  sendScanKey(m, 21, Qt::Key_Dead_Acute, Qt::NoModifier, "");
  sendScanKey(m, 11, Qt::Key_2, Qt::NoModifier, "2");
  // The dead circumflex at the grave place gives the separator and the dead acute at the equals
  // place a line break, each in one key press.
  QCOMPARE(m->Text(), QString("1") + QChar(Parser::FormatSettings.DecimalSeparator) + "5\r2");

  // Comment Mode (F8) gives comments their dead keys and input methods back, at once.
  asked = 0;
  // Only queries after F8 count, asked having been reset.
  QTest::keyClick(m, Qt::Key_F8);
  // QTRY_VERIFY spins the event loop until the editor has asked, or a timeout passes.
  QTRY_VERIFY(asked > 0);
  QVERIFY(accepted());
  QTest::keyClick(m, Qt::Key_Escape);
  // Escape ends Comment Mode, and the layout declines input methods again.
  QTRY_VERIFY(!accepted());
  Form2->CheckBox7->setChecked(false);
  // With the option off, the answer changes at once, without waiting for the event loop.
  QVERIFY(accepted());
  // The filter lives on the stack and must be removed before it goes.
  m->removeEventFilter(&counter);
}

// Comment Mode and the digit row's Backspace delete as the editor's own key does: whole
// characters, never half of a pair.
void TestCalcInput::backspaceTakesWholeCharacters_data() {
  QTest::addColumn<bool>("commentMode");
  QTest::addColumn<uint>("scanCode");
  QTest::newRow("backspace") << false << 0u;
  QTest::newRow("backspace in Comment Mode") << true << 0u;
  // Scan code 22, the Backspace place on X, takes the digit row's path.
  QTest::newRow("the digit row's backspace") << false << 22u;
}

void TestCalcInput::backspaceTakesWholeCharacters() {
  QFETCH(bool, commentMode);
  QFETCH(uint, scanCode);
  // A '1' followed by three characters outside the Basic Multilingual Plane, each a surrogate pair
  // of two code units.
  QVERIFY(startWith({u(u"1\U0001F600\U0001F44D\U0001F3FD")}));
  Form1->Action12->setChecked(commentMode);
  TSyntaxMemo* m = memo(0);
  m->SetCaretStrPos(m->TextLength());
  sendScanKey(m, scanCode, Qt::Key_Backspace, Qt::NoModifier, "\b");
  // The first press takes the last two pairs together, four code units.
  QCOMPARE(m->Text(), u(u"1\U0001F600"));
  sendScanKey(m, scanCode, Qt::Key_Backspace, Qt::NoModifier, "\b");
  // The second takes the remaining pair whole, leaving the '1'.
  QCOMPARE(m->Text(), "1");
}

// ---- Caret movement across Calcs ---------------------------------------------------------

// Calcs: 0 "123", 1 empty, 2 "ab" / "cd", 3 "wxyz". expOffset -1: not checked.
void TestCalcInput::caretCrossesCalcs_data() {
  QTest::addColumn<int>("calc");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("mods");
  QTest::addColumn<int>("expCalc");
  QTest::addColumn<int>("expOffset");
  const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
  const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
  // In "ab\rcd" offsets 0 to 2 are "ab", the break is at 2, and "cd" holds 3 to 5.
  QTest::newRow("left into the previous end") << 2 << 0 << L << none << 1 << 0;
  // Leaving an empty Calc leftwards lands at the end of the one before, offset 3.
  QTest::newRow("left out of an empty calc") << 1 << 0 << L << none << 0 << 3;
  QTest::newRow("left inside") << 0 << 2 << L << none << 0 << 1;
  QTest::newRow("left at the first calc") << 0 << 0 << L << none << 0 << 0;
  QTest::newRow("right into the next start") << 0 << 3 << R << none << 1 << 0;
  QTest::newRow("right out of an empty calc") << 1 << 0 << R << none << 2 << 0;
  QTest::newRow("right inside") << 2 << 1 << R << none << 2 << 2;
  QTest::newRow("right at the last calc") << 3 << 4 << R << none << 3 << 4;
  // Column 3 of "wxyz" meets the last line of "ab\rcd", which has two characters: the caret stops
  // at its end, offset 5.
  QTest::newRow("up keeps the column") << 3 << 3 << U << none << 2 << 5;
  QTest::newRow("up out of an empty calc") << 1 << 0 << U << none << 0 << 0;
  QTest::newRow("up inside") << 2 << 4 << U << none << 2 << 1;
  QTest::newRow("up at the first calc") << 0 << 2 << U << none << 0 << 2;
  // Offset 4 is column 1 of "cd", kept as column 1 of "wxyz".
  QTest::newRow("down keeps the column") << 2 << 4 << D << none << 3 << 1;
  QTest::newRow("down out of an empty calc") << 1 << 0 << D << none << 2 << 0;
  QTest::newRow("down inside") << 2 << 1 << D << none << 2 << 4;
  QTest::newRow("down at the last calc") << 3 << 2 << D << none << 3 << 2;
  // With Shift the caret never leaves its Calc; -1 skips the offset where only the Calc matters.
  QTest::newRow("shift+left stays") << 2 << 0 << L << shift << 2 << 0;
  QTest::newRow("shift+right stays") << 0 << 3 << R << shift << 0 << 3;
  QTest::newRow("shift+down stays") << 2 << 4 << D << shift << 2 << -1;
  QTest::newRow("shift+up stays") << 2 << 1 << U << shift << 2 << -1;
}

void TestCalcInput::caretCrossesCalcs() {
  QFETCH(int, calc);
  QFETCH(int, offset);
  QFETCH(int, key);
  QFETCH(int, mods);
  QFETCH(int, expCalc);
  QFETCH(int, expOffset);
  QVERIFY(startWith({"123", "", "ab\rcd", "wxyz"}, calc));
  memo(calc)->SetCaretStrPos(offset);
  QTest::keyClick(memo(calc), Qt::Key(key), Qt::KeyboardModifiers(mods));
  QCOMPARE(activeIndex(), expCalc);
  if (expOffset >= 0) QCOMPARE(activeMemo()->CaretStrPos(), expOffset);
}

// ---- Blocked commands --------------------------------------------------------------------

void TestCalcInput::blockedCommands_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("handled");
  // handled true: the Calc's command handler takes the command itself; false: the command is left
  // to the editor.
  QTest::newRow("page down") << int(TEditorCommand::PageDown) << true;
  QTest::newRow("select page down") << int(TEditorCommand::SelPageDown) << true;
  QTest::newRow("scroll down") << int(TEditorCommand::ScrollDown) << true;
  QTest::newRow("set marker") << int(TEditorCommand::SetMarker) << true;
  QTest::newRow("go to marker") << int(TEditorCommand::GotoMarker) << true;
  QTest::newRow("swap marker") << int(TEditorCommand::SwapMarker) << true;
  QTest::newRow("go to line") << int(TEditorCommand::GotoLine) << true;
  // Page up and scroll up are not blocked, unlike their downward partners.
  QTest::newRow("page up") << int(TEditorCommand::PageUp) << false;
  QTest::newRow("scroll up") << int(TEditorCommand::ScrollUp) << false;
  QTest::newRow("char left inside") << int(TEditorCommand::CharLeft) << false;
  QTest::newRow("line down inside") << int(TEditorCommand::LineDown) << false;
  QTest::newRow("paste") << int(TEditorCommand::Paste) << false;
}

void TestCalcInput::blockedCommands() {
  QFETCH(int, command);
  QFETCH(bool, handled);
  QVERIFY(startWith({"a\rb\rc", "next"}));
  memo(0)->SetCaretStrPos(2);  // line 1, column 0: inside in every direction
  bool h = false;
  // The frame's handler is called directly, so the command runs through no key mapping; neither
  // result may move the caret or change the active Calc.
  Form1->FrameByIndex(0)->SyntaxMemo1ExecuteCommand(TEditorCommand(command), h);
  QCOMPARE(h, handled);
  QCOMPARE(activeIndex(), 0);
  QCOMPARE(memo(0)->CaretStrPos(), 2);
}

// Page Down, with or without Shift, neither moves the caret nor selects nor leaves the Calc;
// ScrollDown through ExecCommand reports false.
void TestCalcInput::pageKeys() {
  QVERIFY(startWith({"a\rb\rc", "next"}));
  TSyntaxMemo* m = memo(0);
  m->SetCaretStrPos(0);
  QTest::keyClick(m, Qt::Key_PageDown);
  QTest::keyClick(m, Qt::Key_PageDown, Qt::ShiftModifier);
  QCOMPARE(activeIndex(), 0);
  QCOMPARE(m->CaretStrPos(), 0);
  QVERIFY(!m->HasSelection());
  QVERIFY(!m->ExecCommand(TEditorCommand::ScrollDown));

  m->SetCaretStrPos(5);  // last line
  // Page Up from the last line takes the caret to the first line of the same Calc, without
  // crossing to another Calc.
  QTest::keyClick(m, Qt::Key_PageUp);
  QCOMPARE(activeIndex(), 0);
  QCOMPARE(m->CaretLine(), 0);
}

// QTEST_MAIN runs the private slots in declared order, with init before and cleanup after each
// test function.
QTEST_MAIN(TestCalcInput)
#include "tst_calcinput.moc"
