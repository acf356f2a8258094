// What a screen reader is told: the announcements made without the focus moving, and the
// names and values of the controls around the Calcs.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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

  void commentModeIsAnnouncedAtOnce() {
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_F8);
    QCOMPARE(g_said, QStringList{"Comment Mode on"});
    QTest::keyClick(Calc(0)->SyntaxMemo1, Qt::Key_Escape);  // Esc leaves Comment Mode too
    QCOMPARE(g_said, (QStringList{"Comment Mode on", "Comment Mode off"}));
  }
};

QTEST_MAIN(TestAccessibility)

#include "tst_accessibility.moc"
