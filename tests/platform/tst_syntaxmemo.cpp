/*
 * Drives a TSyntaxMemo editor through simulated keys, mouse clicks, clipboard pastes and direct
 * API calls, and checks its event hooks, caret and selection API, word movement, undo steps, line
 * layout and painting. initTestCase installs the two global class hooks and creates one analyzer
 * and one style set, both parented to the test object and shared by every editor. init builds a
 * fresh editor for each test, wires it to them, gives it the same value characters as word
 * characters, and shows and focuses it. cleanup deletes that editor, so hooks a test sets on m
 * never reach the next test.
 */
#include "platform/SyntAnalyzer.h"
#include "platform/SyntaxMemo.h"

#include <QClipboard>
#include <QScrollBar>
#include <QtTest>

namespace {

// Reports only u'v' and u'o' as class letters; initTestCase installs it as SyntClassLetterHook.
bool IsCalcClass(char16_t Letter) { return Letter == u'v' || Letter == u'o'; }

// Returns false for any letter other than 'o' or 'v' and then leaves Member untouched; for those
// two it sets Member to whether C is in the operator set ('o') or the value set ('v'). For example
// ('o', '*') gives true with Member true, and ('v', '+') gives true with Member false.
bool CalcClassContains(char16_t Letter, char16_t C, bool& Member) {
  static const QString Operators = QStringLiteral("+-*/()");
  // The same characters that init passes to OnCheckChar, so class 'v' and word movement agree on
  // what belongs to a value.
  static const QString Values = QString::fromUtf8("0123456789.,%kM$€£¥₽");
  if (Letter != u'o' && Letter != u'v') return false;
  Member = (Letter == u'o' ? Operators : Values).contains(QChar(C));
  return true;
}

}  // namespace

// An editor wired like a Calc: shared highlighter and styles, value characters as words.
class TestSyntaxMemo : public QObject {
  Q_OBJECT
  TSyntAnalyzer* m_analyzer = nullptr;
  // Created once in initTestCase and shared with every editor, like m_analyzer.
  TSyntStyles* m_styles = nullptr;
  // The editor under test, rebuilt by init before each test and deleted by cleanup.
  TSyntaxMemo* m = nullptr;

  // Sends each character as its own key click, so the text passes through the key hooks and the
  // insertion hooks as typing would.
  void type(const QString& Text) { QTest::keyClicks(m, Text); }

 private slots:
  // The hooks are process-wide, so they are set before any editor exists. The analyzer and styles
  // are parented to the test object, so they outlive every editor that uses them.
  void initTestCase() {
    SyntClassLetterHook = IsCalcClass;
    SyntClassMemberHook = CalcClassContains;
    m_analyzer = new TSyntAnalyzer(this);
    m_styles = new TSyntStyles(this);
  }

  void init() {
    m = new TSyntaxMemo;
    m->SetSyntAnalyzer(m_analyzer);
    m->SetSyntStyles(m_styles);
    // Digits, separators, '%', 'k', 'M' and currency signs count as word characters.
    // wordMovesUseCheckChar and doubleClickSelectsWord depend on this set.
    m->OnCheckChar = [](char16_t C, bool& IsWord) {
      IsWord = QString::fromUtf8("0123456789.,%kM$€£¥₽").contains(QChar(C));
    };
    m->resize(300, 200);
    m->show();
    m->activateWindow();
    m->setFocus();
    // Key clicks only reach a focused widget in an active window, so init fails here rather than
    // letting later key checks fail for no visible reason.
    QVERIFY(QTest::qWaitForWindowActive(m));
  }

  // Only the editor is deleted here; the shared analyzer and styles belong to the test object.
  void cleanup() { delete m; }

