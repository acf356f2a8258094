/*
 * Drives a TSyntaxMemo editor through Qt Test and checks its text, caret, selection, undo history,
 * line measurement and drawing. Each test sends real key, mouse, drag, input-method and
 * accessibility events, or calls the editor's API directly, then reads the state back. One
 * highlighter and one style set are built once in initTestCase and shared by every editor. init
 * builds a fresh, focused editor for each test and cleanup deletes it, so hooks one test installs
 * on the editor end with that test. Text() reports each line break as '\r', while toPlainText()
 * and the clipboard use '\n'. Drawing checks grab the viewport and count red pixels or pixels in
 * the selection's background colour.
 */
#include "engine/Parser.h"
#include "platform/ScrollBox.h"
#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemo.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Red pixels of a grab, in the widget's own (device-independent) coordinates.
QList<QPoint> redPixels(const QPixmap& Grab) {
  // Converting to QImage keeps the grab's device pixel ratio, so the loop below can map device
  // pixels back to widget coordinates.
  const QImage Img = Grab.toImage();
  // Dividing by the ratio turns device pixels into logical ones. At ratio 2, device pixel (10, 5)
  // becomes (5, 2), so several device pixels may land on the same logical point.
  const qreal Ratio = Img.devicePixelRatio();
  QList<QPoint> Red;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X) {
      // Reads every pixel. The grabs are viewport-sized, so a full scan stays cheap.
      const QColor C = Img.pixelColor(X, Y);
      // A pixel counts as red only when its red channel is above 150 and both green and blue are
      // below 100. Anti-aliased text in other colours stays out, while the wavy error line in the
      // "Error" style falls inside.
      if (C.red() > 150 && C.green() < 100 && C.blue() < 100) Red << QPoint(int(X / Ratio), int(Y / Ratio));
    }
  // Callers only look at whether the list is empty, at its extent, or at which line rows it
  // touches, so duplicate points from high-DPI scaling do no harm.
  return Red;
}

}  // namespace

// An editor wired like a Calc: shared highlighter and styles, value characters as words.
class TestSyntaxMemo : public QObject {
  Q_OBJECT
  TSyntAnalyzer* m_analyzer = nullptr;
  // Shared like the analyzer: created once with the test object as parent, and handed to each new
  // editor in init.
  TSyntStyles* m_styles = nullptr;
  // Rebuilt by init before every test function and every data row, and deleted by cleanup, so no
  // test sees another's text, hooks or undo history.
  TSyntaxMemo* m = nullptr;

  // keyClicks sends one press and release per character to the editor. Typing "12" therefore
  // reaches the editor as two separate key events, which is what the change-count and undo-merge
  // tests rely on.
  void type(const QString& Text) { QTest::keyClicks(m, Text); }

 private slots:
  void initTestCase() {
    // The global class hooks are installed before the analyzer is built.
    // longLineIsLaidOutOnceAmongShortLines swaps the member hook for a counting one and puts
    // CalcClassContains back before it asserts anything.
    SyntClassLetterHook = IsCalcClass;
    SyntClassMemberHook = CalcClassContains;
    // Parenting the analyzer to the test object ties its lifetime to the whole run, so it outlives
    // every per-test editor that points at it.
    m_analyzer = new TSyntAnalyzer(this);
    m_styles = new TSyntStyles(this);
  }

  void init() {
    // Built without a parent, so it is a top-level window that can be shown and activated on its
    // own.
    m = new TSyntaxMemo;
    m->SetSyntAnalyzer(m_analyzer);
    m->SetSyntStyles(m_styles);
    // Marks a character as a word character when Parser::ValueChars contains it. Word moves,
    // Ctrl+Backspace and double-click selection all read this, which is why "12.5k$" moves and
    // selects as a single word in the tests below.
    m->OnCheckChar = [](char16_t C, bool& IsWord) {
      IsWord = Parser::ValueChars.find(C) != Parser::String::npos;
    };
    m->resize(300, 200);
    // Showing, activating and focusing are all needed: key clicks go to the focus widget, and the
    // focus-out test needs focus to begin with.
    m->show();
    m->activateWindow();
    m->setFocus();
    // Fails the test if the window never becomes active, rather than letting later key events go
    // nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m));
  }

  // Only the editor is deleted here. The analyzer and styles are children of the test object and
  // stay for the next test.
  void cleanup() { delete m; }

