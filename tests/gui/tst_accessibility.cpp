// What a screen reader is told: the announcements made without the focus moving, and the
// names and values of the controls around the Calcs.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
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
    QTest::newRow("pasted 100 lines") << QString() << QStringLiteral("1\n").repeated(100) << QStringList{"= 100"};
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

  // End on the last line brings the whole result into view when it fits beside the caret, and
  // otherwise as much of it as keeps the caret in view, at the left edge.
  void endShowsTheResult_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("wholeResult");
    QTest::newRow("short line, long result") << "1\n1000/7" << 12 << true;
    QTest::newRow("long line, long result") << "1\n1000/7" << 18 << false;
    QTest::newRow("line wider than the Calc") << "1\n" + QStringLiteral("1+").repeated(60) + "1/7" << 12 << true;
  }
  void endShowsTheResult() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, wholeResult);
    Form2->ComboBox4->setCurrentIndex(Form2->ComboBox4->count() - 1);  // the largest font
    Form2->SpinEdit1->setValue(decimals);
    Form2->CheckBox9->setChecked(false);
    TSyntaxMemo* Editor = Calc(0)->SyntaxMemo1;
    Editor->SetText(text);
    QCoreApplication::processEvents();
    QTRY_VERIFY(Editor->HorzScrollBarVisible());
    const QScrollBar* Bar = Editor->horizontalScrollBar();
    QTest::keyClick(Editor, Qt::Key_Home, Qt::ControlModifier);
    QTRY_COMPARE(Bar->value(), 0);
    QTest::keyClick(Editor, Qt::Key_Down);
    QTest::keyClick(Editor, Qt::Key_End);
    QCoreApplication::processEvents();
    const int Last = Editor->LineCount() - 1;
    const int ViewRight = Bar->value() + Editor->viewport()->width();
    const int Caret = Editor->TextPosToPixels(Editor->LineText(Last).size(), Last).x();
    QVERIFY(Caret >= 0 && Caret < Editor->viewport()->width());
    const int ResultEnd = Editor->LeftMargin() + Editor->LineWidth(Last);
    QVERIFY2((ResultEnd <= ViewRight) == wholeResult, qPrintable(QStringLiteral("result ends at %1, view %2..%3, max %4").arg(ResultEnd).arg(Bar->value()).arg(ViewRight).arg(Bar->maximum())));
    if (!wholeResult) QVERIFY2(Caret <= Editor->LeftMargin() + 1, qPrintable(QString::number(Caret)));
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
