// What a screen reader is told: the announcements made without the focus moving, and the
// names and values of the controls around the Calcs.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTest>

#include "calc/Frame.h"
#include "editor/SyntAnalyzer.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "options/About.h"
#include "options/Controls.h"
#include "options/Options.h"
#include "platform/Announcer.h"

namespace {

TFrame1* Calc(int Index) { return Form1->FrameByIndex(Index); }

// What the announcer said, each time it showed itself to the screen reader.
QStringList g_said;

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    StartUp();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QCoreApplication::processEvents();
    g_said.clear();
    connect(Form1->Announcer, &TAnnouncer::Spoken, Form1, [](const QString& Text) { g_said << Text; });
  }
  void cleanup() { ShutDown(); }

  // Each row: what is done to the focused Calc, then what is heard once the typing pauses.
  void resultIsAnnouncedOncePerPause_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("typed 12") << "12" << QString() << QStringList{"= 12"};
    QTest::newRow("typed 5/0") << "5/0" << QString() << QStringList{"Division by zero"};
    QTest::newRow("pasted 100 lines")
        << QString() << QStringLiteral("1\n").repeated(100) << QStringList{"= 100"};
    QTest::newRow("result unchanged") << "7+0" << QString() << QStringList{"= 7"};
  }
  void resultIsAnnouncedOncePerPause() {
    QFETCH(QString, keys);
    QFETCH(QString, paste);
    QFETCH(QStringList, said);
    if (!paste.isEmpty()) {
      QApplication::clipboard()->setText(paste);
      Calc(0)->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
    }
    QTest::keyClicks(Calc(0)->SyntaxMemo1, keys);
    QVERIFY(Form1->Announcer->Pending());
    QTRY_VERIFY(!Form1->Announcer->Pending());
    QCOMPARE(g_said, said);
    QVERIFY(Calc(0)->SyntaxMemo1->hasFocus());
  }

  // A re-evaluation for new options is no edit of the user's: nothing is said.
  void newOptionsAreNotAnnounced() {
    QTest::keyClicks(Calc(0)->SyntaxMemo1, QStringLiteral("1/3"));
    QTRY_COMPARE(g_said, QStringList{"= 0.333333333"});
    Form2->SpinEdit1->setValue(2);
    Form2->CheckBox9->setChecked(false);  // two decimal digits: the result reads 0.33
    QCOMPARE(Calc(0)->Output, QStringLiteral("0.33"));
    QVERIFY(!Form1->Announcer->Pending());
  }

  // End on the last line brings the whole result into view whenever it fits in the Calc's
  // width, the caret kept in view where it can be; a result wider than the Calc is shown from
  // the caret, at the left edge.
  void endShowsTheResult_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("wholeResult");
    QTest::addColumn<bool>("caretShown");
    QTest::newRow("short line, long result") << "1\n1000/7" << 12 << true << true;
    QTest::newRow("line wider than the Calc")
        << "1\n" + QStringLiteral("1+").repeated(60) + "1/7" << 12 << true << true;
    // Automatic decimals: "1 = 12,345,678,000,000,001" is wider than the Calc, its amount not.
    QTest::newRow("amount fits without the caret") << "12345678*1000000000\n1" << -1 << true << false;
    QTest::newRow("long line, amount fits without the caret") << "1\n1000/7" << 18 << true << false;
    QTest::newRow("amount wider than the Calc") << "1\n100000000000000/7" << 18 << false << true;
  }
  void endShowsTheResult() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, wholeResult);
    QFETCH(bool, caretShown);
    Form2->ComboBox4->setCurrentIndex(Form2->ComboBox4->count() - 1);  // the largest font
    Form2->ComboBox7->setCurrentIndex(3);  // thousands grouped by commas
    if (decimals >= 0) {
      Form2->SpinEdit1->setValue(decimals);
      Form2->CheckBox9->setChecked(false);
    }
    TSyntaxMemo* Editor = Calc(0)->SyntaxMemo1;
    Editor->SetText(text);
    QCoreApplication::processEvents();
    QTRY_VERIFY(Editor->HorzScrollBarVisible());
    const QScrollBar* Bar = Editor->horizontalScrollBar();
    QTest::keyClick(Editor, Qt::Key_Home, Qt::ControlModifier);
    QTRY_COMPARE(Bar->value(), 0);
    QTest::keyClick(Editor, Qt::Key_Down);
    QTest::keyClick(Editor, Qt::Key_Home);
    QTest::keyClick(Editor, Qt::Key_End);
    QCoreApplication::processEvents();
    const int Last = Editor->LineCount() - 1;
    const int ViewRight = Bar->value() + Editor->viewport()->width();
    const int Caret = Editor->TextPosToPixels(Editor->LineText(Last).size(), Last).x();
    QCOMPARE(Caret >= 0 && Caret < Editor->viewport()->width(), caretShown);
    const int ResultEnd = Editor->LeftMargin() + Editor->LineWidth(Last);
    QVERIFY2((ResultEnd <= ViewRight) == wholeResult,
             qPrintable(QStringLiteral("result ends at %1, view %2..%3")
                            .arg(ResultEnd)
                            .arg(Bar->value())
                            .arg(ViewRight)));
    // Shown from its start: the caret at the left edge.
    if (!wholeResult) QVERIFY2(Caret <= Editor->LeftMargin() + 1, qPrintable(QString::number(Caret)));
    // The amount itself always starts in view when it is shown whole.
    if (wholeResult) {
      const int AmountStart =
          ResultEnd - int(Form1->SyntAnalyzer1->TextWidth(TSyntAnalyzer::Value, Calc(0)->Output));
      QVERIFY2(AmountStart >= Bar->value(), qPrintable(QString::number(AmountStart)));
    }
  }

  // A list is named by its label and reads its current item; Up and Down announce the new one.
  void optionListsReadLabelAndItem() {
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QComboBox* List = Form2->ComboBox4;
    List->setFocus();
    QTRY_VERIFY(List->hasFocus());
    QAccessibleInterface* Reader = QAccessible::queryAccessibleInterface(List);
    QCOMPARE(Reader->text(QAccessible::Name), QStringLiteral("Font Size"));
    QCOMPARE(Reader->text(QAccessible::Value), QStringLiteral("18"));
    QCOMPARE(Reader->textInterface()->text(0, -1), QStringLiteral("18"));
    QCOMPARE(Reader->childCount(), 0);
    QVERIFY(Reader->state().collapsed);
    g_said.clear();
    QSignalSpy Said(Form2->Announcer, &TAnnouncer::Spoken);
    QTest::keyClick(List, Qt::Key_Down);
    QCOMPARE(Said.count(), 1);
    QCOMPARE(Said.at(0).at(0).toString(), QStringLiteral("Font Size 20"));
    QCOMPARE(Reader->textInterface()->text(0, -1), QStringLiteral("20"));
    // Set from elsewhere (not by the user on the list), nothing is said.
    Form2->ComboBox5->setCurrentIndex(4);
    QCOMPARE(Said.count(), 1);
  }

  // The rates memo reads each line with its sign, and its caret where the memo has it.
  void ratesReadWithTheirSigns() {
    QPlainTextEdit* Memo = Form2->findChild<QPlainTextEdit*>(QStringLiteral("SyntaxMemo1"));
    QVERIFY(Memo);
    QAccessibleTextInterface* Text = QAccessible::queryAccessibleInterface(Memo)->textInterface();
    QVERIFY(Text);
    QCOMPARE(Text->text(0, Text->characterCount()),
             QString::fromUtf8("$ 38.72\n€ 49.34\n£ 63.17\n¥ 3.00\n₽ 1.00"));
    QTextCursor C = Memo->textCursor();
    C.setPosition(Memo->document()->findBlockByNumber(1).position() + 2);  // "49|.34"
    Memo->setTextCursor(C);
    int Start = 0, End = 0;
    QCOMPARE(Text->textAtOffset(Text->cursorPosition(), QAccessible::LineBoundary, &Start, &End),
             QString::fromUtf8("€ 49.34"));
    QCOMPARE(Text->text(Text->cursorPosition(), Text->cursorPosition() + 1), QStringLiteral("."));
    // Attributes: one run over the whole text, so a reader splits no line.
    Text->attributes(3, &Start, &End);
    QCOMPARE(Start, 0);
    QCOMPARE(End, Text->characterCount());
    Text->setCursorPosition(17);  // on the sign of "£ 63.17": the line's start
    QCOMPARE(Memo->textCursor().blockNumber(), 2);
    QCOMPARE(Memo->textCursor().positionInBlock(), 0);
  }

  // One attribute run over a Calc's text: a reader that splits lines by runs reads them whole.
  void calcTextIsOneAttributeRun() {
    Calc(0)->SyntaxMemo1->SetText(QStringLiteral("12\n345"));
    QAccessibleTextInterface* Text =
        QAccessible::queryAccessibleInterface(Calc(0)->SyntaxMemo1)->textInterface();
    int Start = -1, End = -1;
    Text->attributes(4, &Start, &End);
    QCOMPARE(Start, 0);
    QCOMPARE(End, 6);
  }

  // Each status field is read as its name and value, with nothing inside it read instead; a
  // separator is an unnamed filler that readers pass over.
  void statusFieldsReadByName() {
    Form1->ActionList1Update();
    QAccessibleInterface* Bar = QAccessible::queryAccessibleInterface(Form1->statusBar());
    QStringList Names;
    int Separators = 0;
    for (int I = 0; I < Bar->childCount(); ++I) {
      QAccessibleInterface* Child = Bar->child(I);
      if (!Child || Child->state().invisible) continue;
      if (Child->role() == QAccessible::Client) {
        QVERIFY(Child->text(QAccessible::Name).isEmpty());
        ++Separators;
        continue;
      }
      if (Child->role() != QAccessible::StaticText) continue;  // the size grip
      QCOMPARE(Child->childCount(), 0);
      Names << Child->text(QAccessible::Name);
    }
    QCOMPARE(Separators, 2);
    QCOMPARE(Names, (QStringList{"Position: 1 (1)", "Decimal digits: A", "Currency: A", "Metric prefix: N",
                                 "Formula"}));
  }

  // Every text field and list reports one attribute run over its whole text: an empty run at
  // the last offset made Orca leave out the last character ("38.7" for 38.72).
  void textFieldsAreOneAttributeRun_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("rate entry") << "rate entry" << "38.72";
    QTest::newRow("spin box") << "decimal digits" << "12";
    QTest::newRow("list") << "font size" << "18";
  }
  void textFieldsAreOneAttributeRun() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QWidget* Field = nullptr;
    if (field == "rate entry") {
      QLineEdit* Entry = Form2->findChild<QLineEdit*>(QStringLiteral("SyntaxEdit1"));
      QVERIFY(Entry);
      Entry->setText(text);
      Field = Entry;
    } else if (field == "decimal digits") {
      Form2->SpinEdit1->setValue(text.toInt());
      Field = Form2->SpinEdit1;
    } else {
      Field = Form2->ComboBox4;
    }
    QAccessibleInterface* Reader = QAccessible::queryAccessibleInterface(Field);
    QAccessibleTextInterface* Text = Reader->textInterface();
    QVERIFY(Text);
    QCOMPARE(Text->characterCount(), text.size());
    QCOMPARE(Text->text(0, Text->characterCount()), text);
    for (int Offset : {0, int(text.size()) - 1, int(text.size())}) {
      int Start = -1, End = -1;
      Text->attributes(Offset, &Start, &End);
      QCOMPARE(Start, 0);
      QCOMPARE(End, int(text.size()));
    }
  }

  // The entry is read where its caret and selection are, as Qt's own interface did.
  void rateEntryReadsCaretAndSelection() {
    QLineEdit* Entry = Form2->findChild<QLineEdit*>(QStringLiteral("SyntaxEdit1"));
    Entry->setText(QStringLiteral("49.34"));
    Entry->setSelection(1, 3);
    QAccessibleInterface* Reader = QAccessible::queryAccessibleInterface(Entry);
    QCOMPARE(Reader->role(), QAccessible::EditableText);
    QCOMPARE(Reader->text(QAccessible::Value), QStringLiteral("49.34"));
    QAccessibleTextInterface* Text = Reader->textInterface();
    int Start = -1, End = -1;
    Text->selection(0, &Start, &End);
    QCOMPARE(Start, 1);
    QCOMPARE(End, 4);
    QCOMPARE(Text->cursorPosition(), Entry->cursorPosition());
    Text->setCursorPosition(5);
    QCOMPARE(Entry->cursorPosition(), 5);
  }

  // Options shown again say nothing first: the announcement of a list changed the last time
  // is not shown (and so heard) again with the dialog.
  void reopenedOptionsRepeatNothing() {
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Form2->ComboBox4->setFocus();
    QTRY_VERIFY(Form2->ComboBox4->hasFocus());
    QTest::keyClick(Form2->ComboBox4, Qt::Key_Down);
    QVERIFY(Form2->Announcer->isVisible());
    Form2->close();
    QTRY_VERIFY(!Form2->isVisible());
    QSignalSpy Said(Form2->Announcer, &TAnnouncer::Spoken);
    Form2->ShowOptions();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QVERIFY(!Form2->Announcer->isVisible());
    QCOMPARE(Said.count(), 0);
  }

  // Deleting is heard, by the number the Calc had; the focus then lands on a neighbour.
  void deletedCalcIsAnnounced() {
    QTest::keyClicks(Calc(0)->SyntaxMemo1, QStringLiteral("1"));
    Form1->Action7->trigger();  // New Below: Calc 2, active
    QTest::keyClicks(Calc(1)->SyntaxMemo1, QStringLiteral("2"));
    g_said.clear();
    Form1->Action2->trigger();
    QCOMPARE(g_said, QStringList{"Calc 2 deleted"});
    Form1->Action2->trigger();  // the last, empty Calc is replaced by a new one: deleted all the same
    QCOMPARE(g_said, (QStringList{"Calc 2 deleted", "Calc 1 deleted"}));
  }

  void aboutBoxIsDescribedByNameAndVersion() {
    TAboutBox Box(Form1);
    const QString Description = QAccessible::queryAccessibleInterface(&Box)->text(QAccessible::Description);
    QVERIFY2(Description.startsWith(QStringLiteral("Ventrel ")), qPrintable(Description));
    QVERIFY2(Description.endsWith(Box.Label2->text()) && !Box.Label2->text().isEmpty(),
             qPrintable(Description));
  }

  void commentModeIsAnnouncedAtOnce() {
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_F8);
    QCOMPARE(g_said, QStringList{"Comment Mode on"});
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_Escape);  // Esc leaves Comment Mode too
    QCOMPARE(g_said, (QStringList{"Comment Mode on", "Comment Mode off"}));
  }
};

QTEST_MAIN(TestAccessibility)

#include "tst_accessibility.moc"