  // Each edit fires OnChange exactly once: two typed keys make 2, the paste 3, undo 4, backspace
  // 5, setPlainText 6 and ClearAll 7.
  void changeHookFiresForEveryChange() {
    int Changes = 0;
    m->OnChange = [&] { ++Changes; };
    type(QStringLiteral("12"));
    QCOMPARE(Changes, 2);
    // The pasted "3\n4" is a single change even though it spans two lines.
    QGuiApplication::clipboard()->setText(QStringLiteral("3\n4"));
    QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Changes, 3);
    // The '\n' from the clipboard shows up in Text() as '\r'.
    QCOMPARE(m->Text(), QStringLiteral("123\r4"));
    // Ctrl+Z undoes the whole paste in one step and counts as one change, taking "123\r4" back to
    // "12".
    QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Changes, 4);
    QCOMPARE(m->Text(), QStringLiteral("12"));
    QTest::keyClick(m, Qt::Key_Backspace);
    QCOMPARE(Changes, 5);
    // A change made through Qt's own setPlainText still reaches the hook.
    m->setPlainText(QStringLiteral("7"));
    QCOMPARE(Changes, 6);
    // ClearAll empties the text as one more change.
    m->ExecCommand(TEditorCommand::ClearAll);
    QCOMPARE(Changes, 7);
    QCOMPARE(m->Text(), QString());
  }

  // The hook sees the position and text of every insertion, from typing, Paste, InsertText and
  // Return alike, and may rewrite the text or reject it.
  void beforeInsertSeesEveryInsertion() {
    QStringList Seen;
    // Pos, Text and Accept are passed by reference. Setting Accept to false drops the insertion,
    // and changing Text changes what gets inserted.
    m->OnBeforeInsert = [&](int& Pos, QString& Text, bool& Accept) {
      Seen << QStringLiteral("%1:%2").arg(Pos).arg(Text);
      // Rejecting "x" leaves the caret at 1, which is why the paste is reported at 1 as well.
      if (Text == QStringLiteral("x")) Accept = false;
      // Every '1' becomes U+FF11 before it is inserted. The pasted "21" lands as "2" followed by
      // U+FF11, and the hook still logs the text it was given.
      Text.replace(QLatin1Char('1'), QChar(0xFF11));
    };
    type(QStringLiteral("1x"));
    QGuiApplication::clipboard()->setText(QStringLiteral("21"));
    // Paste goes through the same hook as typing, with the whole clipboard text as one insertion.
    m->ExecCommand(TEditorCommand::Paste);
    m->InsertText(QStringLiteral("+"));
    // Return reaches the hook as "\n" at offset 4, after "１2１+", and lands in Text() as '\r'.
    QTest::keyClick(m, Qt::Key_Return);
    QCOMPARE(Seen, (QStringList{"0:1", "1:x", "1:21", "3:+", "4:\n"}));
    QCOMPARE(m->Text(), QString::fromUtf8("１2１+\r"));
  }

  // Replacing "200" (offsets 4..7) with "5" leaves the caret after the inserted text, at 5, and
  // clears the selection.
  void insertTextReplacesSelection() {
    m->SetText(QStringLiteral("100+200"));
    m->SetSelection(4, 7);
    m->InsertText(QStringLiteral("5"));
    QCOMPARE(m->Text(), QStringLiteral("100+5"));
    QCOMPARE(m->CaretStrPos(), 5);
    QVERIFY(!m->HasSelection());
  }

  // Two filters run in order. OnKeyDown may consume a key outright, and OnKeyPress may zero the
  // character so nothing is inserted. Of "15767", '5' is consumed and both '7's are dropped, which
  // leaves "16".
  void keyDownCanConsumeAndKeyPressCanDrop() {
    m->OnKeyDown = [](QKeyEvent* E, bool& Consumed) { Consumed = E->key() == Qt::Key_5; };
    m->OnKeyPress = [](char16_t& Key) {
      if (Key == u'7') Key = 0;
    };
    type(QStringLiteral("15767"));
    QCOMPARE(m->Text(), QStringLiteral("16"));
  }

  // The word stops depend on OnCheckChar. With '.', 'k' and '$' counted as word characters,
  // "12.5k$" is one word ending at 6.
  void wordMovesUseCheckChar() {
    m->SetText(QStringLiteral("12.5k$ + 3"));
    QList<int> Stops;
    for (int I = 0; I < 4; ++I) {
      QTest::keyClick(m, Qt::Key_Right, Qt::ControlModifier);
      Stops << m->CaretStrPos();
    }
    // Going right from 0 the caret stops at 6, then at 9 (the start of "3"), then at the end, 10,
    // where a further Ctrl+Right stays put.
    QCOMPARE(Stops, (QList<int>{6, 9, 10, 10}));
    Stops.clear();
    for (int I = 0; I < 3; ++I) {
      QTest::keyClick(m, Qt::Key_Left, Qt::ControlModifier);
      Stops << m->CaretStrPos();
    }
    // Going left from 10 the stops are 9, 6 and 0.
    QCOMPARE(Stops, (QList<int>{9, 6, 0}));
    m->SetCaretStrPos(6);
    // Ctrl+Backspace at 6 deletes the whole word before the caret, "12.5k$", and leaves " + 3".
    QTest::keyClick(m, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(m->Text(), QStringLiteral(" + 3"));
  }

  void doubleClickSelectsWord() {
    m->SetText(QStringLiteral("1 12.5k$+3"));
    const QPoint P = m->TextPosToPixels(4, 0) + QPoint(1, m->LineHeight() / 2);
    QTest::mouseDClick(m->viewport(), Qt::LeftButton, {}, P);
    // The selection grows outward over word characters and stops at the space before and the '+'
    // after.
    QCOMPARE(m->SelText(), QStringLiteral("12.5k$"));
  }

  void clickPlacesCaretInsideText() {
    m->SetText(QStringLiteral("1\n22"));
    // x = 250 lies past the end of "22", so a click there clamps the caret to that line's end,
    // column 2.
    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(250, m->LineHeight() + 2));
    QCOMPARE(m->CaretPos(), QPoint(2, 1));
    // A right click moves the caret too: at (1, 2) it goes to offset 0.
    QTest::mouseClick(m->viewport(), Qt::RightButton, {}, QPoint(1, 2));
    QCOMPARE(m->CaretStrPos(), 0);
  }

  // When a command is disabled, its key never reaches OnExecuteCommand. At offset 0 CharLeft is
  // disabled, so the first Left press records nothing.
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
    // After Right the caret is at 1 and CharLeft is enabled again, so both commands reach the hook
    // in the order they were pressed.
    QCOMPARE(Commands, (QList<TEditorCommand>{TEditorCommand::CharRight, TEditorCommand::CharLeft}));
    QCOMPARE(m->CaretStrPos(), 0);
  }

  // Keys: L/R Left/Right, l/r Shift+Left/Right, U Up, H Home, B Backspace, D Delete, x types x.
  void keysTakeWholeCharacters_data() {
    // Each row gives a start text, a caret offset in UTF-16 units, a string of key codes (see the
    // legend above) and the text expected after those keys.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    // Grin is one surrogate pair, two UTF-16 units, so a caret at 3 in "1" + Grin sits after the
    // whole pair.
    const QString Grin = QString::fromUtf16(u"\U0001F600");
    // A base emoji with a skin-tone modifier: two pairs, four units, that the editor must treat as
    // one character. In "1" + Thumb, caret 5 is after it.
    const QString Thumb = QString::fromUtf16(u"\U0001F44D\U0001F3FD");  // with a skin tone
    QTest::newRow("backspace after a pair") << "1" + Grin << 3 << "B" << "1";
    // From 4, after the "2", two Left presses cross the "2" and then the whole pair to land at 1,
    // and Backspace deletes the leading "1".
    QTest::newRow("left, left, backspace") << "1" + Grin + "2" << 4 << "LLB" << Grin + "2";
    QTest::newRow("home, right, delete") << "1" + Grin + "2" << 4 << "HRD" << "12";
    // Shift+Left from 3 selects the whole pair, offsets 1..3, and typing x replaces it, giving
    // "1x2".
    QTest::newRow("shift+left then typing") << "1" + Grin + "2" << 3 << "lx" << "1x2";
    QTest::newRow("shift+right then typing") << "1" + Grin + "2" << 1 << "rx" << "1x2";
    QTest::newRow("backspace after a modified emoji") << "1" + Thumb << 5 << "B" << "1";
    QTest::newRow("delete before a modified emoji") << "1" + Thumb + "2" << 1 << "D" << "12";
    // "e" plus a combining acute accent is one character for the caret, so one Backspace from 3
    // takes both units.
    QTest::newRow("a letter with its accent") << QString::fromUtf16(u"1e\u0301") << 3 << "B" << "1";
    // The line break counts as one step: Left from 2 goes to 1, after the "1", and Backspace
    // deletes that "1".
    QTest::newRow("line break is one character") << "1\n" + Grin << 2 << "LB" << "\n" + Grin;
    QTest::newRow("up lands before a pair, not inside")
        << Grin + Grin + "\n123" << 6 << "Ux" << Grin + "x" + Grin + "\n123";
  }

  void keysTakeWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    m->SetText(text);
    m->SetCaretStrPos(caret);
    // Every key is followed by the invariant check below, so a row fails at the key that broke it,
    // not only at the end.
    for (const QChar K : keys) {
      switch (K.unicode()) {
        case u'L': QTest::keyClick(m, Qt::Key_Left); break;
        case u'R': QTest::keyClick(m, Qt::Key_Right); break;
        case u'l': QTest::keyClick(m, Qt::Key_Left, Qt::ShiftModifier); break;
        case u'r': QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier); break;
        case u'U': QTest::keyClick(m, Qt::Key_Up); break;
        case u'H': QTest::keyClick(m, Qt::Key_Home); break;
        case u'B': QTest::keyClick(m, Qt::Key_Backspace); break;
        case u'D': QTest::keyClick(m, Qt::Key_Delete); break;
        // Any other letter is typed as itself. The rows only use 'x' here.
        default: QTest::keyClick(m, K.toLatin1()); break;
      }
      // The caret never stands inside a character.
      const QString T = m->toPlainText();
      const int C = m->CaretStrPos();
      // A low surrogate at the caret would mean the caret stands between the two halves of a pair.
      // Offsets 0 and size are checked first because T.at(C) there would be out of range.
      QVERIFY2(C == 0 || C == T.size() || !T.at(C).isLowSurrogate(), qPrintable(QString::number(C)));
    }
    QCOMPARE(m->toPlainText(), expected);
    // Undo brings the text back whole.
    while (m->document()->isUndoAvailable()) m->undo();
    QCOMPARE(m->toPlainText(), text);
  }

  // A hook that sets Handled takes over PageDown and Shift+PageDown, so the caret stays at 0 and
  // nothing gets selected.
  void executeCommandCanBlock() {
    m->SetText(QStringLiteral("1\n2\n3\n4"));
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

  void caretApiClamps_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("line");
    QTest::addColumn<QPoint>("caret");
    // Each row asks for a (col, line) and gives the caret SetCaretPos must end on for the text
    // "123\n\r\n67".
    QTest::newRow("inside") << 1 << 0 << QPoint(1, 0);
    QTest::newRow("negative") << -3 << -1 << QPoint(0, 0);
    QTest::newRow("beyond last line") << 1 << 9 << QPoint(1, 2);
    QTest::newRow("beyond line end") << 9 << 0 << QPoint(3, 0);
    QTest::newRow("empty line") << 5 << 1 << QPoint(0, 1);
  }
  void caretApiClamps() {
    QFETCH(int, col);
    QFETCH(int, line);
    QFETCH(QPoint, caret);
    // "\r\n" counts as a single break, so the text has 3 lines and a length of 7: 3 + 1 + 0 + 1 +
    // 2.
    m->SetText(QStringLiteral("123\n\r\n67"));
    QCOMPARE(m->LineCount(), 3);
    QCOMPARE(m->TextLength(), 7);
    QCOMPARE(m->CaretStrPos(), 0);
    m->SetCaretPos(col, line);
    QCOMPARE(m->CaretPos(), caret);
    // Offsets are clamped as well: 100 goes to the length, 7, and -1 goes to 0.
    m->SetCaretStrPos(100);
    QCOMPARE(m->CaretStrPos(), 7);
    m->SetCaretStrPos(-1);
    QCOMPARE(m->CaretStrPos(), 0);
  }

  // Return copies the current line's leading spaces to the new line, so "3" is typed after two
  // spaces.
  void newLineKeepsIndentation() {
    m->SetText(QStringLiteral("  12"));
    m->SetCaretStrPos(4);
    QTest::keyClick(m, Qt::Key_Return);
    type(QStringLiteral("3"));
    QCOMPARE(m->Text(), QStringLiteral("  12\r  3"));
  }

  // Typing "123" is one undo step and ClearAll is another. Two undos return to empty, and a redo
  // brings "123" back.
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

  // Every line is LineHeight tall whatever its characters, so line N's top is N * Lh and four
  // lines make 4 * Lh.
  void fixedLineHeightWhateverTheFonts() {
    m->SetText(QStringLiteral("ab cd\n(1+2)*3\n\n12345"));
    const int Lh = m->LineHeight();
    // The editor's line height comes from the shared analyzer.
    QCOMPARE(Lh, m_analyzer->LineHeight());
    for (int Line = 0; Line < 4; ++Line) QCOMPARE(m->TextPosToPixels(0, Line).y(), Line * Lh);
    QCOMPARE(m->ContentHeight(), 4 * Lh);
    m->SetText(QString());
    // An empty text still shows one line.
    QCOMPARE(m->ContentHeight(), Lh);
    // The vertical scroll bar is switched off. Scrolling vertically is left to the owner, as
    // scrollCommandsAskTheOwner shows.
    QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }

  // The line break has no glyph: an error on it underlines what the hook drew after the line.
  void errorOnLineBreakUnderlinesWhatFollowsTheLine() {
    m->OnAfterCalcLineInfo = [](TLineInfo& Info) {
      if (Info.Line == 0) Info.AddWidth(40);
    };
    m->SetText(QStringLiteral("12\n3"));
    // Taking focus away keeps the caret and selection out of the grab.
    m->clearFocus();
    // Offsets 2..3 cover just the break after "12".
    m->AddUserRange(2, 3, QStringLiteral("Error"), false);
    const QList<QPoint> Red = redPixels(m->viewport()->grab());
    QVERIFY(!Red.isEmpty());
    // TextEnd is the x where "12" ends. The red should run from there, one pixel of slack to the
    // left, into the 40 extra pixels.
    const int TextEnd = m->TextPosToPixels(2, 0).x();
    int Left = Red.first().x(), Right = Left;
    for (const QPoint& P : Red) {
      QVERIFY2(P.y() < m->LineHeight(), "red below the first line");
      Left = std::min(Left, P.x());
      Right = std::max(Right, P.x());
    }
    // Right must be more than 30 and at most 41 past the end of the text, so the underline covers
    // the hook's width, within a pixel or so, and goes no further.
    QVERIFY2(
        Left >= TextEnd - 1 && Right > TextEnd + 30 && Right <= TextEnd + 41,
        qPrintable(QStringLiteral("red from %1 to %2, text ends at %3").arg(Left).arg(Right).arg(TextEnd)));
  }

  // A range is drawn on the lines it covers only, never clamped onto an earlier line's break.
  void errorRangeUnderlinesOnlyItsLines_data() {
    // Each row gives a range and the set of lines that may show red for it.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("lines");
    // "100$" / "5/0" / "7": the breaks are offsets 4 and 8.
    QTest::newRow("operator on line 1") << 6 << 7 << QList<int>{1};
    QTest::newRow("last line") << 9 << 10 << QList<int>{2};
    QTest::newRow("break after line 0") << 4 << 5 << QList<int>{0};
    QTest::newRow("across a break") << 2 << 6 << QList<int>{0, 1};
    QTest::newRow("starts on line 0") << 0 << 2 << QList<int>{0};
  }
  void errorRangeUnderlinesOnlyItsLines() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, lines);
    // Every line gets 30 extra pixels, so a break's underline has room to show.
    m->OnAfterCalcLineInfo = [](TLineInfo& Info) { Info.AddWidth(30); };
    m->SetText(QStringLiteral("100$\n5/0\n7"));
    m->clearFocus();
    m->AddUserRange(start, end, QStringLiteral("Error"), false);
    QSet<int> Underlined;
    // Dividing each red pixel's y by LineHeight gives the line it was drawn on. A QSet keeps one
    // entry per line.
    for (const QPoint& P : redPixels(m->viewport()->grab())) Underlined << P.y() / m->LineHeight();
    QCOMPARE(Underlined, QSet<int>(lines.cbegin(), lines.cend()));
  }

  // MaxLineWidth includes the hook's added width, and the horizontal bar appears and disappears
  // with it.
  void horizontalBarFollowsWidestLineWithHookWidth() {
    int Extra = 0;
    int Resizes = 0;
    m->OnAfterCalcLineInfo = [&](TLineInfo& Info) {
      if (Info.Line == 1) Info.AddWidth(Extra);
    };
    m->OnResize = [&] { ++Resizes; };
    m->SetText(QStringLiteral("1\n2"));
    // Both lines hold a single digit, so without extra width the bar stays hidden.
    QVERIFY(!m->HorzScrollBarVisible());
    const int Narrow = m->MaxLineWidth();
    Extra = 1000;
    m->SetText(QStringLiteral("1\n2"));
    QCOMPARE(m->MaxLineWidth(), Narrow + 1000);
    // QTRY_VERIFY keeps processing events until the bar shows, since the bar may not change within
    // the SetText call itself.
    QTRY_VERIFY(m->HorzScrollBarVisible());
    QVERIFY(Resizes > 0);
    // Once the bar is visible, ContentHeight is the two lines plus 16 pixels.
    QCOMPARE(m->ContentHeight(), 2 * m->LineHeight() + 16);
    // The scroll range must reach the widest line's right edge.
    QVERIFY(m->horizontalScrollBar()->maximum() >= Narrow + 1000 - m->viewport()->width());
    Extra = 0;
    m->SetText(QStringLiteral("1\n2"));
    QTRY_VERIFY(!m->HorzScrollBarVisible());
  }

  // The owner sets the editor's height from the resize hook (a Calc, when a new font size and
  // a narrower area reach it in one go): the text area follows, in both directions.
  void heightSetFromResizeHookReachesTheTextArea() {
    // A separate host widget, so the editor gets an explicit geometry inside a parent instead of
    // being a resized top-level window.
    QWidget Host;
    auto* E = new TSyntaxMemo(&Host);
    E->SetSyntAnalyzer(m_analyzer);
    E->setGeometry(0, 0, 300, 40);
    Host.resize(320, 200);
    Host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Host));
    // The hook sets a fixed height depending on width, like an owner re-laying out from the resize
    // hook: under 250 it is 90, otherwise 40.
    E->OnResize = [E] { E->setFixedHeight(E->width() < 250 ? 90 : 40); };
    for (const int Width : {200, 300}) {
      E->resize(Width, E->height());
      // Width 200 leads to 90, and width 300 back to 40. Each time the viewport must fill the
      // contents rect, so it follows the height in both directions.
      QCOMPARE(E->height(), Width < 250 ? 90 : 40);
      QCOMPARE(E->viewport()->height(), E->contentsRect().height());
    }
  }

  void errorRangeDrawsWavyLineOnly_data() {
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("underlined");
    // A range over "123" draws a wavy red line. A range with zero length is still stored but draws
    // nothing.
    QTest::newRow("range") << 3 << true;
    QTest::newRow("zero length") << 0 << false;
  }
  void errorRangeDrawsWavyLineOnly() {
    QFETCH(int, end);
    QFETCH(bool, underlined);
    m->SetText(QStringLiteral("123"));
    m->clearFocus();
    const auto red = [this] { return redPixels(m->viewport()->grab()).size(); };
    // Before any range is added, the grab of "123" must hold no red pixels at all.
    QCOMPARE(red(), 0);
    m->AddUserRange(0, end, QStringLiteral("Error"), false);
    QCOMPARE(m->UserRangeCount(), 1);
    QCOMPARE(red() > 0, underlined);
    // ClearUserRanges removes the underline again.
    m->ClearUserRanges();
    QCOMPARE(red(), 0);
  }

  void afterLineDrawGetsEveryExposedLine() {
    m->SetText(QStringLiteral("1\n2\n3"));
    QList<int> Lines;
    QList<QRect> Rects;
    // The hook runs once per drawn line, with that line's rectangle and number.
    m->OnAfterLineDraw = [&](QPainter&, const QRect& R, int Line) {
      Lines << Line;
      Rects << R;
    };
    // grab paints the whole viewport, so all three lines are drawn, in order.
    m->viewport()->grab();
    QCOMPARE(Lines, (QList<int>{0, 1, 2}));
    QCOMPARE(Rects.at(2).top(), 2 * m->LineHeight());
    QCOMPARE(Rects.at(2).height(), m->LineHeight());
  }

  void enterExitAndSelectionHiddenWithoutFocus() {
    int Enter = 0, Exit = 0;
    m->OnEnter = [&] { ++Enter; };
    m->OnExit = [&] { ++Exit; };
    m->SetText(QStringLiteral("1234"));
    m->SetSelection(0, 3);
    // Selected text is painted with the analyzer's MarkedBlock background, so pixels of that exact
    // colour mark the selection.
    const QColor Back = m_analyzer->Format(TSyntAnalyzer::MarkedBlock).BgColor;
    const auto selectionPixels = [&] {
      const QImage Img = m->viewport()->grab().toImage();
      int N = 0;
      for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X) N += Img.pixelColor(X, Y) == Back;
      return N;
    };
    QVERIFY(selectionPixels() > 0);
    m->clearFocus();
    // Losing focus fires OnExit once and hides the selection.
    QCOMPARE(Exit, 1);
    QCOMPARE(selectionPixels(), 0);
    m->setFocus();
    QCOMPARE(Enter, 1);
    // Regaining focus fires OnEnter once. The selection was only hidden, so it is still "123" and
    // is painted again.
    QCOMPARE(m->SelText(), QStringLiteral("123"));  // hidden, not dropped
    QVERIFY(selectionPixels() > 0);
  }

  // More lines than a widget can be tall: the editor shows a window of them that follows the
  // caret, so the last line, its marks and its caret are where they belong.
  void hugeTextReachesEveryLine() {
    // 2,000,000 lines at LineHeight each would pass QWIDGETSIZE_MAX, so the editor keeps only
    // WindowLines of them in its widget height.
    constexpr int Count = 2000000;
    m->SetText(QStringLiteral("1\n").repeated(Count - 1) + QStringLiteral("1"));
    QCOMPARE(m->LineCount(), Count);
    const int Lh = m->LineHeight();
    QVERIFY(m->ContentHeight() <= QWIDGETSIZE_MAX);
    QVERIFY(m->WindowLines() < Count);
    // ContentHeight is the window of lines, not the whole text.
    QCOMPARE(m->ContentHeight(), m->WindowLines() * Lh);
    // Makes the widget exactly as tall as the window of lines.
    m->resize(300, m->ContentHeight());

    // Ctrl+End moves the window so that it ends at the last line, which then sits one line above
    // the bottom of the content.
    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m->CaretLine(), Count - 1);
    const int Top = m->TextPosToPixels(0, Count - 1).y();
    QCOMPARE(Top, m->ContentHeight() - Lh);  // the window ends at the last line
    QCOMPARE(m->cursorRect().top(), Top);
    QList<int> Drawn;
    m->OnAfterLineDraw = [&](QPainter&, const QRect& R, int Line) {
      // Counts only lines drawn at their own row in the current window, leaving out any drawn at
      // other positions.
      if (R.top() == m->TextPosToPixels(0, Line).y()) Drawn << Line;
    };
    // Grabbing just the two bottom rows draws just the last two lines.
    m->viewport()->grab(QRect(0, Top - Lh, 300, 2 * Lh));
    QCOMPARE(Drawn, (QList<int>{Count - 2, Count - 1}));

    // Clicking in the row above the last maps back through the window to line Count - 2.
    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(1, Top - Lh + 2));
    QCOMPARE(m->CaretLine(), Count - 2);
    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
    // Typing at the end of the last line edits it. "1" becomes "15".
    type(QStringLiteral("5"));
    QCOMPARE(m->LineText(Count - 1), QStringLiteral("15"));
    // Ctrl+Home moves the window back to the top, with the caret at y = 0.
    QTest::keyClick(m, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m->FirstLine(), 0);
    QCOMPARE(m->cursorRect().top(), 0);
    // The owner that scrolls the editor has the window moved over the rows it shows, whose
    // widget rows then map back to them; rows already in the window leave it where it is.
    const int Window = m->WindowLines();
    // Full is the height of all the lines, computed as qint64 like FullHeight.
    const qint64 Full = qint64(Count) * Lh;
    QCOMPARE(m->FullHeight(), Full);
    for (const qint64 Top :
         {qint64(Window) * Lh / 2, qint64(Window - 2) * Lh, Full / 2 + 7, Full - 400, qint64(0)}) {
      const int Before = m->FirstLine();
      // Inside is true when rows Top..Top+400 already lie within the current window. Only then
      // must ShowLines leave FirstLine where it was.
      const bool Inside = Top >= qint64(Before) * Lh && Top + 400 <= qint64(Before + Window) * Lh;
      m->ShowLines(Top, Top + 400);
      QVERIFY(Inside ? m->FirstLine() == Before : m->FirstLine() != Before);
      // FullY and WidgetY must convert each way exactly, for the first and last row shown.
      for (const qint64 Y : {Top, Top + 399}) QCOMPARE(m->FullY(m->WidgetY(Y)), Y);
      const int Row = m->WidgetY(Top + 399);
      // The widget row maps to the text line whose full-height span holds it: (Top + 399) / Lh.
      QCOMPARE(m->PixelsToTextPos(QPoint(1, Row)).y(), int((Top + 399) / Lh));
    }
    QCOMPARE(m->FirstLine(), 0);
    m->ShowLines(Full - 400, Full);
    // Showing the last 400 rows puts the window's end on the last line.
    QCOMPARE(m->FirstLine() + Window, Count);
    // Removing all but a few lines brings the whole Calc back into its window.
    m->SetSelection(3, m->TextLength());
    QTest::keyClick(m, Qt::Key_Delete);
    QCOMPARE(m->LineCount(), 2);
    // With few lines left, the window covers the whole text and ContentHeight is again 2 * Lh.
    QCOMPARE(m->ContentHeight(), 2 * Lh);
  }

  // Replacing Start..End with Insert, as a selection overwritten by an insertion.
  void editsKeepLinesAndOffsets_data() {
    // Each row selects start..end in text, inserts insert, and gives the Text() expected after,
    // with '\r' breaks, and the caret offset expected after.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");
    QTest::newRow("type into a line") << "12\n34" << 1 << 1 << "x" << "1x2\r34" << 2;
    QTest::newRow("join two lines") << "12\n34" << 1 << 4 << "" << "14" << 1;
    // Inserting "\n" at 2 splits "1234", and the caret ends at 3, the start of the new line.
    QTest::newRow("split a line") << "1234" << 2 << 2 << "\n" << "12\r34" << 3;
    // Inserting three lines inside "ab" puts "a1", "2" and "3b" before "cd". The caret sits after
    // the inserted "3", at 6.
    QTest::newRow("lines into a line") << "ab\ncd" << 1 << 1 << "1\n2\n3" << "a1\r2\r3b\rcd" << 6;
    // "\r\n" inside the insert is one break. "b\nc" (2..5) becomes "X", break, "Y", and the caret
    // ends after "Y", at 5.
    QTest::newRow("lines over lines") << "a\nb\nc\nd" << 2 << 5 << "X\r\nY" << "a\rX\rY\rd" << 5;
    QTest::newRow("fewer lines over more") << "a\nb\nc\nd" << 1 << 6 << "-" << "a-d" << 2;
    QTest::newRow("everything") << "a\nb" << 0 << 3 << "" << "" << 0;
    // "\r", "\r\n", U+2029 and U+2028 each become one '\r', so the result has 9 units and the
    // caret is at its end.
    QTest::newRow("breaks of every kind")
        << "" << 0 << 0 << QString::fromUtf16(u"1\r2\r\n3\u20294\u20285") << "1\r2\r3\r4\r5" << 9;
  }
  void editsKeepLinesAndOffsets() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, insert);
    QFETCH(QString, result);
    QFETCH(int, caret);
    m->SetText(text);
    m->SetSelection(start, end);
    m->InsertText(insert);
    QCOMPARE(m->Text(), result);
    QCOMPARE(m->TextLength(), result.size());
    // One line more than there are breaks.
    QCOMPARE(m->LineCount(), result.count(QLatin1Char('\r')) + 1);
    QCOMPARE(m->CaretStrPos(), caret);
    // Line texts and the offset of every line agree with the joined text.
    const QStringList Lines = result.split(QLatin1Char('\r'));
    int Offset = 0;
    for (int Line = 0; Line < Lines.size(); ++Line) {
      QCOMPARE(m->LineText(Line), Lines.at(Line));
      // OffsetOf(0, Line) must be the running sum of earlier line lengths plus one for each break.
      QCOMPARE(m->OffsetOf(0, Line), Offset);
      Offset += Lines.at(Line).size() + 1;
    }
    // toPlainText gives the same text with '\n' in place of each '\r'.
    QCOMPARE(m->toPlainText(), QString(result).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  }

  void undoAndRedoWalkEveryStep() {
    // The spies count how often undo and redo availability switches.
    QSignalSpy UndoSpy(m, &TSyntaxMemo::undoAvailable);
    QSignalSpy RedoSpy(m, &TSyntaxMemo::redoAvailable);
    QVERIFY(!m->document()->isUndoAvailable());
    // States gathers every text from the empty start on, so undo can be checked one step at a
    // time.
    QStringList States{m->Text()};
    type(QStringLiteral("12"));
    States << m->Text();
    QTest::keyClick(m, Qt::Key_Return);
    States << m->Text();
    QGuiApplication::clipboard()->setText(QStringLiteral("3\n4"));
    // The paste replaces the selected "1" with "3\n4", which gives "3\r42\r" with the caret after
    // "4".
    m->SetSelection(0, 1);
    m->ExecCommand(TEditorCommand::Paste);
    States << m->Text();
    // Ctrl+Backspace deletes the word "4" to the left of the caret, leaving "3\r2\r".
    QTest::keyClick(m, Qt::Key_Backspace, Qt::ControlModifier);
    States << m->Text();
    QCOMPARE(States.last(), QStringLiteral("3\r2\r"));
    QVERIFY(m->document()->isUndoAvailable());
    // undoAvailable fired only once, when undo first became possible. The later edits did not
    // repeat it.
    QCOMPARE(UndoSpy.count(), 1);
    // Walking back from the next-to-last state, each undo must give the state before it.
    for (int I = States.size() - 2; I >= 0; --I) {
      m->undo();
      QCOMPARE(m->Text(), States.at(I));
    }
    QVERIFY(!m->document()->isUndoAvailable());
    QVERIFY(m->document()->isRedoAvailable());
    QVERIFY(!m->IsCommandEnabled(TEditorCommand::Undo));
    for (int I = 1; I < States.size(); ++I) {
      m->redo();
      QCOMPARE(m->Text(), States.at(I));
    }
    QVERIFY(!m->document()->isRedoAvailable());
    // Undo went on, then off after the last undo, then on with the first redo: 3 signals. Redo
    // went on, then off: 2.
    QCOMPARE(UndoSpy.count(), 3);  // on, off, on
    QCOMPARE(RedoSpy.count(), 2);
    // A new edit after an undo drops the redo steps; setting the text drops everything.
    m->undo();
    // A new edit after the undo drops the redo steps.
    type(QStringLiteral("9"));
    QVERIFY(!m->document()->isRedoAvailable());
    // setPlainText clears the undo history.
    m->setPlainText(QStringLiteral("5"));
    QVERIFY(!m->document()->isUndoAvailable());
  }

  void undoRestoresTheSelectionItReplaced() {
    m->SetText(QStringLiteral("100+200"));
    m->SetSelection(4, 7);
    // The typing that replaced the selection joins the replacement in one step, so a single undo
    // brings back "200" and selects it again.
    type(QStringLiteral("55"));  // the typing that replaced the selection is one step with it
    m->undo();
    QCOMPARE(m->Text(), QStringLiteral("100+200"));
    QCOMPARE(m->SelText(), QStringLiteral("200"));
  }

  void typingMergesUntilTheCaretMoves() {
    type(QStringLiteral("12"));
    // Moving the caret ends the typing step. "3" and "4", though typed by two calls, merge into
    // one step.
    QTest::keyClick(m, Qt::Key_Left);
    type(QStringLiteral("3"));
    type(QStringLiteral("4"));
    QCOMPARE(m->Text(), QStringLiteral("1342"));
    // The first undo removes "34" together, the second removes "12".
    m->undo();
    QCOMPARE(m->Text(), QStringLiteral("12"));
    m->undo();
    QCOMPARE(m->Text(), QString());
  }

  // The digit-row layout and the keypad type through InsertText.
  void insertedCharactersUndoLikeTyping() {
    type(QStringLiteral("1"));
    // Single characters from InsertText merge with the typed "1" into one step.
    m->InsertText(QStringLiteral("2"));
    m->InsertText(QStringLiteral("3"));
    // Text with a break starts a step of its own, so the first undo leaves "123".
    m->InsertText(QStringLiteral("4\n5"));  // a block of lines stays a step of its own
    QCOMPARE(m->Text(), QStringLiteral("1234\r5"));
    m->undo();
    QCOMPARE(m->Text(), QStringLiteral("123"));
    m->undo();
    QCOMPARE(m->Text(), QString());
  }

  // Keys pressed from "12\n345" with the caret at 4 ('|' moves it one left); the texts that
  // undo walks back through, down to the start.
  void deletionRunsAreOneUndoStep_data() {
    // keys holds key codes, and undone lists the texts that successive undos must give.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("undone");
    // In "12\n345" caret 4 is between '3' and '4'. Offset 2 is the break.
    const int Bs = Qt::Key_Backspace, Del = Qt::Key_Delete, Left = Qt::Key_Left;
    // Backspace three times removes '3', the break and '2' in one step, so one undo restores
    // everything.
    QTest::newRow("backspaces across a break") << QList<int>{Bs, Bs, Bs} << QStringList{"12\r345"};
    QTest::newRow("deletes") << QList<int>{Del, Del} << QStringList{"12\r345"};
    // The Left between the two backspaces splits the run into two steps: the first undo restores
    // the break, the second the '3'.
    QTest::newRow("caret move splits") << QList<int>{Bs, Left, Bs} << QStringList{"12\r45", "12\r345"};
    // Switching from backspace to delete also starts a new step.
    QTest::newRow("backspace then delete") << QList<int>{Bs, Del} << QStringList{"12\r45", "12\r345"};
    QTest::newRow("typing after backspace") << QList<int>{Bs, Qt::Key_9} << QStringList{"12\r45", "12\r345"};
  }
  void deletionRunsAreOneUndoStep() {
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, undone);
    m->SetText(QStringLiteral("12\n345"));
    m->SetCaretStrPos(4);
    // Qt::Key(Key) turns the stored int back into a key code for keyClick.
    for (int Key : keys) QTest::keyClick(m, Qt::Key(Key));
    for (const QString& Text : undone) {
      QVERIFY(m->document()->isUndoAvailable());
      m->undo();
      QCOMPARE(m->Text(), Text);
    }
    QVERIFY(!m->document()->isUndoAvailable());
    // Undoing everything puts the caret back at 4, where the edits began.
    QCOMPARE(m->CaretStrPos(), 4);
    while (m->document()->isRedoAvailable()) m->redo();
    m->undo();
    QCOMPARE(m->Text(), undone.first());
  }

  void clipboardCommandsUseLineFeeds() {
    QSignalSpy CopySpy(m, &TSyntaxMemo::copyAvailable);
    m->SetText(QStringLiteral("1\n22\n3"));
    // Offsets 1..5 cover the break after "1", "22" and the next break.
    m->SetSelection(1, 5);
    // copyAvailable fires once when the selection appears, and once more when cut removes it.
    QCOMPARE(CopySpy.count(), 1);
    QCOMPARE(m->SelText(), QStringLiteral("\r22\r"));
    QTest::keyClick(m, Qt::Key_C, Qt::ControlModifier);
    // Copy writes '\n' breaks to the clipboard, while SelText reports them as '\r'.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\n22\n"));
    m->cut();
    QCOMPARE(m->Text(), QStringLiteral("13"));
    QCOMPARE(CopySpy.count(), 2);
    m->SetCaretStrPos(2);
    QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m->Text(), QStringLiteral("13\r22\r"));
    QCOMPARE(m->CaretPos(), QPoint(0, 2));
  }

  // The owner takes some keys as they are pressed (a Calc's digit row): input methods and
  // dead keys compose everywhere else, and a composed character arrives through the widget.
  void inputMethodComposesBesideTheOwnersKeys() {
    // The owner takes scan codes 10..22 directly. The input method stays on for every other key.
    m->OnDirectKey = [](quint32 ScanCode) { return ScanCode >= 10 && ScanCode <= 22; };
    QWidget* W = m;
    QVERIFY(W->inputMethodQuery(Qt::ImEnabled).toBool());
    // A preedit string is shown during composition only, so the text stays empty.
    QInputMethodEvent Preedit(QString::fromUtf16(u"\u00B4"), {});
    QApplication::sendEvent(m, &Preedit);
    QCOMPARE(m->toPlainText(), QString());
    QInputMethodEvent Commit;
    // The committed character is inserted as text.
    Commit.setCommitString(QString::fromUtf16(u"\u00E9"));
    QApplication::sendEvent(m, &Commit);
    QCOMPARE(m->toPlainText(), QString::fromUtf16(u"\u00E9"));
    // An owner that takes every key keeps the input method out where the editor cannot see a
    // key before it does.
    m->OnDirectKey = [](quint32) { return true; };
    QCOMPARE(W->inputMethodQuery(Qt::ImEnabled).toBool(),
             QGuiApplication::platformName() == QLatin1String("xcb"));
    // Clears the hook so the editor goes back to plain key handling.
    m->OnDirectKey = nullptr;
  }

  void inputMethodCommitsGoThroughTheHook() {
    QStringList Seen;
    // Input-method commits reach OnBeforeInsert like any typed text.
    m->OnBeforeInsert = [&](int& Pos, QString& Text, bool&) {
      Seen << QStringLiteral("%1:%2").arg(Pos).arg(Text);
    };
    m->SetText(QStringLiteral("1+"));
    m->SetCaretStrPos(2);
    QInputMethodEvent Commit(QString(), {});
    Commit.setCommitString(QString::fromUtf8("€"));
    // The commit goes in at the caret, offset 2, and is reported to the hook as "2:€".
    QCoreApplication::sendEvent(m, &Commit);
    QCOMPARE(m->Text(), QString::fromUtf8("1+€"));
    QCOMPARE(Seen, QStringList{QString::fromUtf8("2:€")});
    // The cursor rectangle reported to the input method must match cursorRect, whose left edge is
    // one pixel before column 3.
    QCOMPARE(static_cast<QWidget*>(m)->inputMethodQuery(Qt::ImCursorRectangle).toRect(), m->cursorRect());
    QCOMPARE(static_cast<QWidget*>(m)->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    QCOMPARE(m->cursorRect().left() + 1, m->TextPosToPixels(3, 0).x());
  }

  // An input method hears the caret's line, and of a long line only a stretch around the
  // caret, in which the cursor and anchor positions point where the caret and anchor are.
  void inputMethodHearsTheTextAroundTheCaret_data() {
    // Each row puts a line between "7\n" and "\n8" and selects from anchor to caret, both given as
    // columns in that line.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("anchor");
    // 50000 repeats of "1+" give a 100000-unit line, far over the 2048-unit limit on the
    // surrounding text.
    const QString Long = QStringLiteral("1+").repeated(50000);
    QTest::newRow("short line") << QStringLiteral("12+34") << 3 << 1;
    QTest::newRow("long line, at its end") << Long << int(Long.size()) << int(Long.size()) - 5;
    QTest::newRow("long line, at its start") << Long << 0 << 3;
    // With the caret at 40001 and the anchor at 10, the anchor falls before the stretch, so the
    // reported anchor clamps to 0.
    QTest::newRow("long line, in its middle") << Long << 40001 << 10;
  }
  void inputMethodHearsTheTextAroundTheCaret() {
    QFETCH(QString, line);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    m->SetText(QStringLiteral("7\n") + line + QStringLiteral("\n8"));
    // The line starts at offset 2, after "7\n".
    m->SetSelection(2 + anchor, 2 + caret);
    QWidget* W = m;
    const QString Around = W->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int Cursor = W->inputMethodQuery(Qt::ImCursorPosition).toInt();
    const int Anchor = W->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    // The surrounding text never holds more than 2048 units. A line of that length or less is
    // given whole.
    QVERIFY(Around.size() <= 2048);
    if (line.size() <= 2048) QCOMPARE(Around, line);
    // Subtracting the cursor position within the stretch from the caret column gives where the
    // stretch starts in the line.
    const int From = caret - Cursor;  // where the stretch starts in the line
    QCOMPARE(Around, line.mid(From, Around.size()));
    // At least 1024 units after the caret must be included, or everything to the line's end if
    // less remains.
    QVERIFY(Around.size() >= std::min<int>(1024, line.size() - caret));  // what follows the caret
    // The anchor is reported relative to the stretch and clamped to its bounds.
    QCOMPARE(Anchor, std::clamp(anchor - From, 0, int(Around.size())));
  }

  void droppedTextLandsWhereItIsDropped() {
    m->SetText(QStringLiteral("12\n34"));
    QMimeData Data;
    Data.setText(QStringLiteral("+5"));
    const QPointF At = m->TextPosToPixels(1, 1) + QPoint(1, m->LineHeight() / 2);
    QDragEnterEvent Enter(At.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m->viewport(), &Enter);
    // The editor must accept text drags, or the drop below would not be delivered.
    QVERIFY(Enter.isAccepted());
    QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m->viewport(), &Drop);
    // "+5" is inserted between '3' and '4'.
    QCOMPARE(m->Text(), QStringLiteral("12\r3+54"));
  }

  void mouseDragSelects() {
    m->SetText(QStringLiteral("123\n456"));
    const QPoint From = m->TextPosToPixels(1, 0) + QPoint(1, 2);
    const QPoint To = m->TextPosToPixels(2, 1) + QPoint(1, 2);
    QTest::mousePress(m->viewport(), Qt::LeftButton, {}, From);
    // A move with the left button held extends the selection from the press point.
    QMouseEvent Move(QEvent::MouseMove, To, m->viewport()->mapToGlobal(To), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m->viewport(), &Move);
    QTest::mouseRelease(m->viewport(), Qt::LeftButton, {}, To);
    QCOMPARE(m->SelText(), QStringLiteral("23\r45"));
  }

  // Only edited lines and the last line (which carries the result) are measured again.
  void widthsAreMeasuredOnlyForEditedLines() {
    QStringList Lines;
    for (int I = 0; I < 1000; ++I) Lines << QString::number(I);
    Lines[500] = QStringLiteral("12345678901234567890");
    QList<int> Measured;
    m->OnAfterCalcLineInfo = [&](TLineInfo& Info) { Measured << Info.Line; };
    m->SetText(Lines.join(QLatin1Char('\n')));
    const int Widest = m->MaxLineWidth();
    // A new text measures each of the 1000 lines once.
    QCOMPARE(Measured.size(), 1000);  // a new text: each line once
    Measured.clear();
    m->SetCaretPos(0, 20);
    type(QStringLiteral("7"));
    QCOMPARE(m->MaxLineWidth(), Widest);
    QCOMPARE(Measured, (QList<int>{20, 999}));
    // Shortening the widest line lowers the maximum; a wider line raises it.
    m->SetSelection(m->OffsetOf(5, 500), m->OffsetOf(20, 500));
    QTest::keyClick(m, Qt::Key_Delete);
    QVERIFY(m->MaxLineWidth() < Widest);
    QCOMPARE(m->MaxLineWidth(), m->LineWidth(500));
    m->SetCaretPos(0, 3);
    m->InsertText(QStringLiteral("1234567890123456789012345"));
    QVERIFY(m->MaxLineWidth() > Widest);
    QCOMPARE(m->MaxLineWidth(), m->LineWidth(3));
  }

  // Taking back the emptying of a long text, or doing a paste again, puts back the widths of
  // its lines instead of measuring them all; under a new font they are measured again.
  void undoOfALongClearKeepsTheWidths_data() {
    QTest::addColumn<bool>("newFont");
    QTest::newRow("same font") << false;
    QTest::newRow("font changed meanwhile") << true;
  }
  void undoOfALongClearKeepsTheWidths() {
    QFETCH(bool, newFont);
    QStringList Lines;
    for (int I = 0; I < 10000; ++I) Lines << QString(1 + I % 7, QLatin1Char('7'));
    Lines[5000] = QStringLiteral("12345678901234567890");
    const QString Text = Lines.join(QLatin1Char('\n'));
    QList<int> Measured;
    m->OnAfterCalcLineInfo = [&](TLineInfo& Info) { Measured << Info.Line; };
    QGuiApplication::clipboard()->setText(Text);
    m->ExecCommand(TEditorCommand::Paste);
    // What measuring every line afresh gives.
    const auto FreshWidths = [&] {
      m->ReleaseCaches();
      QList<int> W;
      for (int I = 0; I < m->LineCount(); ++I) W << m->LineWidth(I);
      return W;
    };
    QCOMPARE(m->LineCount(), 10000);
    // Measuring once here fills the widths that the clear's undo step can later hand back.
    m->MaxLineWidth();  // measured, as the first idle moment does
    m->ExecCommand(TEditorCommand::SelectAll);
    QTest::keyClick(m, Qt::Key_Delete);
    QCOMPARE(m->MaxLineWidth(), m->LineWidth(0));
    const int Points = m_analyzer->FontSize(TSyntAnalyzer::Value);
    // Changing the font size makes the saved widths stale, so the undo must measure again.
    if (newFont) m_analyzer->SetFontSize(TSyntAnalyzer::Value, Points + 6);
    for (const bool Redo : {false, true, false}) {
      // Undo the clear, redo it, undo it again.
      Measured.clear();
      // The passes are undo, redo, undo.
      Redo ? m->redo() : m->undo();
      QCOMPARE(m->Text().size(), Redo ? 0 : Text.size());
      const int Widest = m->MaxLineWidth();
      if (Redo) continue;
      // Under the same font, at most 3 lines are measured. Under a new font, at least 9998.
      QVERIFY2(newFont ? Measured.size() >= 9998 : Measured.size() <= 3,
               qPrintable(QString::number(Measured.size())));
      QCOMPARE(Widest, m->LineWidth(5000));
      QList<int> Widths;
      for (int I = 0; I < m->LineCount(); ++I) Widths << m->LineWidth(I);
      QCOMPARE(Widths, FreshWidths());
      // Restoring the size and measuring now means the third pass, with newFont false, finds
      // widths that match the font.
      if (newFont) m_analyzer->SetFontSize(TSyntAnalyzer::Value, Points);
      m->MaxLineWidth();
      newFont = false;
    }
    // Undo the paste and redo it: the same again.
    m->undo();
    QCOMPARE(m->Text(), QString());
    Measured.clear();
    m->redo();
    QCOMPARE(m->MaxLineWidth(), m->LineWidth(5000));
    // Redoing the paste also puts back the saved widths, measuring no more than 3 lines.
    QVERIFY(Measured.size() <= 3);
    m->OnAfterCalcLineInfo = nullptr;
  }

  // A text pasted and cleared again and again is kept once in the history; every step still
  // undoes and redoes to its own text, also a paste of another text of the same length.
  void repeatedPastesUndoToTheirOwnText() {
    // A is 9000 units: 1000 lines of "12345.67" and a break. B differs only at offset 4500, so it
    // has the same length.
    const QString A = QStringLiteral("12345.67\n").repeated(1000);
    QString B = A;
    B[4500] = QLatin1Char('9');
    QStringList States{m->Text()};
    for (const QString& Paste : {A, A, B, A}) {
      QGuiApplication::clipboard()->setText(Paste);
      m->ExecCommand(TEditorCommand::Paste);
      States << m->Text();
      // After pasting B, pasting A over 10..5000 is one step of two edits, deleting and then
      // inserting.
      if (Paste == B) {  // A over a selection: one step of two edits
        QGuiApplication::clipboard()->setText(A);
        m->SetSelection(10, 5000);
        m->ExecCommand(TEditorCommand::Paste);
        States << m->Text();
      }
      // Select all plus Delete empties the text after each paste, another long step.
      m->ExecCommand(TEditorCommand::SelectAll);
      QTest::keyClick(m, Qt::Key_Delete);
      States << m->Text();
    }
    // Undo from the next-to-last state back to the empty start, then redo forward. Each step must
    // give exactly its recorded text, even where a same-length text was stored.
    for (int I = States.size() - 2; I >= 0; --I) {
      m->undo();
      QCOMPARE(m->Text(), States.at(I));
    }
    for (int I = 1; I < States.size(); ++I) {
      m->redo();
      QCOMPARE(m->Text(), States.at(I));
    }
  }

  // A long text taken out or put back changes hands with the undo step rather than being
  // copied: editing it afterwards must leave every step of the history as it was.
  void longTextsHandedToTheHistoryStayTheirOwn_data() {
    QTest::addColumn<int>("from");
    // -1 stands for the end of the text and is resolved below.
    QTest::addColumn<int>("to");  // -1: to the end
    QTest::addColumn<QString>("paste");
    QTest::newRow("whole text emptied") << 0 << -1 << QString();
    QTest::newRow("long middle part deleted") << 100 << 8000 << QString();
    QTest::newRow("whole text pasted over") << 0 << -1 << QStringLiteral("98.7\n").repeated(2000);
    // from == to makes Start empty, so the paste goes into an empty editor.
    QTest::newRow("empty text pasted into") << 0 << 0 << QStringLiteral("98.7\n").repeated(2000);
  }
  void longTextsHandedToTheHistoryStayTheirOwn() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, paste);
    const QString Start =
        from == to ? QString() : QStringLiteral("12345.67\n").repeated(1000) + QStringLiteral("1");
    if (to < 0) to = int(Start.size());
    m->SetText(Start);
    m->SetSelection(from, to);
    if (paste.isEmpty()) {
      QTest::keyClick(m, Qt::Key_Delete);
    } else {
      QGuiApplication::clipboard()->setText(paste);
      m->ExecCommand(TEditorCommand::Paste);
    }
    // The expected result, built on a plain copy of Start.
    const QString Edited = QString(Start).replace(from, to - from, paste);
    QCOMPARE(m->toPlainText(), Edited);
    // Two rounds, so a text the history handed back is still whole when handed back again.
    for (int Round = 0; Round < 2; ++Round) {
      m->undo();
      QCOMPARE(m->toPlainText(), Start);
      m->redo();
      QCOMPARE(m->toPlainText(), Edited);
    }
    // Typed into after Undo: the text came back from the history, which keeps the edit's own.
    m->undo();
    m->SetCaretStrPos(m->TextLength());
    type(QStringLiteral("5"));
    QCOMPARE(m->toPlainText(), Start + QStringLiteral("5"));
    m->undo();
    QCOMPARE(m->toPlainText(), Start);
    m->redo();
    QCOMPARE(m->toPlainText(), Start + QStringLiteral("5"));
    // Typed into after Redo, then everything taken back to the start and done again.
    m->SetText(Start);
    m->SetSelection(from, to);
    if (paste.isEmpty())
      QTest::keyClick(m, Qt::Key_Delete);
    else
      m->ExecCommand(TEditorCommand::Paste);
    m->undo();
    m->redo();
    m->SetCaretStrPos(0);
    type(QStringLiteral("6"));
    QCOMPARE(m->toPlainText(), QStringLiteral("6") + Edited);
    m->undo();
    QCOMPARE(m->toPlainText(), Edited);
    m->undo();
    QCOMPARE(m->toPlainText(), Start);
    m->redo();
    QCOMPARE(m->toPlainText(), Edited);
    m->redo();
    QCOMPARE(m->toPlainText(), QStringLiteral("6") + Edited);
  }

  void caretStaysInViewHorizontally() {
    // 200 digits overflow a 300-pixel editor, so the horizontal bar appears.
    m->SetText(QStringLiteral("1").repeated(200));
    QTRY_VERIFY(m->HorzScrollBarVisible());
    QTest::keyClick(m, Qt::Key_End);
    // End scrolls right so the caret's centre lies inside the viewport.
    QVERIFY(m->horizontalScrollBar()->value() > 0);
    const int X = m->cursorRect().center().x();
    QVERIFY(X >= 0 && X < m->viewport()->width());
    QTest::keyClick(m, Qt::Key_Home);
    // Home scrolls all the way back to 0.
    QCOMPARE(m->horizontalScrollBar()->value(), 0);
  }

  // Editing keys beat the window's shortcuts; other combinations reach them.
  void editingKeysOverrideWindowShortcuts() {
    int Fired = 0;
    QAction Copy(m);
    Copy.setShortcut(QKeySequence::Copy);
    QAction NewCalc(m);
    NewCalc.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return));
    for (QAction* A : {&Copy, &NewCalc}) {
      // A window-wide context would let each shortcut fire from any widget in the window, the
      // editor included.
      A->setShortcutContext(Qt::WindowShortcut);
      connect(A, &QAction::triggered, this, [&] { ++Fired; });
      m->addAction(A);
    }
    m->SetText(QStringLiteral("12"));
    m->SetSelection(0, 2);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(m, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C is handled as the editor's Copy, so the action does not fire and the selection goes
    // to the clipboard.
    QCOMPARE(Fired, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
    QTest::keyClick(m, Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return is no editing key for the editor, so the window's action gets it, and the text
    // stays unchanged.
    QCOMPARE(Fired, 1);
    QCOMPARE(m->Text(), QStringLiteral("12"));
  }

  // A screen reader reads the text with its line breaks, the caret and the selection, and
  // can set them.
  void accessibleTextIsTheEditorsText() {
    QAccessibleInterface* Iface = QAccessible::queryAccessibleInterface(m);
    QVERIFY(Iface);
    // The editor reports itself as multi-line editable text.
    QCOMPARE(Iface->role(), QAccessible::EditableText);
    QVERIFY(Iface->state().multiLine && Iface->state().editable);
    QAccessibleTextInterface* Text = Iface->textInterface();
    QVERIFY(Text);
    m->SetText(QStringLiteral("100\n200"));
    // Offsets for assistive technology match the editor's own, with '\n' as the single break: 7
    // units.
    QCOMPARE(Text->characterCount(), 7);
    QCOMPARE(Text->text(0, 7), QStringLiteral("100\n200"));
    QCOMPARE(Text->text(2, 5), QStringLiteral("0\n2"));
    // An end of 99 clamps to the text's end and gives "00".
    QCOMPARE(Text->text(5, 99), QStringLiteral("00"));
    QCOMPARE(Iface->text(QAccessible::Value), QStringLiteral("100\n200"));

    m->SetCaretPos(1, 1);
    QCOMPARE(Text->cursorPosition(), 5);
    Text->setCursorPosition(2);
    QCOMPARE(m->CaretPos(), QPoint(2, 0));

    QCOMPARE(Text->selectionCount(), 0);
    // Selection 4..7 covers "200".
    Text->setSelection(0, 4, 7);
    QCOMPARE(m->SelText(), QStringLiteral("200"));
    int Start = -1, End = -1;
    Text->selection(0, &Start, &End);
    QCOMPARE(QPoint(Start, End), QPoint(4, 7));
    QCOMPARE(Text->selectionCount(), 1);
    Text->removeSelection(0);
    QCOMPARE(Text->selectionCount(), 0);

    // Character boxes and hit testing agree, in screen coordinates.
    const QRect Box = Text->characterRect(5);
    QCOMPARE(Box.height(), m->LineHeight());
    QCOMPARE(Box.topLeft(), m->viewport()->mapToGlobal(m->TextPosToPixels(1, 1)));
    // A point just inside that box maps back to offset 5.
    QCOMPARE(Text->offsetAtPoint(Box.topLeft() + QPoint(1, 2)), 5);
  }

  // The one-line scroll commands ask the owner to show the line beyond the visible part.
  void scrollCommandsAskTheOwner() {
    // The owner is a TScrollBox, so the editor's own vertical scroll bar stays off and the box
    // does the scrolling.
    TScrollBox Box;
    auto* Memo = new TSyntaxMemo;
    Memo->SetSyntAnalyzer(m_analyzer);
    Memo->SetText(QStringLiteral("1\n").repeated(49) + QStringLiteral("1"));
    // The memo is made as tall as its 50 lines, so any scrolling is done by the box.
    Memo->setFixedHeight(Memo->ContentHeight());
    Box.InsertChild(Memo);
    const int Lh = Memo->LineHeight();
    Box.resize(200, 5 * Lh);
    Box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Box));
    QCOMPARE(Box.ClientHeight(), 5 * Lh);
    // The scroll commands report the rectangle that should come into view, and the box scrolls to
    // show it.
    Memo->OnEnsureVisible = [&](const QRect& R) { Box.EnsureVisible(Memo, R); };
    // ScrollDown moves by one line each time, 1 then 2 lines. ScrollUp goes back, and at 0 it
    // stays at 0.
    for (const auto& [Command, Pos] : {std::pair{TEditorCommand::ScrollDown, Lh},
                                       {TEditorCommand::ScrollDown, 2 * Lh},
                                       {TEditorCommand::ScrollUp, Lh},
                                       {TEditorCommand::ScrollUp, 0},
                                       {TEditorCommand::ScrollUp, 0}}) {
      Memo->ExecCommand(Command);
      QCOMPARE(Box.ScrollPos(), Pos);
    }
    // Scrolling the view leaves the caret where it was.
    QCOMPARE(Memo->CaretStrPos(), 0);
  }

  // A Calc in the undo store keeps its text, not what can be measured again.
  void releasedCachesComeBackOnDemand() {
    m->SetText(QStringLiteral("1\n22222222\n3"));
    const int Widest = m->MaxLineWidth();
    const QPoint Third = m->TextPosToPixels(1, 2);
    // Drops the measured data. Widths, positions and offsets must come back the same on demand.
    m->ReleaseCaches();
    QCOMPARE(m->Text(), QStringLiteral("1\r22222222\r3"));
    QCOMPARE(m->MaxLineWidth(), Widest);
    QCOMPARE(m->TextPosToPixels(1, 2), Third);
    QCOMPARE(m->OffsetOf(0, 2), 11);
    // Offset 12 is after "3", so typing gives "34", and undo restores "3".
    m->SetCaretStrPos(12);
    type(QStringLiteral("4"));
    QCOMPARE(m->LineText(2), QStringLiteral("34"));
    m->undo();
    QCOMPARE(m->LineText(2), QStringLiteral("3"));
  }

  // The line store against a plain string on random edits: lines, offsets and widths agree,
  // and the change the editor reports since the last time it was asked takes the text then to
  // the text now.
  void randomEditsMatchAPlainString() {
    // A fixed seed makes the 400 edits the same on every run.
    QRandomGenerator Random(7);
    QString Plain;
    // Pieces include the empty string, so some steps are pure deletions. Others add one or two
    // breaks.
    const QString Pieces[] = {"", "1", "23", "\n", "4\n5", "\n\n", "678\n9"};
    m->SetText(QString());
    // Takes any pending change first, so the first TakeChange in the loop measures from the empty
    // text.
    m->TakeChange();
    QString Taken;
    for (int Step = 0; Step < 400; ++Step) {
      const int Pos = Random.bounded(Plain.size() + 1);
      // Deletes up to 6 units, never past the end of the text.
      const int Length = Random.bounded(std::min<int>(6, Plain.size() - Pos) + 1);
      const QString Insert = Pieces[Random.bounded(7)];
      m->SetSelection(Pos, Pos + Length);
      m->InsertText(Insert);
      Plain.replace(Pos, Length, Insert);
      QCOMPARE(m->toPlainText(), Plain);
      const QStringList Lines = Plain.split(QLatin1Char('\n'));
      QCOMPARE(m->LineCount(), Lines.size());
      const int Probe = Random.bounded(Plain.size() + 1);
      // The line holding Probe is the number of breaks before it.
      const int Line = int(Plain.left(Probe).count(QLatin1Char('\n')));
      QCOMPARE(m->LineOf(Probe), Line);
      QCOMPARE(m->LineText(Line), Lines.at(Line));
      // The line starts at Probe minus the length of the text after the last break before it. In
      // "12\n34" with Probe 4, "3" is left, so 4 - 1 = 3.
      QCOMPARE(m->OffsetOf(0, Line), Probe - int(Plain.left(Probe).section(QLatin1Char('\n'), -1).size()));
      // The last line too: line starts after an edit are then known before the next one.
      if (Step % 2) QCOMPARE(m->LineText(Lines.size() - 1), Lines.last());
      // Asks for the change only now and then, so a change often spans several edits.
      if (Random.bounded(3) == 0) {
        const TSyntaxMemo::TTextChange C = m->TakeChange();
        QVERIFY(C.Pos >= 0 && C.Removed >= 0 && C.Inserted >= 0);
        // Taken's prefix up to Pos, then the inserted part of Plain, then Taken's suffix after Pos
        // + Removed, must rebuild Plain.
        QCOMPARE(Taken.left(C.Pos) + Plain.mid(C.Pos, C.Inserted) + Taken.mid(C.Pos + C.Removed), Plain);
        // Both texts have the same tail after the changed part.
        QCOMPARE(Plain.size() - C.Pos - C.Inserted, Taken.size() - C.Pos - C.Removed);
        Taken = Plain;
      }
    }
    int Widest = 0;
    for (int Line = 0; Line < m->LineCount(); ++Line)
      Widest =
          std::max(Widest, int(std::ceil(m_analyzer->TextWidth(TSyntAnalyzer::Value, m->LineText(Line)))));
    QCOMPARE(m->MaxLineWidth(), Widest);
  }

  // The layouts kept for drawing and caret positions follow every edit: positions and widths
  // read through them equal those of a fresh editor holding the same text.
  void keptLayoutsFollowEdits() {
    QRandomGenerator Random(11);
    // Pieces with parentheses, spaces and a break change how lines are highlighted, as well as
    // their text.
    const QString Pieces[] = {"", "1", "+", "23", "(4", ")", "ab", " ", "\n5"};
    QString Plain = QStringLiteral("12+34\n(5*6)");
    m->SetText(Plain);
    // The fresh editor has no history of edits, so its layouts are the reference.
    TSyntaxMemo Fresh;
    Fresh.SetSyntAnalyzer(m_analyzer);
    for (int Step = 0; Step < 300; ++Step) {
      const int Pos = Random.bounded(Plain.size() + 1);
      const int Length = Random.bounded(std::min<int>(3, Plain.size() - Pos) + 1);
      const QString Insert = Pieces[Random.bounded(9)];
      m->SetSelection(Pos, Pos + Length);
      m->InsertText(Insert);
      Plain.replace(Pos, Length, Insert);
      // One step in five is undone, and Plain is taken from the editor so both stay in step.
      if (Random.bounded(5) == 0) {
        m->undo();
        Plain = m->toPlainText();
      }
      Fresh.SetText(Plain);
      for (int Line = 0; Line < m->LineCount(); ++Line) {
        // A random column, from 0 to the line's end.
        const int Col = Random.bounded(m->LineText(Line).size() + 1);
        // From the line's left edge: the editor under test may be scrolled sideways.
        const auto x = [Line](TSyntaxMemo& M, int C) {
          return M.TextPosToPixels(C, Line).x() - M.TextPosToPixels(0, Line).x();
        };
        QCOMPARE(x(*m, Col), x(Fresh, Col));
        // The line's full width must match too.
        QCOMPARE(x(*m, m->LineText(Line).size()), x(Fresh, Fresh.LineText(Line).size()));
      }
      QCOMPARE(m->MaxLineWidth(), Fresh.MaxLineWidth());
    }
  }

  // A long line among short ones is laid out once: repainting the lines around it, the caret
  // on it included, reads none of it again. The highlighter's class hook counts what is read.
  void longLineIsLaidOutOnceAmongShortLines() {
    QStringList Lines(12, QStringLiteral("12+3"));
    Lines[5] = QStringLiteral("1+").repeated(20000) + QStringLiteral("1");
    m->SetText(Lines.join(QLatin1Char('\n')));
    m->resize(300, 14 * m->LineHeight());
    m->SetCaretPos(int(Lines[5].size()), 5);
    // The first repaint lays out every visible line, the long one included, before counting
    // starts.
    m->viewport()->repaint();
    // A static, because the lambda assigned to the hook captures nothing and can still reach it.
    static int Looks = 0;
    SyntClassMemberHook = [](char16_t Letter, char16_t C, bool& Member) {
      ++Looks;
      return CalcClassContains(Letter, C, Member);
    };
    Looks = 0;
    for (int I = 0; I < 3; ++I) m->viewport()->repaint();
    type(QStringLiteral("5"));
    m->viewport()->repaint();
    SyntClassMemberHook = CalcClassContains;
    // Fewer than 20000 class lookups, under half the long line's 40001 units, over three repaints,
    // a keystroke and one more repaint. Reading the long line again would take more.
    QVERIFY2(Looks < 20000, qPrintable(QString::number(Looks)));
    QCOMPARE(m->LineText(5), Lines[5] + QStringLiteral("5"));
  }

  // The widest line found again after the only widest one got narrower, over several blocks of
  // lines, with lines coming and going above it.
  void widestLineFollowsEditsInALongText() {
    QRandomGenerator Random(5);
    QStringList Lines;
    // 3000 lines of 1 to 300 sevens, with a fixed seed.
    for (int I = 0; I < 3000; ++I) Lines << QString(1 + Random.bounded(300), QLatin1Char('7'));
    m->SetText(Lines.join(QLatin1Char('\n')));
    const auto Width = [&](const QString& Line) {
      return int(std::ceil(m_analyzer->TextWidth(TSyntAnalyzer::Value, Line)));
    };
    for (int Step = 0; Step < 400; ++Step) {
      int Widest = 0, Line = 0;
      for (int I = 0; I < Lines.size(); ++I)
        if (Lines.at(I).size() >= Lines.at(Line).size()) Line = I;
      Widest = Width(Lines.at(Line));
      QCOMPARE(m->MaxLineWidth(), Widest);
      // Shorten the widest line, add or remove lines, or lengthen one.
      if (Random.bounded(3) == 0) Line = Random.bounded(int(Lines.size()));
      const int Start = m->OffsetOf(0, Line);
      switch (Random.bounded(4)) {
        case 0:
          m->SetSelection(Start, Start + int(Lines.at(Line).size()));
          // Replaces the line with 1 to its length of '1's, which can make the widest line
          // narrower. The editor's text is read back into Lines.
          m->InsertText(QString(1 + Random.bounded(int(Lines.at(Line).size())), QLatin1Char('1')));
          Lines[Line] = m->LineText(Line);
          break;
        case 1:
          m->SetCaretStrPos(Start);
          // Inserts a new line "7" above, which moves the later lines down.
          m->InsertText(QStringLiteral("7\n"));
          Lines.insert(Line, QStringLiteral("7"));
          break;
        case 2:
          // The last line has no break after it to delete, so this case is skipped there.
          if (Line + 1 >= Lines.size()) break;
          m->SetSelection(Start, m->OffsetOf(0, Line + 1));
          m->InsertText(QString());
          Lines.removeAt(Line);
          break;
        default:
          m->SetCaretStrPos(Start);
          // Adds 0 to 29 sevens at the line's start, which can make it the widest.
          m->InsertText(QString(Random.bounded(30), QLatin1Char('7')));
          Lines[Line] = m->LineText(Line);
          break;
      }
      QCOMPARE(m->LineCount(), int(Lines.size()));
    }
  }

  void readOnlyRefusesEdits() {
    m->SetText(QStringLiteral("12"));
    // Read-only refuses edits from the keyboard, so neither "3" nor Backspace changes "12".
    m->setReadOnly(true);
    m->SetCaretStrPos(2);
    type(QStringLiteral("3"));
    QTest::keyClick(m, Qt::Key_Backspace);
    // InsertText still works while read-only.
    m->InsertText(QStringLiteral("x"));  // the program may still insert
    QCOMPARE(m->Text(), QStringLiteral("12x"));
    m->SetSelection(0, 1);
    // With "1" selected, Cut is disabled and Copy stays enabled.
    QVERIFY(!m->IsCommandEnabled(TEditorCommand::Cut));
    QVERIFY(m->IsCommandEnabled(TEditorCommand::Copy));
  }
};

// Builds the application object and runs every private slot as a test. The included moc file
// provides the meta-object code for the class declared in this file.
QTEST_MAIN(TestSyntaxMemo)
#include "tst_syntaxmemo.moc"
