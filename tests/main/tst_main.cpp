// The main window and its Calcs, driven through the real start-up and real key events.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "options/Options.h"
#include "platform/ScrollBox.h"
#include "platform/StatusLabel.h"
#include "editor/SyntAnalyzer.h"

namespace {

// Looks a Calc up by its display index, so indices in these tests follow the order on screen;
// Texts and MakeCalcs both rely on that.
TFrame1* Calc(int Index) { return Form1->FrameByIndex(Index); }

// Runs the pending idle refresh.
void Idle() { QCoreApplication::processEvents(); }

// Types like a user. Each line break becomes a Return key press rather than an inserted '\n', so
// the editor makes its lines the way a keyboard would. The idle refresh runs at the end so that
// the checks after it see a settled state.
void Type(TFrame1* Frame, const QString& Lines) {
  const QStringList Parts = Lines.split(QLatin1Char('\n'));
  for (int I = 0; I < Parts.size(); ++I) {
    // A Return comes before every part but the first: "a\nb" gives "a", Return, "b". "5\n" splits
    // into "5" and "", so it ends with a Return and leaves an empty last line.
    if (I > 0) QTest::keyClick(Frame->SyntaxMemo1, Qt::Key_Return);
    QTest::keyClicks(Frame->SyntaxMemo1, Parts[I]);
  }
  Idle();
}

// Goes through the clipboard and the editor's own Paste command, so the whole text arrives as one
// edit instead of one key at a time. This keeps the long texts of the later tests quick. The frame
// is activated first, as it would be when a user pastes into it.
void Paste(TFrame1* Frame, const QString& Text) {
  QApplication::clipboard()->setText(Text);
  Frame->Activate();
  Frame->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
  Idle();
}

// Keys as the application routes them: to the open popup, the grabbing widget or the focus.
void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  // The cast picks QTest's QWidget overload; a bare nullptr would be ambiguous with the QWindow
  // one. With no widget given, QTest sends the key to the grabber, the popup or the focus widget,
  // as described above.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Key, Modifiers);
}
// Same null-widget routing as Press, for a string of characters.
void PressKeys(const QString& Text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), Text); }

// Fires the action the way a menu item or shortcut would, then runs the idle refresh so the
// enabled states and the status bar have caught up before anything is checked.
void Command(QAction* Action) {
  Action->trigger();
  Idle();
}

// Reads the label's whole caption, not the possibly elided text it shows.
// longMessageIsElidedWithTheWholeTextAsToolTip compares the two.
QString Field(TStatusLabel* Label) { return Label->Caption(); }

// The Calcs' texts in display order, as "a|b|c".
QString Texts() {
  // An empty Calc adds nothing between its bars, so "b||a|c" means four Calcs with the second one
  // empty.
  QStringList Result;
  for (int I = 0; I < Form1->FrameCount(); ++I) Result << Calc(I)->SyntaxMemo1->Text();
  return Result.join(QLatin1Char('|'));
}

// Makes Calcs with the given texts (the first one already exists) and focuses the last.
void MakeCalcs(const QStringList& Texts) {
  for (int I = 0; I < Texts.size(); ++I) {
    if (I > 0) Command(Form1->Action1);
    Calc(I)->SyntaxMemo1->SetText(Texts[I]);
  }
  Idle();
}

}  // namespace

// Every slot runs on a freshly started main window: init builds it and cleanup tears it down. No
// Calc, setting or undo entry carries over from one test to the next.
class TestMain : public QObject {
  Q_OBJECT

 private slots:
  // The window is activated, and the test waits until it is, so that key events routed by focus
  // land in the first Calc. startsWithOneEmptyFocusedCalc checks the state this leaves.
  void init() {
    StartUp();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Idle();
  }
  // Shutting down after every slot lets the next init start from the same state that StartUp
  // builds.
  void cleanup() { ShutDown(); }

  // Keys the window system hands the window as soon as it is shown, before it was ever
  // activated (a slow start, a screen reader's bridge coming up), reach the first Calc.
  void keysRightAfterTheWindowAppearsReachTheFirstCalc() {
    // Undoes init's start-up and starts again without activating or waiting, so the keys below
    // arrive before the window was ever active.
    ShutDown();
    StartUp();
    // Keys go to the QWindow, not to a widget, as the window system delivers them. Finding the
    // first Calc is left to the application's own routing.
    for (const char C : {'1', '2', '3', '4', '5'}) QTest::keyClick(Form1->windowHandle(), C);
    Idle();
    QCOMPARE(Calc(0)->SyntaxMemo1->Text(), QStringLiteral("12345"));
  }