  // Each typed character fires OnChange once (2 for "12"). A multi-line paste, an undo, a
  // backspace, setPlainText and ClearAll each add exactly one more, giving 7 in all.
  void changeHookFiresForEveryChange() {
    int Changes = 0;
    m->OnChange = [&] { ++Changes; };
    type(QStringLiteral("12"));
    QCOMPARE(Changes, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("3\n4"));
    QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Changes, 3);
    // The pasted '\n' is stored as '\r', the separator Text() reports.
    QCOMPARE(m->Text(), QStringLiteral("123\r4"));
    QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Changes, 4);
    QCOMPARE(m->Text(), QStringLiteral("12"));
    QTest::keyClick(m, Qt::Key_Backspace);
    QCOMPARE(Changes, 5);
    m->setPlainText(QStringLiteral("7"));
    QCOMPARE(Changes, 6);
    m->ExecCommand(TEditorCommand::ClearAll);
    QCOMPARE(Changes, 7);
    QCOMPARE(m->Text(), QString());
  }

  // The hook sees each insertion's position and text before it happens. Clearing Accept drops the
  // insertion, and rewriting Text changes what goes in. Seen records the text before the rewrite.
  // Trace: "1" at 0 becomes a full-width one, "x" at 1 is refused so the caret stays at 1, the
  // pasted "21" at 1 becomes "2" plus a full-width one, "+" lands at 3, and Return at 4 is offered
  // as "\n" but stored as '\r'.
  void beforeInsertSeesEveryInsertion() {
    QStringList Seen;
    m->OnBeforeInsert = [&](int& Pos, QString& Text, bool& Accept) {
      Seen << QStringLiteral("%1:%2").arg(Pos).arg(Text);
      if (Text == QStringLiteral("x")) Accept = false;
      Text.replace(QLatin1Char('1'), QChar(0xFF11));
    };
    type(QStringLiteral("1x"));
    QGuiApplication::clipboard()->setText(QStringLiteral("21"));
    m->ExecCommand(TEditorCommand::Paste);
    m->InsertText(QStringLiteral("+"));
    QTest::keyClick(m, Qt::Key_Return);
    QCOMPARE(Seen, (QStringList{"0:1", "1:x", "1:21", "3:+", "4:\n"}));
    QCOMPARE(m->Text(), QString::fromUtf8("１2１+\r"));
  }

  // Positions 4 to 7 cover "200". InsertText replaces them, leaves the caret just after the
  // inserted "5" at 5, and clears the selection.
  void insertTextReplacesSelection() {
    m->SetText(QStringLiteral("100+200"));
    m->SetSelection(4, 7);
    m->InsertText(QStringLiteral("5"));
    QCOMPARE(m->Text(), QStringLiteral("100+5"));
    QCOMPARE(m->CaretStrPos(), 5);
    QVERIFY(!m->HasSelection());
  }

  // Consuming Key_5 in OnKeyDown stops the '5' before OnKeyPress runs, and setting Key to 0 in
  // OnKeyPress drops each '7'. So "15767" leaves only "1" and "6".
  void keyDownCanConsumeAndKeyPressCanDrop() {
    m->OnKeyDown = [](QKeyEvent* E, bool& Consumed) { Consumed = E->key() == Qt::Key_5; };
    m->OnKeyPress = [](char16_t& Key) {
      if (Key == u'7') Key = 0;
    };
    type(QStringLiteral("15767"));
    QCOMPARE(m->Text(), QStringLiteral("16"));
  }

  // In "12.5k$ + 3" every character up to '$' is a word character, while ' ' and '+' are not.
  void wordMovesUseCheckChar() {
    m->SetText(QStringLiteral("12.5k$ + 3"));
    QList<int> Stops;
    for (int I = 0; I < 4; ++I) {
      QTest::keyClick(m, Qt::Key_Right, Qt::ControlModifier);
      Stops << m->CaretStrPos();
    }
    // Right stops at the end of "12.5k$" (6), at the start of "3" (9), and at the text end (10),
    // where it stays.
    QCOMPARE(Stops, (QList<int>{6, 9, 10, 10}));
    Stops.clear();
    for (int I = 0; I < 3; ++I) {
      QTest::keyClick(m, Qt::Key_Left, Qt::ControlModifier);
      Stops << m->CaretStrPos();
    }
    // Going left, the caret stops at the start of "3" (9), at the end of "12.5k$" (6) and at the
    // start of the text (0).
    QCOMPARE(Stops, (QList<int>{9, 6, 0}));
    m->SetCaretStrPos(6);
    QTest::keyClick(m, Qt::Key_Backspace, Qt::ControlModifier);
    // Ctrl+Backspace from 6 removes the whole word "12.5k$" back to 0.
    QCOMPARE(m->Text(), QStringLiteral(" + 3"));
  }

  void doubleClickSelectsWord() {
    m->SetText(QStringLiteral("1 12.5k$+3"));
    // One pixel right of column 4's left edge and half a line down lands on the '.' inside
    // "12.5k$".
    const QPoint P = m->TextPosToPixels(4, 0) + QPoint(1, m->LineHeight() / 2);
    QTest::mouseDClick(m->viewport(), Qt::LeftButton, {}, P);
    // The selection stops at the space and at the '+', since neither is a word character.
    QCOMPARE(m->SelText(), QStringLiteral("12.5k$"));
  }

  void clickPlacesCaretInsideText() {
    m->SetText(QStringLiteral("1\n22"));
    // x = 250 lies past the end of "22", so the click clamps the caret to that line's end.
    // CaretPos is (column, line).
    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(250, m->LineHeight() + 2));
    QCOMPARE(m->CaretPos(), QPoint(2, 1));
    // A right click also moves the caret, here to the start of the text.
    QTest::mouseClick(m->viewport(), Qt::RightButton, {}, QPoint(1, 2));
    QCOMPARE(m->CaretStrPos(), 0);
  }

  // At position 0, CharLeft is disabled, so the Left key never reaches OnExecuteCommand. Once the
  // caret has moved right, both commands are reported, in order.
  void charLeftDisabledAtStart() {
    m->SetText(QStringLiteral("12"));
    QList<TEditorCommand> Commands;
    m->OnExecuteCommand = [&](TEditorCommand C, bool&) { Commands << C; };
    m->SetCaretStrPos(0);
    QVERIFY(!m->IsCommandEnabled(TEditorCommand::CharLeft));
    QTest::keyClick(m, Qt::Key_Left);
    QVERIFY(Commands.isEmpty());
    QTest::keyClick(m, Qt::Key_Right);
    QTest::keyClick(m, Qt::Key_Left);
    QCOMPARE(Commands, (QList<TEditorCommand>{TEditorCommand::CharRight, TEditorCommand::CharLeft}));
    QCOMPARE(m->CaretStrPos(), 0);
  }

  void executeCommandCanBlock() {
    m->SetText(QStringLiteral("1\n2\n3\n4"));
    // Setting Handled to true blocks the command. The caret stays at 0 with no selection, and
    // ExecCommand returns false for a blocked command and true for one that ran.
    m->OnExecuteCommand = [](TEditorCommand C, bool& Handled) {
      Handled = C == TEditorCommand::PageDown || C == TEditorCommand::SelPageDown;
    };
    QTest::keyClick(m, Qt::Key_PageDown);
    QTest::keyClick(m, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(m->CaretStrPos(), 0);
    QVERIFY(!m->HasSelection());
    QVERIFY(!m->ExecCommand(TEditorCommand::PageDown));
    QVERIFY(m->ExecCommand(TEditorCommand::LineDown));
    QCOMPARE(m->CaretLine(), 1);
  }

  // Each row gives the requested (column, line) and the caret it must clamp to, in the text "123",
  // "", "67".
  void caretApiClamps_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("line");
    QTest::addColumn<QPoint>("caret");
    QTest::newRow("inside") << 1 << 0 << QPoint(1, 0);
    QTest::newRow("negative") << -3 << -1 << QPoint(0, 0);
    QTest::newRow("beyond last line") << 1 << 9 << QPoint(1, 2);
    // Column 9 clamps to 3, the length of "123".
    QTest::newRow("beyond line end") << 9 << 0 << QPoint(3, 0);
    QTest::newRow("empty line") << 5 << 1 << QPoint(0, 1);
  }
  void caretApiClamps() {
    QFETCH(int, col);
    QFETCH(int, line);
    QFETCH(QPoint, caret);
    // "\n\r\n" holds two line breaks, the second being "\r\n", so the middle line is empty.
    m->SetText(QStringLiteral("123\n\r\n67"));
    QCOMPARE(m->LineCount(), 3);
    // 3 + 0 + 2 characters plus one for each of the two breaks gives 7, so "\r\n" counts as a
    // single character.
    QCOMPARE(m->TextLength(), 7);
    QCOMPARE(m->CaretStrPos(), 0);
    m->SetCaretPos(col, line);
    QCOMPARE(m->CaretPos(), caret);
    // SetCaretStrPos clamps to the range 0 to TextLength, both above and below.
    m->SetCaretStrPos(100);
    QCOMPARE(m->CaretStrPos(), 7);
    m->SetCaretStrPos(-1);
    QCOMPARE(m->CaretStrPos(), 0);
  }

  void newLineKeepsIndentation() {
    m->SetText(QStringLiteral("  12"));
    m->SetCaretStrPos(4);
    // Return after "  12" starts the new line with the same two leading spaces.
    QTest::keyClick(m, Qt::Key_Return);
    type(QStringLiteral("3"));
    QCOMPARE(m->Text(), QStringLiteral("  12\r  3"));
  }

  // The three typed characters form one undo step and ClearAll another. Two undos therefore return
  // to empty text, and one redo brings back "123".
  void typingIsOneUndoStepAndClearAllToo() {
    type(QStringLiteral("123"));
    m->ExecCommand(TEditorCommand::ClearAll);
    QCOMPARE(m->CaretStrPos(), 0);
    m->ExecCommand(TEditorCommand::Undo);
    QCOMPARE(m->Text(), QStringLiteral("123"));
    m->ExecCommand(TEditorCommand::Undo);
    QCOMPARE(m->Text(), QString());
    m->ExecCommand(TEditorCommand::Redo);
    QCOMPARE(m->Text(), QStringLiteral("123"));
  }

  void fixedLineHeightWhateverTheFonts() {
    m->SetText(QStringLiteral("ab cd\n(1+2)*3\n\n12345"));
    const int Lh = m->LineHeight();
    QCOMPARE(Lh, m_analyzer->LineHeight());
    // Every line, including the blank third one, starts at a multiple of the analyzer's line
    // height, whatever fonts its text uses.
    for (int Line = 0; Line < 4; ++Line) QCOMPARE(m->TextPosToPixels(0, Line).y(), Line * Lh);
    QCOMPARE(m->ContentHeight(), 4 * Lh);
    m->SetText(QString());
    // Empty text still counts as one line.
    QCOMPARE(m->ContentHeight(), Lh);
    QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }

  void horizontalBarFollowsWidestLineWithHookWidth() {
    int Extra = 0;
    int Resizes = 0;
    // Width added in OnAfterCalcLineInfo counts toward MaxLineWidth. Extra is captured by
    // reference, and each SetText below recomputes the lines with its current value.
    m->OnAfterCalcLineInfo = [&](TLineInfo& Info) {
      if (Info.Line == 1) Info.AddWidth(Extra);
    };
    m->OnResize = [&] { ++Resizes; };
    m->SetText(QStringLiteral("1\n2"));
    QVERIFY(!m->HorzScrollBarVisible());
    const int Narrow = m->MaxLineWidth();
    Extra = 1000;
    m->SetText(QStringLiteral("1\n2"));
    QCOMPARE(m->MaxLineWidth(), Narrow + 1000);
    // QTRY_VERIFY keeps processing events until the bar shows or a timeout expires, because the
    // bar's visibility can settle after queued events.
    QTRY_VERIFY(m->HorzScrollBarVisible());
    QVERIFY(Resizes > 0);
    // With the horizontal bar shown, the content height grows by 16 pixels beyond the two lines.
    QCOMPARE(m->ContentHeight(), 2 * m->LineHeight() + 16);
    QVERIFY(m->horizontalScrollBar()->maximum() >= Narrow + 1000 - m->viewport()->width());
    Extra = 0;
    m->SetText(QStringLiteral("1\n2"));
    QTRY_VERIFY(!m->HorzScrollBarVisible());
  }

  // A range of 0 to 3 must draw a red underline, while an empty range (0 to 0) must draw nothing.
  void errorRangeDrawsWavyLineOnly_data() {
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("range") << 3 << true;
    QTest::newRow("zero length") << 0 << false;
  }
  void errorRangeDrawsWavyLineOnly() {
    QFETCH(int, end);
    QFETCH(bool, underlined);
    m->SetText(QStringLiteral("123"));
    m->clearFocus();
    // Counts the strongly red pixels in the first line's band of the grabbed viewport.
    const auto redPixels = [this] {
      const QImage Img = m->viewport()->grab().toImage();
      int Red = 0;
      for (int Y = 0; Y < m->LineHeight(); ++Y)
        for (int X = 0; X < Img.width(); ++X) {
          const QColor C = Img.pixelColor(X, Y);
          // A pixel counts as red when red is above 150 and green and blue are below 100.
          Red += C.red() > 150 && C.green() < 100 && C.blue() < 100;
        }
      return Red;
    };
    QCOMPARE(redPixels(), 0);
    m->AddUserRange(0, end, QStringLiteral("Error"), false);
    QCOMPARE(m->UserRangeCount(), 1);
    QCOMPARE(redPixels() > 0, underlined);
    // ClearUserRanges must remove the underline again.
    m->ClearUserRanges();
    QCOMPARE(redPixels(), 0);
  }

  void afterLineDrawGetsEveryExposedLine() {
    m->SetText(QStringLiteral("1\n2\n3"));
    QList<int> Lines;
    QList<QRect> Rects;
    m->OnAfterLineDraw = [&](QPainter&, const QRect& R, int Line) {
      Lines << Line;
      Rects << R;
    };
    // grab() paints the whole viewport synchronously, so the hook runs during this call.
    m->viewport()->grab();
    QCOMPARE(Lines, (QList<int>{0, 1, 2}));
    // The hook gets one rectangle per line, exactly one line height tall and starting at line
    // times LineHeight.
    QCOMPARE(Rects.at(2).top(), 2 * m->LineHeight());
    QCOMPARE(Rects.at(2).height(), m->LineHeight());
  }

  void enterExitAndSelectionHiddenWithoutFocus() {
    int Enter = 0, Exit = 0;
    m->OnEnter = [&] { ++Enter; };
    m->OnExit = [&] { ++Exit; };
    m->clearFocus();
    m->setFocus();
    // A focus-out followed by a focus-in fires OnExit and then OnEnter, once each.
    QCOMPARE(Exit, 1);
    QCOMPARE(Enter, 1);
  }

  void hugeTextDoesNotCrash() {
    QString Text;
    // 1,000,000 repetitions of "1\n" leave an empty last line, so the text has 1,000,001 lines.
    for (int I = 0; I < 1000000; ++I) Text += QStringLiteral("1\n");
    m->SetText(Text);
    QCOMPARE(m->LineCount(), 1000001);
    // The content height is capped at QWIDGETSIZE_MAX instead of lines times LineHeight.
    QCOMPARE(m->ContentHeight(), QWIDGETSIZE_MAX);
    m->SetCaretStrPos(m->TextLength());
    QCOMPARE(m->CaretLine(), 1000000);
    type(QStringLiteral("5"));
    QCOMPARE(m->LineText(1000000), QStringLiteral("5"));
  }
};

// QTEST_MAIN supplies main() with a GUI application, which the widgets and the clipboard need.
QTEST_MAIN(TestSyntaxMemo)
#include "tst_syntaxmemo.moc"