  // Nothing has been deleted yet and a single Calc cannot move, so Action5 (Undelete) and Action3
  // and Action4 (move up and down, going by moveCommandsFollowThePosition) start out disabled. The
  // position field "1 (1)" reads as the current Calc and, in brackets, the total.
  void startsWithOneEmptyFocusedCalc() {
    QCOMPARE(Form1->FrameCount(), 1);
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    QVERIFY(Calc(0)->IsEmpty());
    QVERIFY(!Form1->Action5->isEnabled());
    QVERIFY(!Form1->Action3->isEnabled());
    QVERIFY(!Form1->Action4->isEnabled());
    QCOMPARE(Field(Form1->SpTBXLabelItem1), QStringLiteral("1 (1)"));
    QCOMPARE(Field(Form1->SpTBXLabelItem2), QStringLiteral("A"));
    QCOMPARE(Field(Form1->SpTBXLabelItem4), QStringLiteral("A"));
    QCOMPARE(Field(Form1->SpTBXLabelItem3), QStringLiteral("N"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Ventrel"));
    QCOMPARE(Form1->FontSize(), 18);
    QCOMPARE(Form1->Decimals, -1);
  }

  // Lines are joined with '+', so ordinary precedence applies across lines. "2*3\n4" becomes 2*3+4
  // = 10, not 2*(3+4) = 14.
  void linesAreSummed_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("output");
    QTest::newRow("100, 200") << "100\n200" << "300";
    QTest::newRow("one line") << "42" << "42";
    QTest::newRow("2*3, 4 is one expression") << "2*3\n4" << "10";
  }
  // When there is no message, the result is also the window title. errorIsShownUntilFixed covers
  // the case with a message.
  void linesAreSummed() {
    QFETCH(QString, lines);
    QFETCH(QString, output);
    Type(Calc(0), lines);
    QCOMPARE(Calc(0)->Output, output);
    QVERIFY(Calc(0)->Message.isEmpty());
    QCOMPARE(Calc(0)->SyntaxMemo1->UserRangeCount(), 0);
    QCOMPARE(Form1->windowTitle(), output);
  }

  // A screen reader hears each Calc by its place and what follows its last line.
  void calcsAreNamedAndDescribedForScreenReaders() {
    // The interface is fetched again on every call. After New Above, index 0 is a different
    // widget, so an interface kept from before would describe the old Calc.
    const auto reader = [](int Index) {
      return QAccessible::queryAccessibleInterface(Calc(Index)->SyntaxMemo1);
    };
    Type(Calc(0), QStringLiteral("100\n200"));
    QCOMPARE(reader(0)->text(QAccessible::Name), QStringLiteral("Calc 1"));
    QCOMPARE(reader(0)->text(QAccessible::Description), QStringLiteral("= 300"));
    // The 7 characters span both lines: a line break made with Return reads back as a single '\n'.
    QCOMPARE(reader(0)->textInterface()->text(0, 7), QStringLiteral("100\n200"));
    // "/0" goes onto the end of the last line, so the text becomes 100+200/0. The description then
    // changes from "= result" to the message.
    QTest::keyClicks(Calc(0)->SyntaxMemo1, QStringLiteral("/0"));
    Idle();
    QCOMPARE(Calc(0)->Output, QStringLiteral("?"));
    QCOMPARE(reader(0)->text(QAccessible::Description), QStringLiteral("Division by zero"));
    // New Above: the first Calc becomes the second, and is named so.
    Command(Form1->Action6);
    QCOMPARE(reader(0)->text(QAccessible::Name), QStringLiteral("Calc 1"));
    QCOMPARE(reader(1)->text(QAccessible::Name), QStringLiteral("Calc 2"));
    // Index 0 is now the new, empty Calc. It has neither a result nor a message, so its
    // description is empty.
    QCOMPARE(reader(0)->text(QAccessible::Description), QString());
    // Deleting the new, empty Calc makes the old one the first again.
    Command(Form1->Action2);
    QCOMPARE(Form1->FrameCount(), 1);
    QCOMPARE(reader(0)->text(QAccessible::Name), QStringLiteral("Calc 1"));
  }

  void errorIsShownUntilFixed() {
    Type(Calc(0), QStringLiteral("1+2"));
    // This is the formula of the last good evaluation, 1+2. It must survive the failing edit below
    // unchanged.
    const QString Formula = Calc(0)->Formula;
    QVERIFY(!Formula.isEmpty());
    Calc(0)->SyntaxMemo1->InsertText(QStringLiteral("/0"));  // one edit: "1+2/" alone is valid
    Idle();
    QCOMPARE(Calc(0)->Output, QStringLiteral("?"));
    QCOMPARE(Calc(0)->Message, QStringLiteral("Division by zero"));
    QCOMPARE(Calc(0)->SyntaxMemo1->UserRangeCount(), 1);
    QCOMPARE(Calc(0)->Formula, Formula);  // the last good one, not shown
    QCOMPARE(Field(Form1->SpTBXLabelItem5), QStringLiteral("Division by zero"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Ventrel"));

    // Backspace removes the '0' and "4" is typed, giving 1+2/4, which is valid again. The
    // underline goes, and the status field shows the formula instead of the message.
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_Backspace);
    QTest::keyClicks(Calc(0)->SyntaxMemo1, QStringLiteral("4"));
    Idle();
    QVERIFY(Calc(0)->Message.isEmpty());
    QCOMPARE(Calc(0)->SyntaxMemo1->UserRangeCount(), 0);
    QCOMPARE(Field(Form1->SpTBXLabelItem5), Calc(0)->Formula);
  }

  // The frame keeps only the part of the formula the status bar can show; what shows must be
  // what the whole formula would show.
  void statusBarShowsTheFormula_data() {
    // With the lines joined by '+', the rows give formulas of 511, 512, 513 and 514 characters,
    // around the 512 at which the expected text starts to be elided. For example, 256 ones make
    // 256 digits plus 255 plus signs, which is 511. The "10\n" prefix adds the odd character.
    QTest::addColumn<QString>("text");
    const QString Ones = QStringLiteral("1\n").repeated(600);
    QTest::newRow("short") << "2(3+4)\n5";
    QTest::newRow("511 characters") << Ones.left(2 * 256 - 1);
    QTest::newRow("512 characters") << "10\n" + Ones.left(2 * 255 - 1);
    QTest::newRow("513 characters") << Ones.left(2 * 257 - 1);
    QTest::newRow("514 characters") << "10\n" + Ones.left(2 * 256 - 1);
    QTest::newRow("1,000 lines") << "12345.67\n" + QStringLiteral("12345.67\n").repeated(999);
  }
  // The whole formula is worked out independently: the test evaluates the text with '+' joins on
  // the shared parser state and asks for the full formula text. Anything over 512 characters is
  // expected as its first 511 characters plus the ellipsis U+2026, so 513 characters show as 512.
  void statusBarShowsTheFormula() {
    QFETCH(QString, text);
    Paste(Calc(0), text);
    QString Joined = text;
    Joined.replace(QLatin1Char('\n'), QLatin1Char('+'));
    // This runs after the paste has finished, so it cannot disturb the frame's own evaluation,
    // whose status field is what gets compared.
    Parser::Evaluate(Parser::ParserState, Joined.toStdU16String());
    const QString Whole = QString::fromStdU16String(Parser::FormulaText(Parser::ParserState, true));
    const QString Expected = Whole.size() > 512 ? Whole.left(511) + QChar(0x2026) : Whole;
    QCOMPARE(Field(Form1->SpTBXLabelItem5), Expected);
  }

  void newDisplaySettingsWidenTheResult() {
    // The large font makes 18 decimals too wide for the line, while a single "0" still fits.
    // Setting Decimals directly does not evaluate again; the call to SyntaxMemo1Change below is
    // what applies it.
    Form1->SetFontSize(28);
    Form1->Decimals = 0;
    Type(Calc(0), QStringLiteral("1/7"));
    TSyntaxMemo* Editor = Calc(0)->SyntaxMemo1;
    QCOMPARE(Calc(0)->Output, QStringLiteral("0"));
    QVERIFY(!Editor->HorzScrollBarVisible());
    Form1->Decimals = 18;
    Calc(0)->SyntaxMemo1Change();  // as the Options dialog does, without an edit
    QCOMPARE(Calc(0)->Output, QStringLiteral("0.142857142857142857"));
    // The wider result is reachable at once: scroll bar shown, Calc 16 pixels taller.
    QVERIFY(Editor->HorzScrollBarVisible());
    QCOMPARE(Editor->height(), Editor->LineHeight() + 16);
  }

  // The window widened until a long Calc needs no scroll bar, then narrowed back: the bar
  // returns and the separator moves down under it, not across the text or the bar.
  void separatorFollowsTheScrollBarBack() {
    // The product is long enough to bring the horizontal scroll bar at the start-up width. Narrow
    // is kept so the window can return to exactly that width.
    Type(Calc(0), QStringLiteral("99999k*999999"));
    TFrame1* F = Calc(0);
    TSyntaxMemo* Editor = F->SyntaxMemo1;
    const int Narrow = Form1->width();
    Idle();
    QVERIFY(Editor->HorzScrollBarVisible());
    // Two rounds show that the layout recovers every time, not only after the first widening.
    for (int Round = 0; Round < 2; ++Round) {
      // The window widens 40 pixels at a time until the bar goes. The 1600 cap ends the loop even
      // if the bar never disappears, in which case the QVERIFY after it fails.
      for (int W = Narrow; Editor->HorzScrollBarVisible() && W < 1600; W += 40) {
        Form1->resize(W, Form1->height());
        Idle();
      }
      QVERIFY(!Editor->HorzScrollBarVisible());
      // Without the bar, the separator panel sits right under the single text line, 4 pixels of
      // strip above plus LineHeight.
      QCOMPARE(F->SpTBXPanel1->y(), 4 + Editor->LineHeight());
      Form1->resize(Narrow, Form1->height());
      Idle();
      QVERIFY(Editor->HorzScrollBarVisible());
      QCOMPARE(Editor->height(), Editor->LineHeight() + 16);
      QCOMPARE(F->SpTBXPanel1->y(), 4 + Editor->height());
      // The frame is the 4-pixel strip, the editor (line plus 16-pixel bar) and 5 pixels of
      // separator.
      QCOMPARE(F->height(), 4 + Editor->height() + 5);
    }
  }

  void emptyLastLineLacksItsRightOperand() {
    Type(Calc(0), QStringLiteral("5\n"));
    // "5+\n": the missing right operand is taken as 0.
    QCOMPARE(Calc(0)->Output, QStringLiteral("5"));
    QCOMPARE(Calc(0)->Formula, QStringLiteral("5+0"));
    QVERIFY(Calc(0)->Message.isEmpty());
  }

  // 1 + 2 + … + 10000 = 10000 × 10001 / 2 = 50005000.
  void pastedLinesAreSummed() {
    QStringList Lines;
    for (int I = 1; I <= 10000; ++I) Lines << QString::number(I);
    Paste(Calc(0), Lines.join(QLatin1Char('\n')));
    QCOMPARE(Calc(0)->SyntaxMemo1->LineCount(), 10000);
    QCOMPARE(Calc(0)->Output, QStringLiteral("50005000"));
  }

  // Characters that are neither values nor operators only separate; values they separate
  // lack an operator between them.
  void oddTextIsEvaluatedLikeAnyOther_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const QString Missing = QStringLiteral("Missing operator between values");
    // A literal with its NUL kept whole: a plain char16_t* would end at the NUL.
    const std::u16string Controls(u"1\u0001\u0000 2\t3\u001b\u007f\u200e4", 11);
    QTest::newRow("control characters") << QString::fromStdU16String(Controls) << "?" << Missing;
    QTest::newRow("emoji") << QString::fromUtf16(u"12\U0001F600+3\U0001F4B0$\n\U0001F600") << "?" << Missing;
    // The lone surrogates only separate, and the '+' between 1 and 2 is a real operator. The sum
    // is therefore 3 with no message, unlike the rows above, where values meet with no operator
    // between them.
    QTest::newRow("lone surrogates") << QString::fromUtf16(u"1\xD800+2\xDC00") << "3" << "";
  }
  void oddTextIsEvaluatedLikeAnyOther() {
    QFETCH(QString, text);
    QFETCH(QString, output);
    QFETCH(QString, message);
    Paste(Calc(0), text);
    QCOMPARE(Calc(0)->Output, output);
    QCOMPARE(Calc(0)->Message, message);
    Calc(0)->SyntaxMemo1->repaint();  // painting the odd text must not fail either
  }

  void longPasteAndApplyShowTheBusyCursor() {
    TSyntaxMemo* Editor = Calc(0)->SyntaxMemo1;
    bool Busy = false;
    // The original handler is kept and called after the cursor is sampled. Without that call the
    // frame would never evaluate the pasted text.
    const auto Change = Editor->OnChange;
    Editor->OnChange = [&Busy, Change] {
      // The cursor is sampled while the change is being handled. A busy cursor shown only after
      // the change ends would not count.
      Busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      Change();
    };
    QApplication::clipboard()->setText(QStringLiteral("1\n2"));
    // A two-line paste is expected to be too small for the busy cursor.
    Command(Form1->ecPaste1);
    QVERIFY(!Busy);
    // 200000 lines of "12345.67\n" is the long paste that must show the wait cursor. The check
    // below then requires that the override is gone again once the paste is done.
    QApplication::clipboard()->setText(QStringLiteral("12345.67\n").repeated(200000));
    Command(Form1->ecPaste1);
    QVERIFY(Busy);
    QVERIFY(!QApplication::overrideCursor());
    // A smaller Font Size: every Calc is evaluated again and resized.
    Busy = false;
    const auto Resize = Editor->OnResize;
    // The resize handler is wrapped the same way, because a new font size reaches the editor as a
    // resize rather than as a text change.
    Editor->OnResize = [&Busy, Resize] {
      Busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      Resize();
    };
    // Index 0 of the font size list is size 10, by the (Size - 10) / 2 mapping used in later
    // tests. That is smaller than the default 18.
    Form2->ComboBox4->setCurrentIndex(0);
    QVERIFY(Busy);
    QVERIFY(!QApplication::overrideCursor());
  }

  // Ctrl+V takes the text from the clipboard once: on X11 each reading is a whole transfer.
  void pasteReadsTheClipboardOnce() {
    // Counts every read of "text/plain" through a pointer to the test's local counter.
    // QMimeData::text() goes through retrieveData, so every fetch of the text is counted.
    class TCountingData : public QMimeData {
     public:
      explicit TCountingData(int* Reads) : m_reads(Reads) {}

     protected:
      QVariant retrieveData(const QString& Type, QMetaType As) const override {
        if (Type == QLatin1String("text/plain")) ++*m_reads;
        return QMimeData::retrieveData(Type, As);
      }

     private:
      int* m_reads;
    };
    for (const QString& Text : {QStringLiteral("1\n2"), QStringLiteral("12345.67\n").repeated(200000)}) {
      Calc(0)->SyntaxMemo1->SetText(QString());
      int Reads = 0;
      // The clipboard takes ownership of the data object once it is set, so the test never deletes
      // it.
      auto* Data = new TCountingData(&Reads);
      Data->setText(Text);
      QApplication::clipboard()->setMimeData(Data);
      Idle();
      // Reset after the idle refresh, so that reads made while the application settles on the new
      // clipboard content are not counted against the key press.
      Reads = 0;
      QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_V, Qt::ControlModifier);
      // "1\n2" gives 2 lines. The long text ends in '\n', so its 200000 newlines give 200001
      // lines, the last one empty.
      QCOMPARE(Calc(0)->SyntaxMemo1->LineCount(), int(Text.count(QLatin1Char('\n'))) + 1);
      QCOMPARE(Reads, 1);
    }
  }

  // 1000000 ones and a final empty line make 1000001 lines. The empty last line adds 0, as
  // emptyLastLineLacksItsRightOperand shows, so the sum stays 1000000.
  void millionLinesDoNotCrash() {
    const QString Text = QStringLiteral("1\n").repeated(1000000);
    Paste(Calc(0), Text);
    QCOMPARE(Calc(0)->SyntaxMemo1->LineCount(), 1000001);
    QCOMPARE(Calc(0)->Output, QStringLiteral("1000000"));
    // A full repaint shows whether drawing that many lines holds up, not only the evaluation.
    Form1->repaint();
  }

  void heightFollowsLines() {
    TSyntaxMemo* Editor = Calc(0)->SyntaxMemo1;
    const int Line = Editor->LineHeight();
    QCOMPARE(Editor->height(), Line);
    // 4 pixels of strip above the text and 5 of separator below it, around a single line.
    QCOMPARE(Calc(0)->height(), 4 + Line + 5);
    Type(Calc(0), QStringLiteral("1\n2\n3"));
    QCOMPARE(Editor->height(), 3 * Line);
    // A line wider than the window brings the horizontal scroll bar and 16 more pixels.
    QTest::keyClicks(Editor, QStringLiteral("1").repeated(200));
    Idle();
    QVERIFY(Editor->HorzScrollBarVisible());
    QCOMPARE(Editor->height(), 3 * Line + 16);
  }

  void isEmptyMeansOnlyWhiteSpace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << "" << true;
    // Tab, the no-break space U+00A0 and the thin space U+2009 all count as white space, so only
    // blank text is empty. A '0' or a comment letter is content.
    QTest::newRow("spaces and empty lines") << QString::fromUtf16(u"  \n\t\n\u00a0\u2009") << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("comment") << "x" << false;
  }
  void isEmptyMeansOnlyWhiteSpace() {
    QFETCH(QString, text);
    QFETCH(bool, empty);
    Calc(0)->SyntaxMemo1->SetText(text);
    QCOMPARE(Calc(0)->IsEmpty(), empty);
  }

  void newCalcsGoWhereAsked() {
    Calc(0)->SyntaxMemo1->SetText(QStringLiteral("a"));
    // Starting from "a": New Above puts an empty Calc at 0 and focuses it, giving "|a" and
    // position "1 (2)". The next steps give "b|a|" with the new Calc at 2, then "b||a|c" with the
    // new Calc at 1.
    Command(Form1->Action6);  // New Above the first
    QCOMPARE(Texts(), QStringLiteral("|a"));
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    QCOMPARE(Field(Form1->SpTBXLabelItem1), QStringLiteral("1 (2)"));
    Calc(0)->SyntaxMemo1->SetText(QStringLiteral("b"));
    Calc(1)->Activate();
    Command(Form1->Action7);  // New Below the last
    QCOMPARE(Texts(), QStringLiteral("b|a|"));
    QCOMPARE(Form1->ActiveFrame(), Calc(2));
    Calc(2)->SyntaxMemo1->SetText(QStringLiteral("c"));
    Calc(0)->Activate();
    Command(Form1->Action7);  // New Below the first
    QCOMPARE(Texts(), QStringLiteral("b||a|c"));
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    // Appended after four Calcs, the new one is at index 4 whatever Calc was active.
    Command(Form1->Action1);  // New Calc: at the end
    QCOMPARE(Form1->ActiveFrame(), Calc(4));
  }

  void createNormalisesItsIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("texts");
    QTest::newRow("-1 appends") << -1 << "a|b|new";
    QTest::newRow("count appends") << 2 << "a|b|new";
    QTest::newRow("beyond appends") << 9 << "a|b|new";
    QTest::newRow("0 comes first") << 0 << "new|a|b";
  }
  // The constructor's index is normalised: -1, the count and any larger value all append, and 0
  // inserts at the front.
  void createNormalisesItsIndex() {
    QFETCH(int, index);
    QFETCH(QString, texts);
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b")});
    new TFrame1(Form1, QStringLiteral("new"), index);
    QCOMPARE(Texts(), texts);
  }

  void deletingTheOnlyCalc_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("undoable");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "  " << false;
    QTest::newRow("with text") << "12" << true;
  }
  void deletingTheOnlyCalc() {
    QFETCH(QString, text);
    QFETCH(bool, undoable);
    // A deleted Calc's memory may hold the new one: only a guarded pointer tells them apart.
    QPointer<TFrame1> Old = Calc(0);
    Old->SyntaxMemo1->SetText(text);
    Command(Form1->Action2);
    // Deleting the only Calc leaves a fresh empty one in its place, so the count stays at 1.
    QCOMPARE(Form1->FrameCount(), 1);
    // The undo store keeps the text and state of one with text, never its widgets.
    QVERIFY(Old.isNull());
    QCOMPARE(Form1->findChildren<TFrame1*>().size(), 1);
    QVERIFY(Calc(0)->IsEmpty());
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    // Only a Calc with non-blank text goes to the undo store. "  " counts as empty, so deleting it
    // leaves nothing to undelete.
    QCOMPARE(Form1->Action5->isEnabled(), undoable);
  }

  // Deleting b, in the middle, focuses c, the Calc that followed it. Deleting c, now the last one,
  // focuses a, its predecessor.
  void deleteFocusesTheFollowingCalc() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Calc(1)->Activate();
    Command(Form1->Action2);
    QCOMPARE(Texts(), QStringLiteral("a|c"));
    QCOMPARE(Form1->ActiveFrame()->SyntaxMemo1->Text(), QStringLiteral("c"));
    Command(Form1->Action2);  // the last one: its predecessor takes over
    QCOMPARE(Texts(), QStringLiteral("a"));
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
  }

  // Deleting a from index 0 and then d from index 2 leaves b|c. Undelete takes the newest first: d
  // returns to index 2, then a to index 0. Each restored Calc becomes active, and once the store
  // is empty Action5 is disabled.
  void undeleteRestoresNewestFirstToItsPlace() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    Calc(0)->Activate();
    Command(Form1->Action2);  // a from 0
    Calc(2)->Activate();
    Command(Form1->Action2);  // d from 2
    QCOMPARE(Texts(), QStringLiteral("b|c"));
    Command(Form1->Action5);
    QCOMPARE(Texts(), QStringLiteral("b|c|d"));
    QCOMPARE(Form1->ActiveFrame()->SyntaxMemo1->Text(), QStringLiteral("d"));
    Command(Form1->Action5);
    QCOMPARE(Texts(), QStringLiteral("a|b|c|d"));
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    QVERIFY(!Form1->Action5->isEnabled());
  }

  // Everything the user saw comes back: text, caret and selection, the horizontal scroll, the
  // result or the error with its underline, the place, and the undo history.
  void undeleteBringsBackTheCalcExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectTo");
    const QString Long = QStringLiteral("1234567890").repeated(8);
    // The 80-digit last line brings the horizontal scroll bar, so a non-zero scroll position can
    // be stored and checked. A selection from 6 to 3 runs backwards, 4 to 4 is a bare caret, and
    // -1 leaves the caret where typing ended.
    QTest::newRow("result, selection backwards") << QStringLiteral("1\n2.5\n") + Long << 6 << 3;
    QTest::newRow("error underlined") << QStringLiteral("12\n4/0\n") + Long << 4 << 4;
    QTest::newRow("brackets, caret at the end") << QStringLiteral("(1+2)*3\n") + Long << -1 << -1;
  }
  void undeleteBringsBackTheCalcExactly() {
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    // The text is typed into the empty middle Calc, so that it has neighbours on both sides to be
    // restored between.
    MakeCalcs({QStringLiteral("a"), QString(), QStringLiteral("c")});
    TFrame1* Frame = Calc(1);
    Frame->Activate();
    Type(Frame, text);
    TSyntaxMemo* Editor = Frame->SyntaxMemo1;
    if (selectFrom >= 0) Editor->SetSelection(selectFrom, selectTo);
    QVERIFY(Editor->HorzScrollBarVisible());
    // Half the maximum gives a scroll position that is neither zero nor the end, so restoring it
    // is a real check.
    Editor->horizontalScrollBar()->setValue(Editor->horizontalScrollBar()->maximum() / 2);
    Idle();
    // Everything a user could see, gathered in one value so the restored Calc can be compared as a
    // whole. Float is compared exactly, so a value evaluated again to a slightly different number
    // would fail.
    struct TSeen {
      QString Text, Output, Formula, Message;
      int Caret, SelStart, SelLength, Scroll, Ranges, Height;
      char16_t Tag;
      long double Float;
      bool operator==(const TSeen& O) const {
        return Text == O.Text && Output == O.Output && Formula == O.Formula && Message == O.Message &&
               Caret == O.Caret && SelStart == O.SelStart && SelLength == O.SelLength && Scroll == O.Scroll &&
               Ranges == O.Ranges && Height == O.Height && Tag == O.Tag && Float == O.Float;
      }
    };
    const auto Seen = [](TFrame1* F) {
      TSyntaxMemo* E = F->SyntaxMemo1;
      return TSeen{E->Text(),           F->Output,     F->Formula,     F->Message,
                   E->CaretStrPos(),    E->SelStart(), E->SelLength(), E->horizontalScrollBar()->value(),
                   E->UserRangeCount(), F->height(),   F->Value.Tag,   F->Value.Float};
    };
    const TSeen Before = Seen(Frame);
    QVERIFY(Before.Scroll > 0);

    Command(Form1->Action2);
    QCOMPARE(Texts(), QStringLiteral("a|c"));
    QCOMPARE(Form1->findChildren<TFrame1*>().size(), 2);  // no widget kept
    // Calc 0 is activated first, so the restored position must come from the stored index, not
    // from the Calc that is active when Undelete runs.
    Calc(0)->Activate();
    Command(Form1->Action5);
    Idle();
    QCOMPARE(Form1->FrameCount(), 3);
    TFrame1* Back = Calc(1);
    QCOMPARE(Form1->ActiveFrame(), Back);
    QCOMPARE(Back->LastIndex, 1);
    QVERIFY(Seen(Back) == Before);
    // The status field shows the message when there is one and the formula otherwise. The title
    // shows the result only when there is no message.
    QCOMPARE(Field(Form1->SpTBXLabelItem5), Before.Message.isEmpty() ? Before.Formula : Before.Message);
    QCOMPARE(Form1->windowTitle(), Before.Message.isEmpty() ? Before.Output : QStringLiteral("Ventrel"));

    // The history came along: the first Undo takes back what was typed last.
    QVERIFY(Form1->ecUndo1->isEnabled());
    Command(Form1->ecUndo1);
    // The last edit typed was the end of the long line, so undoing it leaves a shorter text. That
    // shows the history survived the delete.
    QVERIFY(Back->SyntaxMemo1->Text().size() < Before.Text.size());
    // And the Calc evaluates as any other once it is edited.
    Back->SyntaxMemo1->SetText(QStringLiteral("2\n3"));
    QCOMPARE(Back->Output, QStringLiteral("5"));
  }

  // A Calc brought back after the font size changed is as wide as one typed under it.
  void undeleteAfterAFontChangeMeasuresAgain() {
    // Deleting the empty Calc just drops it. Deleting the text Calc stores it and leaves an empty
    // one behind. The font then grows by 6 before the Undelete.
    const QString Text = QStringLiteral("1234567890").repeated(6) + QStringLiteral("\n5");
    MakeCalcs({Text, QString()});
    Command(Form1->Action2);  // the empty one
    Calc(0)->Activate();
    Command(Form1->Action2);
    Form1->SetFontSize(Form1->FontSize() + 6);
    Command(Form1->Action5);
    Idle();
    Calc(0)->Activate();
    Command(Form1->Action1);
    Type(Calc(1), Text);
    TSyntaxMemo* Back = Calc(0)->SyntaxMemo1;
    TSyntaxMemo* Typed = Calc(1)->SyntaxMemo1;
    QVERIFY(Typed->HorzScrollBarVisible());
    // Equal widths and scroll ranges show that the restored Calc was measured again under the new
    // font, not left at the width stored before the change.
    QCOMPARE(Back->MaxLineWidth(), Typed->MaxLineWidth());
    QCOMPARE(Back->horizontalScrollBar()->maximum(), Typed->horizontalScrollBar()->maximum());
  }

  void undeleteBeyondTheEndGoesLast() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("d")});
    // d is active, as the last Calc made; it is stored with index 3. Its predecessor, the empty
    // Calc, becomes active and is deleted next.
    Command(Form1->Action2);  // d from 3
    Command(Form1->Action2);  // the empty one: destroyed, not stored
    QCOMPARE(Texts(), QStringLiteral("a|b"));
    // Index 3 lies beyond the two Calcs left, so d goes last instead.
    Command(Form1->Action5);
    QCOMPARE(Texts(), QStringLiteral("a|b|d"));
    QCOMPARE(Form1->ActiveFrame(), Calc(2));
    QVERIFY(!Form1->Action5->isEnabled());
  }

  void moveCommandsFollowThePosition() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(Form1->ActiveFrame(), Calc(2));
    QVERIFY(!Form1->Action4->isEnabled());
    QVERIFY(Form1->Action3->isEnabled());
    // Action3 moves the active Calc one place up: c goes from 2 to 1, and the position field reads
    // "2 (3)".
    Command(Form1->Action3);
    QCOMPARE(Texts(), QStringLiteral("a|c|b"));
    QCOMPARE(Field(Form1->SpTBXLabelItem1), QStringLiteral("2 (3)"));
    QVERIFY(Form1->Action4->isEnabled());
    Command(Form1->Action3);
    QCOMPARE(Texts(), QStringLiteral("c|a|b"));
    // c is now first, so it cannot move up any further.
    QVERIFY(!Form1->Action3->isEnabled());
    Command(Form1->Action3);  // disabled: nothing happens
    QCOMPARE(Texts(), QStringLiteral("c|a|b"));
    // Action4 moves c back down, and c stays active.
    Command(Form1->Action4);
    QCOMPARE(Texts(), QStringLiteral("a|c|b"));
    QCOMPARE(Form1->ActiveFrame()->SyntaxMemo1->Text(), QStringLiteral("c"));
  }

  void indexSetterClampsAndTabFollowsOrder() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // 7 is beyond the last index and is clamped to 2, so a moves to the end.
    Calc(0)->SetIndex(7);
    QCOMPARE(Texts(), QStringLiteral("b|c|a"));
    // A Calc set to the index it already has stays where it is.
    Calc(1)->SetIndex(1);
    QCOMPARE(Texts(), QStringLiteral("b|c|a"));
    Calc(0)->Activate();
    for (const char* Expected : {"c", "a"}) {
      // Tab walks the Calcs in display order, not creation order: from b it goes to c, then to a.
      // Backtab goes back to c.
      QTest::keyClick(Form1->ActiveFrame()->SyntaxMemo1, Qt::Key_Tab);
      QCOMPARE(Form1->ActiveFrame()->SyntaxMemo1->Text(), QString::fromLatin1(Expected));
    }
    QTest::keyClick(Form1->ActiveFrame()->SyntaxMemo1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Form1->ActiveFrame()->SyntaxMemo1->Text(), QStringLiteral("c"));
  }

  void shortcutsBeatTheEditorButDelete() {
    Type(Calc(0), QStringLiteral("12"));
    // Ctrl+Return reaches the window's shortcut before the editor. It adds a Calc instead of a
    // line break, and "12" stays one line.
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Form1->FrameCount(), 2);
    QCOMPARE(Calc(0)->SyntaxMemo1->LineCount(), 1);
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    Idle();
    // Ctrl+Up moves the new empty Calc above "12".
    QTest::keyClick(Calc(1)->SyntaxMemo1, Qt::Key_Up, Qt::ControlModifier);
    Idle();
    QCOMPARE(Texts(), QStringLiteral("|12"));
    // Ctrl+Del is the editor's own (delete the word to the right), not Clear.
    Calc(1)->Activate();
    Calc(1)->SyntaxMemo1->SetCaretStrPos(0);
    Calc(1)->SyntaxMemo1->SetSelection(0, 0);
    QTest::keyClick(Calc(1)->SyntaxMemo1, Qt::Key_Delete, Qt::ControlModifier);
    // "12" is a single word, so deleting to the right of position 0 empties the text, and the Calc
    // stays.
    QCOMPARE(Calc(1)->SyntaxMemo1->Text(), QString());
  }

  void caretCountsOverAllCalcs() {
    MakeCalcs({QStringLiteral("12"), QString(), QStringLiteral("3\n4")});
    // Positions run on across Calcs, each taking its length plus one. "12" covers 0 to 2, so 3
    // falls in the empty Calc and 2 is the end of the first.
    Form1->SetCaretStrPos(3);
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    Form1->SetCaretStrPos(2);
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    QCOMPARE(Calc(0)->SyntaxMemo1->CaretStrPos(), 2);
    QCOMPARE(Form1->CaretStrPos(), 2);
    Form1->SetCaretStrPos(99);  // beyond the last Calc: nothing
    QCOMPARE(Form1->ActiveFrame(), Calc(0));

    Form1->SetCurrentLine(1);  // the empty Calc counts as one line
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    Form1->SetCurrentLine(2);
    QCOMPARE(Form1->ActiveFrame(), Calc(2));
    QCOMPARE(Calc(2)->SyntaxMemo1->CaretLine(), 0);
    Form1->SetCurrentLine(3);
    QCOMPARE(Calc(2)->SyntaxMemo1->CaretLine(), 1);
    QCOMPARE(Form1->CurrentLine(), 3);
    // 4 is past the last line, and the caret stays on the third Calc's last line.
    Form1->SetCurrentLine(4);
    QCOMPARE(Calc(2)->SyntaxMemo1->CaretLine(), 1);
    Form1->SetCurrentLine(-5);  // clamped by the editor: the first line of the first Calc
    QCOMPARE(Form1->ActiveFrame(), Calc(0));
    QCOMPARE(Form1->CurrentLine(), 0);
  }

  void titleFollowsTheActiveCalc() {
    // The second Calc, active after MakeCalcs, holds a division by zero, so the title is not a
    // result. Activating "7" makes the title its result.
    MakeCalcs({QStringLiteral("7"), QStringLiteral("1/0")});
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Ventrel"));
    Calc(0)->Activate();
    Idle();
    QCOMPARE(Form1->windowTitle(), QStringLiteral("7"));
  }

  void commentModeColoursTheActiveCalc() {
    MakeCalcs({QStringLiteral("1"), QStringLiteral("2")});
    const QColor Window = QApplication::palette().color(QPalette::Base);
    // The active Calc is shaded (247,247,247). In comment mode, toggled by Action12, it is shaded
    // (250,255,230). Inactive Calcs keep the palette's base colour.
    QCOMPARE(Calc(1)->SyntaxMemo1->Color(), QColor(247, 247, 247));
    Command(Form1->Action12);
    QCOMPARE(Calc(1)->SyntaxMemo1->Color(), QColor(250, 255, 230));
    QCOMPARE(Calc(0)->SyntaxMemo1->Color(), Window);
    Calc(0)->Activate();
    Idle();
    QCOMPARE(Calc(1)->SyntaxMemo1->Color(), Window);
    QCOMPARE(Calc(0)->SyntaxMemo1->Color(), QColor(250, 255, 230));
    Command(Form1->Action12);
    QCOMPARE(Calc(0)->SyntaxMemo1->Color(), QColor(247, 247, 247));
  }

  // After an apply every Calc is as tall as its lines, at the full width, and stacked
  // without gaps, whether or not the vertical scroll bar came or went with it.
  void fontSizeApplyLeavesNoStaleLayout_data() {
    QTest::addColumn<int>("calcs");
    QTest::addColumn<int>("height");
    // The rows pick Calc counts and window heights so that the vertical scroll bar appears, never
    // appears, or appears and goes again across the font sizes tried.
    QTest::newRow("11 Calcs, scroll bar comes") << 11 << 600;
    QTest::newRow("4 Calcs, no scroll bar") << 4 << 600;
    QTest::newRow("8 Calcs, scroll bar comes and goes") << 8 << 700;
  }
  void fontSizeApplyLeavesNoStaleLayout() {
    QFETCH(int, calcs);
    QFETCH(int, height);
    Form1->resize(700, height);
    QStringList Texts;
    for (int I = 0; I < calcs; ++I) Texts << QStringLiteral("8,000");
    MakeCalcs(Texts);
    Calc(calcs / 2)->Activate();
    Idle();
    auto Check = [&](int Size) {
      // The combo's index is (Size - 10) / 2: sizes 24, 10, 20 and 18 give 7, 0, 5 and 4.
      Form2->ComboBox4->setCurrentIndex((Size - 10) / 2);
      Idle();
      QCOMPARE(Form1->FontSize(), Size);
      TScrollBox* Box = Form1->ScrollBox1;
      // Y adds up the frame heights, so each Calc must start exactly where the one above it ends.
      int Y = 0;
      for (int I = 0; I < Form1->FrameCount(); ++I) {
        TFrame1* F = Calc(I);
        TSyntaxMemo* E = F->SyntaxMemo1;
        // One line, since each Calc holds a single line, plus 16 pixels while the horizontal bar
        // shows.
        const int Editor = E->LineHeight() + (E->HorzScrollBarVisible() ? 16 : 0);
        QCOMPARE(E->height(), Editor);
        QCOMPARE(F->height(), 4 + Editor + 5);
        QCOMPARE(F->y(), Y);
        QCOMPARE(F->width(), Box->viewport()->width());
        QCOMPARE(E->width(), F->width());
        QCOMPARE(E->y(), 4);
        QCOMPARE(E->viewport()->height(), E->LineHeight());  // the text is not cut off
        QVERIFY2(F->SpTBXPanel1->y() == 4 + Editor,
                 qPrintable(QStringLiteral("Calc %1 size %2 panel %3 frame h %4")
                                .arg(I)
                                .arg(Size)
                                .arg(F->SpTBXPanel1->y())
                                .arg(F->height())));
        Y += F->height();
      }
      // The scroll bar is there exactly when the Calcs do not fit.
      QCOMPARE(Box->verticalScrollBar()->isVisible(), Y > Box->height());
    };
    for (int Size : {24, 10, 20, 18}) {
      Check(Size);
      // Later sizes start from a layout that has already failed, so their failures would only
      // repeat this one.
      if (QTest::currentTestFailed()) return;
    }
  }

  void highlightCoversTheStripAboveTheTextButNotTheSeparator() {
    MakeCalcs({QStringLiteral("1"), QStringLiteral("2")});
    const QColor Window = QApplication::palette().color(QPalette::Base);
    auto Pixel = [](QWidget* W, int X, int Y) {
      const QImage Image = W->grab().toImage();
      // The grabbed image is in device pixels, so the point is scaled by its ratio to hit the same
      // spot on high-DPI screens.
      return Image.pixelColor(QPoint(X, Y) * Image.devicePixelRatio());
    };
    // 3 pixels above the bottom lies in the 5-pixel separator under the text. Row 1 lies in the
    // 4-pixel strip above it.
    const int Separator = Calc(1)->height() - 3;
    QCOMPARE(Pixel(Calc(1), 10, 1), QColor(247, 247, 247));
    QCOMPARE(Pixel(Calc(1), 10, Separator), Window);
    QCOMPARE(Pixel(Calc(0), 10, 1), Window);
    Command(Form1->Action12);
    QCOMPARE(Pixel(Calc(1), 10, 1), QColor(250, 255, 230));
  }

  // A new font size changes the height of every Calc: the view keeps the caret line where it
  // was, or, with the caret out of view, the line at its top.
  void fontSizeChangeKeepsThePlaceInView() {
    Form1->resize(500, 500);
    QStringList Texts;
    for (int I = 0; I < 60; ++I) Texts << QString::number(I);
    MakeCalcs(Texts);
    TScrollBox* Box = Form1->ScrollBox1;
    Calc(30)->Activate();
    Idle();
    // Calc 30 is scrolled to a third of the way down the view, so moving it up or down would show.
    Box->SetScrollPos(Box->ContentPos(Calc(30)) - Box->ClientHeight() / 3);
    const auto ViewY = [&](QWidget* W) { return W->mapTo(Box->viewport(), QPoint()).y(); };
    const int Before = ViewY(Calc(30));
    QCOMPARE(Before, Box->ClientHeight() / 3);
    // Sizes smaller and larger than the default, and then the default again, all keep Calc 30 at
    // the same view row.
    for (const int Size : {10, 24, 18}) {
      Form2->ComboBox4->setCurrentIndex((Size - 10) / 2);
      Idle();
      QCOMPARE(Form1->FontSize(), Size);
      QCOMPARE(ViewY(Calc(30)), Before);
    }
    // The view starts 3 pixels into Calc 10, with the active Calc 30 far below it. The line at the
    // top must then stay 3 pixels cut off.
    Box->SetScrollPos(Box->ContentPos(Calc(10)) + 3);
    Form2->ComboBox4->setCurrentIndex(0);
    Idle();
    QCOMPARE(ViewY(Calc(10)), -3);
    QCOMPARE(Form1->ActiveFrame(), Calc(30));
  }

  void doubleClicksAddCalcs() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b")});
    // Row 1 is in Calc b's strip above its text, so the new Calc goes above b and becomes active.
    QTest::mouseDClick(Calc(1), Qt::LeftButton, {}, QPoint(20, 1));  // the strip above b
    QCOMPARE(Texts(), QStringLiteral("a||b"));
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    // A double-click on a's separator panel adds a Calc below a.
    QTest::mouseDClick(Calc(0)->SpTBXPanel1, Qt::LeftButton, {}, QPoint(20, 2));  // under a
    QCOMPARE(Texts(), QStringLiteral("a|||b"));
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    // The content area's height is brought up to date first, so that the click near its bottom is
    // below every Calc.
    Form1->SyncScrollRange();
    QWidget* Area = Form1->ScrollBox1->Content();
    QTest::mouseDClick(Area, Qt::LeftButton, {}, QPoint(20, Area->height() - 2));  // below all
    QCOMPARE(Texts(), QStringLiteral("a|||b|"));
    QCOMPARE(Form1->ActiveFrame(), Calc(4));
  }

  void caretLineIsKeptInView() {
    // 30 Returns give 31 lines, and the caret is on the last one.
    for (int I = 0; I < 30; ++I) QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_Return);
    Idle();
    TScrollBox* Box = Form1->ScrollBox1;
    const int Line = Calc(0)->SyntaxMemo1->LineHeight();
    QVERIFY(Box->ScrollPos() > 0);
    // The caret line and the 5 pixels under it are visible: bottom + 9.
    QCOMPARE(Box->ScrollPos() + Box->ClientHeight(), 31 * Line + 9);
    Calc(0)->SyntaxMemo1->SetCaretPos(0, 2);
    QCOMPARE(Box->ScrollPos(), 2 * Line);
  }

  void longMessageIsElidedWithTheWholeTextAsToolTip() {
    // "5 5" has two values with no operator, and its message is longer than the start-up window
    // can show.
    Type(Calc(0), QStringLiteral("5 5"));
    TStatusLabel* Message = Form1->SpTBXLabelItem5;
    QCOMPARE(Message->Caption(), QStringLiteral("Missing operator between values"));
    QVERIFY2(Message->ShownText().endsWith(QChar(0x2026)), qPrintable(Message->ShownText()));
    QVERIFY(Message->ShownText().size() > 1);
    QCOMPARE(Message->toolTip(), Message->Caption());
    // At 1200 pixels the whole message fits, so it shows unelided.
    Form1->resize(1200, Form1->height());
    Idle();
    QCOMPARE(Message->ShownText(), Message->Caption());
  }

  void failedEvaluationKeepsTheLastGoodState() {
    Type(Calc(0), QStringLiteral("2+3"));
    const QString Formula = Calc(0)->Formula;
    // Evaluate fails: Value stays at 5.
    Calc(0)->SyntaxMemo1->InsertText(QStringLiteral("/0"));
    Idle();
    QCOMPARE(double(Calc(0)->Value.Float), 5.0);
    QCOMPARE(Calc(0)->Formula, Formula);
    // Evaluate succeeds but formatting fails (too large, no span): Value is the new result,
    // the empty overlay is there, nothing else of the last good state changes.
    Calc(0)->SyntaxMemo1->SetText(QStringLiteral("999999999999999999*10"));
    Idle();
    QVERIFY(Calc(0)->Value.Float == 999999999999999999.0L * 10);
    QCOMPARE(Calc(0)->Output, QStringLiteral("?"));
    QCOMPARE(Calc(0)->Message, QStringLiteral("Result value is too large"));
    QCOMPARE(Calc(0)->SyntaxMemo1->UserRangeCount(), 1);
    QCOMPARE(Calc(0)->Formula, Formula);
    QCOMPARE(Field(Form1->SpTBXLabelItem5), Calc(0)->Message);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Ventrel"));
  }

  void windowShortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Key and modifiers are stored as ints and turned back into Qt types where the key is sent.
    QTest::addColumn<QString>("texts");  // from a|b|c with b active
    QTest::addColumn<int>("active");
    const int Ctrl = int(Qt::ControlModifier);
    // Ctrl+Enter adds a Calc below b and focuses it at 2. With Shift it goes above b, at 1.
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Ctrl << "a|b||c" << 2;
    QTest::newRow("Shift+Ctrl+Enter")
        << int(Qt::Key_Return) << (Ctrl | int(Qt::ShiftModifier)) << "a||b|c" << 1;
    // Ctrl+Up and Ctrl+Down move b and keep it active. Ctrl+W and Ctrl+F4 delete it, and c, which
    // followed it, becomes active at 1.
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << Ctrl << "b|a|c" << 0;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << Ctrl << "a|c|b" << 2;
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Ctrl << "a|c" << 1;
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << Ctrl << "a|c" << 1;
  }
  void windowShortcuts() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, texts);
    QFETCH(int, active);
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Calc(1)->Activate();
    Idle();
    QTest::keyClick(Calc(1)->SyntaxMemo1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    Idle();
    QCOMPARE(Texts(), texts);
    QCOMPARE(Form1->ActiveFrame(), Calc(active));
  }

  void menusAndToolbarInOrder() {
    // Joins the captions with commas, writing each separator as "-".
    auto Captions = [](const QList<QAction*>& Actions) {
      QStringList Result;
      for (QAction* A : Actions) {
        // The keypad's drop-down button stands in the toolbar as a widget.
        if (Form1->SpTBXToolbar1->widgetForAction(A) == Form1->KeypadButton)
          A = Form1->KeypadButton->defaultAction();
        Result << (A->isSeparator() ? QStringLiteral("-") : A->text());
      }
      return Result.join(QLatin1Char(','));
    };
    QCOMPARE(
        Captions(Form1->CalcMenu->actions()),
        QStringLiteral(
            "&New Calc,New &Below,New &Above,&Delete Calc,&Undelete Calc,-,&Move Up,M&ove Down,-,E&xit"));
    QCOMPARE(Captions(Form1->EditMenu->actions()),
             QStringLiteral("&Undo,&Redo,-,Cu&t,&Copy,&Paste,&Clear,-,Select &All"));
    QCOMPARE(Captions(Form1->ViewMenu->actions()), QStringLiteral("&Toolbar,&Statusbar,&Keypad"));
    QCOMPARE(Captions(Form1->ToolsMenu->actions()), QStringLiteral("&Comment Mode,&Options..."));
    QCOMPARE(Captions(Form1->HelpMenu->actions()), QStringLiteral("&About..."));
    QCOMPARE(Captions(Form1->SpTBXToolbar1->actions()),
             QStringLiteral(
                 "&New Calc,&Delete Calc,&Move Up,M&ove Down,-,&Undo,&Redo,-,Cu&t,&Copy,&Paste,&Clear,-,"
                 "&Keypad,&Comment Mode,&Options..."));
  }

  void toolbarKeypadButtonShowsAndHidesTheKeypad() {
    QToolButton* Button = Form1->KeypadButton;
    QVERIFY(Button->menu());
    QVERIFY(Form1->SpTBXToolWindow1->isVisible());
    // The click lands 4 pixels from the left edge, on the button itself rather than any menu part.
    // It toggles the keypad's dock window and the button's checked state with it.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(4, Button->height() / 2));
    QVERIFY(Form1->SpTBXToolWindow1->isHidden());
    QVERIFY(!Button->isChecked());
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(4, Button->height() / 2));
    QVERIFY(Form1->SpTBXToolWindow1->isVisible());
    QVERIFY(Button->isChecked());
  }

  void keyboardMenusActOnTheActiveCalc() {
    MakeCalcs({QStringLiteral("10"), QStringLiteral("20")});
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    // Alt+C goes through the same routing as a user's key. The open menu must neither take the
    // active Calc away nor disable the Calc commands.
    Press(Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(Form1->CalcMenu->isVisible());
    Idle();
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    for (QAction* A : {Form1->Action7, Form1->Action6, Form1->Action2, Form1->Action3})
      QVERIFY2(A->isEnabled(), qPrintable(A->text()));
    // D picks "&Delete Calc" in the open menu. The active Calc, "20", is deleted and the menu
    // closes.
    Press(Qt::Key_D);  // Delete Calc
    Idle();
    QCOMPARE(Texts(), QStringLiteral("10"));
    QVERIFY(!Form1->CalcMenu->isVisible());
    // The remaining Calc gets the keys back, and its caret is at the start, so "5" lands before
    // "10".
    PressKeys(QStringLiteral("5"));  // into the Calc now active, at its caret
    QCOMPARE(Texts(), QStringLiteral("510"));
  }

  void keyboardMenusKeepTheSelectionAndGiveTheKeysBack() {
    MakeCalcs({QStringLiteral("10"), QString()});
    Type(Calc(1), QStringLiteral("20"));
    TSyntaxMemo* Editor = Calc(1)->SyntaxMemo1;
    // Selects the "2" of "20".
    Editor->SetSelection(0, 1);
    Idle();
    Press(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(Form1->EditMenu->isVisible());
    Idle();
    QVERIFY(Editor->HasSelection());
    for (QAction* A : {Form1->ecUndo1, Form1->ecCut1, Form1->ecCopy1, Form1->ecClear1, Form1->ecSelectAll1})
      QVERIFY2(A->isEnabled(), qPrintable(A->text()));
    // The first Escape closes the menu. The second one is sent before typing, so that the keys
    // reach the Calc again.
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!Form1->EditMenu->isVisible());
    Press(Qt::Key_Escape);
    Idle();
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    PressKeys(QStringLiteral("7"));
    Idle();
    // The typed "7" replaces the kept selection, so "20" becomes "70".
    QCOMPARE(Editor->Text(), QStringLiteral("70"));
  }

  void openingAMenuKeepsTheSelection() {
    MakeCalcs({QStringLiteral("12"), QStringLiteral("345")});
    TSyntaxMemo* Editor = Calc(1)->SyntaxMemo1;
    // Selects "34" of "345". Cutting it below leaves "5" and puts "34" on the clipboard.
    Editor->SetSelection(0, 2);
    Idle();
    Form1->EditMenu->popup(Form1->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(Form1->EditMenu));
    Idle();
    QVERIFY(Editor->HasSelection());
    // While the menu is open, the Calc keeps its active shading as well as its selection.
    QCOMPARE(Editor->Color(), QColor(247, 247, 247));
    Form1->EditMenu->close();
    Command(Form1->ecCut1);
    QCOMPARE(Editor->Text(), QStringLiteral("5"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("34"));
    // Leaving the Calc for another one does drop the selection and the highlight.
    Editor->SetSelection(0, 1);
    Calc(0)->Activate();
    Idle();
    QVERIFY(!Editor->HasSelection());
    QCOMPARE(Editor->Color(), QApplication::palette().color(QPalette::Base));
  }

  // A Calc of more lines than a widget can hold, between two small ones: the Calc area's
  // scroll bar spans all of it, so one drag to the end shows the last line and the result,
  // and every position of the bar shows the line it stands for.
  void hugeCalcIsScrolledWholeByTheBar() {
    // Two million lines give the middle Calc a full height far beyond what one widget can be. The
    // editor holds only a window of lines (WindowLines fewer than Count), and the scroll box's
    // range has to account for the rest.
    constexpr int Count = 2000000;
    MakeCalcs({QStringLiteral("5"), QStringLiteral("1\n").repeated(Count - 1) + QStringLiteral("1"),
               QStringLiteral("7")});
    TScrollBox* Box = Form1->ScrollBox1;
    QScrollBar* Bar = Box->verticalScrollBar();
    QWidget* View = Box->viewport();
    TSyntaxMemo* Editor = Calc(1)->SyntaxMemo1;
    const int Lh = Editor->LineHeight();
    const int Client = Box->ClientHeight();
    QVERIFY(Editor->WindowLines() < Count);
    const qint64 Small = Calc(0)->height();
    // 4 pixels of strip, every line, and 5 pixels of separator. qint64 because the product can
    // pass the int range.
    const qint64 Huge = 4 + qint64(Count) * Lh + 5;
    QCOMPARE(Calc(1)->FullHeight(), Huge);
    // The small Calcs above and below have the same height, so the range is 2 × Small + Huge, and
    // the bar's maximum is that range less one view.
    QCOMPARE(Box->ScrollRange(), 2 * Small + Huge);
    QCOMPARE(qint64(Bar->maximum()), 2 * Small + Huge - Client);
    // The line of the huge Calc at a row of the view, and where a line stands in the view.
    const auto LineAt = [&](int Y) {
      return Editor->PixelsToTextPos(Editor->viewport()->mapFrom(View, QPoint(10, Y))).y();
    };
    const auto RowOf = [&](int Line) {
      return Editor->viewport()->mapTo(View, Editor->TextPosToPixels(0, Line)).y();
    };
    // Pressing, positioning and releasing the slider follows the path of a real drag, not a plain
    // setValue.
    const auto Drag = [&](int Value) {
      Bar->setSliderDown(true);
      Bar->setSliderPosition(Value);
      Bar->setSliderDown(false);
      Idle();
    };

    Drag(Bar->maximum());
    QCOMPARE(Bar->value(), Bar->maximum());
    QCOMPARE(Box->ScrollPos(), Box->ScrollRange() - Client);
    QCOMPARE(Calc(2)->mapTo(View, QPoint(0, 0)).y(), Client - Small);
    // At the end the last line stands above its 5-pixel separator, and Calc 2 fills the bottom of
    // the view.
    QCOMPARE(RowOf(Count - 1), Client - Small - 5 - Lh);
    QList<int> Drawn;
    const auto Draw = Editor->OnAfterLineDraw;
    // The draw hook is wrapped only while the view is grabbed, to record which lines were painted;
    // the original is put back straight after.
    Editor->OnAfterLineDraw = [&](QPainter& Canvas, const QRect& R, int Line) {
      Drawn << Line;
      Draw(Canvas, R, Line);
    };
    View->grab();
    Editor->OnAfterLineDraw = Draw;
    QVERIFY(Drawn.contains(Count - 1));
    QCOMPARE(Calc(1)->Output, QStringLiteral("2000000"));

    // Anywhere in between, the view shows the lines the position stands for.
    for (const int Value : {Bar->maximum() / 3, Bar->maximum() / 2, 1000}) {
      Drag(Value);
      QCOMPARE(Bar->value(), Value);
      const qint64 Row = Value - Small - 4;  // of the huge Calc's lines at the view's top
      QCOMPARE(LineAt(0), int(Row / Lh));
      QCOMPARE(LineAt(Client - 1), int((Row + Client - 1) / Lh));
    }

    // The wheel across the end of the window of lines: 8 pixels, and the lines follow.
    const qint64 WindowEnd = Small + 4 + qint64(Editor->FirstLine() + Editor->WindowLines()) * Lh;
    // The bottom of the view is put 4 pixels before the end of the editor's window of lines. One
    // wheel notch of 120 moves 8 pixels, as smallWheelDeltasAddUpToSteps shows, which crosses the
    // end and makes the window shift.
    Box->SetScrollPos(WindowEnd - Client - 4);
    const int First = Editor->FirstLine();
    const QPoint P(10, 10);
    QWheelEvent Wheel(P, View->mapToGlobal(P), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View, &Wheel);
    QCOMPARE(Box->ScrollPos(), WindowEnd - Client + 4);
    QVERIFY(Editor->FirstLine() > First);
    QCOMPARE(LineAt(Client - 1), int((WindowEnd - Client + 4 + Client - 1 - Small - 4) / Lh));

    // A page down on the bar, across the window's end again.
    Box->SetScrollPos(Small + 4 + qint64(Editor->FirstLine() + Editor->WindowLines()) * Lh - Client - 4);
    const int Start = Editor->FirstLine();
    const qint64 From = Box->ScrollPos();
    // A page step moves by one view height, and the window of lines must move on with it.
    Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(Box->ScrollPos(), From + Client);
    QVERIFY(Editor->FirstLine() > Start);
    const qint64 Paged = Box->ScrollPos() - Small - 4;
    QCOMPARE(LineAt(0), int(Paged / Lh));
    QCOMPARE(LineAt(Client - 1), int((Paged + Client - 1) / Lh));

    // PageUp from the top row of the view, across the window's start.
    Calc(1)->Activate();
    Editor->SetCaretPos(0, Count / 2);
    // The caret goes to the middle so the window is centred there. The view is then set to start
    // one line into the window, with the caret on its top line, so PageUp has to cross the
    // window's start.
    Box->SetScrollPos(Small + 4 + qint64(Editor->FirstLine() + 1) * Lh);
    Editor->SetCaretPos(0, LineAt(0));
    Idle();
    const int Line = Editor->CaretLine();
    const int WindowStart = Editor->FirstLine();
    QTest::keyClick(Editor, Qt::Key_PageUp);
    QVERIFY(Editor->FirstLine() < WindowStart);
    const int Up = Line - Editor->CaretLine();
    // PageUp moves the caret by more than one line and by no more than the lines in one view.
    QVERIFY2(Up > 1 && Up <= Client / Lh, qPrintable(QString::number(Up)));
    QCOMPARE(Box->ScrollPos(), Small + qint64(Line - Up) * Lh);  // the line 4 pixels below the top
    QCOMPARE(RowOf(Line - Up), 4);
    QCOMPARE(LineAt(4), Line - Up);

    QTest::keyClick(Editor, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Editor->CaretLine(), Count - 1);
    // The view's bottom is 5 pixels under the last line's bottom: Small + 4 + Count × Lh + 5 −
    // Client.
    QCOMPARE(Box->ScrollPos(), Small + qint64(Count) * Lh + 9 - Client);
    QCOMPARE(LineAt(RowOf(Count - 1)), Count - 1);
    QCOMPARE(Bar->value(), int(Box->ScrollPos()));
    QTest::keyClicks(Editor, QStringLiteral("5"));
    Idle();
    // "5" goes onto the end of the last line, making it "15". The sum grows by 14, from 2000000 to
    // 2000014.
    QCOMPARE(Calc(1)->Output, QStringLiteral("2000014"));
    QCOMPARE(LineAt(RowOf(Count - 1)), Count - 1);
    QTest::keyClick(Editor, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home scrolls to the huge Calc's top, with its first line at the 4-pixel offset.
    QCOMPARE(Box->ScrollPos(), Small);
    QCOMPARE(RowOf(0), 4);

    // Calcs around it come and go; the huge one leaves with Delete and comes back.
    Command(Form1->Action6);  // New Above
    QCOMPARE(Box->ScrollRange(), 3 * Small + Huge);
    Command(Form1->Action2);  // the empty one: gone for good
    QCOMPARE(Box->ScrollRange(), 2 * Small + Huge);
    QCOMPARE(Form1->ActiveFrame(), Calc(1));
    Command(Form1->Action2);
    // With the huge Calc deleted, the range falls to the two small ones, but never below one view.
    QCOMPARE(Box->ScrollRange(), std::max<qint64>(2 * Small, Client));
    Command(Form1->Action5);  // Undelete
    QCOMPARE(Box->ScrollRange(), 2 * Small + Huge);
    Drag(Bar->maximum());
    QCOMPARE(LineAt(RowOf(Count - 1)), Count - 1);
    QCOMPARE(Calc(2)->mapTo(View, QPoint(0, 0)).y(), Client - Small);
  }

  void moveFrameScrollsTheCalcIntoView() {
    MakeCalcs({QStringLiteral("a"), QStringLiteral("b\nb\nb\nb"), QStringLiteral("c\nc\nc\nc"),
               QStringLiteral("d\nd\nd\nd"), QStringLiteral("e\ne\ne\ne")});
    TScrollBox* Box = Form1->ScrollBox1;
    Calc(0)->Activate();
    // a is deleted from the top, so undeleting it later puts it back at index 0.
    Command(Form1->Action2);  // a, from the top
    Calc(3)->Activate();
    // The caret goes on the last line of a later Calc, which scrolls the view down and leaves
    // index 0 out of view.
    Calc(3)->SyntaxMemo1->SetCaretPos(0, 3);
    Idle();
    QVERIFY(Box->ScrollPos() > 0);
    Command(Form1->Action5);  // back to the top, out of view
    QCOMPARE(Texts().left(2), QStringLiteral("a|"));
    // Undelete puts a back at the top and scrolls it into view.
    QCOMPARE(Box->ScrollPos(), 0);
  }

  void smallWheelDeltasAddUpToSteps() {
    MakeCalcs({QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12")});
    TScrollBox* Box = Form1->ScrollBox1;
    Box->SetScrollPos(0);
    QWidget* View = Box->viewport();
    const QPoint P(10, 10);
    auto Wheel = [&](int Delta) {
      QWheelEvent E(P, View->mapToGlobal(P), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(View, &E);
    };
    // Three deltas of −40 add up to one notch of 120 and scroll 8 pixels.
    for (int I = 0; I < 3; ++I) Wheel(-40);  // a touchpad's one step down, in thirds
    QCOMPARE(Box->ScrollPos(), 8);
    // −60 is half a notch, so nothing scrolls, but the half is kept.
    Wheel(-60);
    QCOMPARE(Box->ScrollPos(), 8);
    // −180 plus the held −60 makes −240, two notches, or 16 pixels more: 24.
    Wheel(-180);
    QCOMPARE(Box->ScrollPos(), 24);
  }

  void windowOpensWhollyVisible() {
    const QRect Available = Form1->screen()->availableGeometry();
    // The whole frame, title bar included, must lie within the screen's available area.
    QVERIFY2(Available.contains(Form1->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(Form1->x())
                                                                        .arg(Form1->y())
                                                                        .arg(Form1->width())
                                                                        .arg(Form1->height())));
  }

  void controlsHaveSpokenNames() {
    // Gives an empty string when an object has no accessible interface, so the check fails by
    // comparison instead of crashing.
    auto Text = [](QObject* Object, QAccessible::Text Kind) {
      QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Object);
      return I ? I->text(Kind) : QString();
    };
    // A field reads as its meaning and its text.
    const std::pair<TStatusLabel*, const char*> Fields[] = {{Form1->SpTBXLabelItem1, "Position: 1 (1)"},
                                                            {Form1->SpTBXLabelItem2, "Decimal digits: A"},
                                                            {Form1->SpTBXLabelItem4, "Currency: A"},
                                                            {Form1->SpTBXLabelItem3, "Metric prefix: N"},
                                                            {Form1->SpTBXLabelItem5, "Formula"}};
    for (const auto& [Field, Name] : Fields)
      QCOMPARE(Text(Field, QAccessible::Name), QString::fromLatin1(Name));
    QCOMPARE(Text(Form1->SpTBXLabelItem1, QAccessible::Description),
             QStringLiteral("Current Calc # (Total Calcs)"));
    Type(Calc(0), QStringLiteral("1/0"));
    QCOMPARE(Text(Form1->SpTBXLabelItem5, QAccessible::Name), QStringLiteral("Message: Division by zero"));

    for (QAction* A : Form1->SpTBXToolbar1->actions()) {
      if (A->isSeparator()) continue;
      QWidget* Button = Form1->SpTBXToolbar1->widgetForAction(A);
      QVERIFY(Button);
      // The keypad's button is named from its default action. The expected name drops '&' and
      // "...", so "&Options..." reads as "Options".
      const QString Caption =
          (Button == Form1->KeypadButton ? Form1->KeypadButton->defaultAction() : A)->text();
      QCOMPARE(Text(Button, QAccessible::Name),
               QString(Caption).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    }
    QCOMPARE(Text(Form1->ScrollBox1, QAccessible::Name), QStringLiteral("Calcs"));
    // Every button of the toolbar has a name, the one for commands without room included.
    for (QToolButton* Button : Form1->SpTBXToolbar1->findChildren<QToolButton*>())
      QVERIFY2(!Text(Button, QAccessible::Name).isEmpty(), qPrintable(Button->objectName()));
  }

  // The main window installs the Calc character classes: without them a value and an
  // operator would be plain comment text.
  void calcClassesReachTheHighlighter() {
    const QString Line = QStringLiteral("12.5k$ + 3");
    QStringList Got;
    for (const TSyntToken& T : Form1->SyntAnalyzer1->Tokens(Line))
      Got << Line.mid(T.Start, T.Length) + QLatin1Char('/') + QLatin1Char("?VOC"[T.FormatIndex]);
    QCOMPARE(Got.join(QLatin1Char(',')), QStringLiteral("12.5k$/V, /C,+/O, /C,3/V"));
  }

  void fontSizeKeepsItsBounds_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("comment");
    // 9 and 29 lie outside the accepted sizes and leave the default 18 in place.
    QTest::newRow("9 ignored") << 9 << 18 << 11;
    QTest::newRow("29 ignored") << 29 << 18 << 11;
    // In every row the comment size is the value size times 0.6, rounded: 18 gives 10.8, so 11; 28
    // gives 16.8, so 17.
    QTest::newRow("28") << 28 << 28 << 17;
    QTest::newRow("20") << 20 << 20 << 12;
    QTest::newRow("10") << 10 << 10 << 6;
  }
  void fontSizeKeepsItsBounds() {
    QFETCH(int, size);
    QFETCH(int, expected);
    QFETCH(int, comment);
    Form1->SetFontSize(size);
    QCOMPARE(Form1->FontSize(), expected);
    QCOMPARE(Form1->SyntAnalyzer1->FontSize(TSyntAnalyzer::Value), expected);
    QCOMPARE(Form1->SyntAnalyzer1->FontSize(TSyntAnalyzer::Comment), comment);
  }
};

// Creates the application and runs each private slot with init and cleanup around it. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
