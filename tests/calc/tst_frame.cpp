// A Calc on its own: built on a bare host around a scroll box, without the main window, the
// Options dialog or start-up. What the Calc asks of its surroundings goes through the host.
#include <QKeyEvent>
#include <QTest>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "platform/ScrollBox.h"
#include "platform/SyntAnalyzer.h"

namespace {

class THost : public TCalcHost {
 public:
  THost() {
    Box.resize(300, 400);
    Box.show();
  }

  TScrollBox* CalcArea() const override { return const_cast<TScrollBox*>(&Box); }
  int FrameCount() const override { return Box.ChildCount(); }
  TFrame1* FrameByIndex(int Index) const override { return qobject_cast<TFrame1*>(Box.ChildAt(Index)); }
  void BeginUpdate() override { ++Updates; }
  void EndUpdate() override {}
  TSyntAnalyzer* SharedAnalyzer() const override { return const_cast<TSyntAnalyzer*>(&Analyzer); }
  TSyntStyles* SharedStyles() const override { return const_cast<TSyntStyles*>(&Styles); }
  TDisplaySettings DisplaySettings() const override { return Display; }
  int CurrentLine() const override { return Line; }
  void SetCurrentLine(int v) override { Line = v; }
  int CaretStrPos() const override { return Pos; }
  void SetCaretStrPos(int v) override { Pos = v; }
  bool CommentMode() const override { return Comment; }
  void SetCommentMode(bool On) override { Comment = On; }
  bool IsKeypadPressed() const override { return Keypad; }
  bool DigitRowLayout() const override { return false; }
  bool IsWindowShortcut(const QKeyEvent*) const override { return false; }
  void ScheduleRefresh() override { ++Refreshes; }

  TScrollBox Box;
  TSyntAnalyzer Analyzer;
  TSyntStyles Styles;
  TDisplaySettings Display{-1, u'A', u'N'};
  int Line = 10, Pos = 10, Updates = 0, Refreshes = 0;
  bool Comment = false, Keypad = false;
};

}  // namespace

class TestFrame : public QObject {
  Q_OBJECT

 private slots:
  void resultUsesTheHostsDisplaySettings_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("metric");
    QTest::addColumn<QString>("output");
    QTest::newRow("automatic") << -1 << "N" << "1550.26";
    QTest::newRow("one digit") << 1 << "N" << "1550.3";
    QTest::newRow("thousands") << 1 << "k" << QString::fromUtf16(u"1.6\u200Ak");
  }
  void resultUsesTheHostsDisplaySettings() {
    QFETCH(int, decimals);
    QFETCH(QString, metric);
    QFETCH(QString, output);
    Parser::FormatSettings.DecimalSeparator = u'.';
    Parser::FormatSettings.ThousandSeparator = 0;
    THost Host;
    Host.Display = {decimals, u'A', metric.at(0).unicode()};
    auto* Calc = new TFrame1(&Host, QStringLiteral("1200\n350.26"), -1);
    QCOMPARE(Host.FrameCount(), 1);
    QCOMPARE(Calc->Index(), 0);
    QCOMPARE(Calc->Output, output);
    QVERIFY(Host.Updates > 0);     // inserted inside an update bracket
    QVERIFY(Host.Refreshes > 0);   // and the window told to refresh
  }

  void inputReachesTheHost() {
    THost Host;
    auto* Calc = new TFrame1(&Host, QString(), -1);
    TSyntaxMemo* Editor = Calc->SyntaxMemo1;
    Calc->Activate();

    // Comment Mode turns typed value characters into comment text, unless the keypad types.
    Host.Comment = true;
    QTest::keyClicks(Editor, QStringLiteral("5"));
    QVERIFY(Editor->Text() != QStringLiteral("5"));
    Editor->SetText(QString());
    Host.Keypad = true;
    Editor->InsertText(QStringLiteral("5"));
    QCOMPARE(Editor->Text(), QStringLiteral("5"));
    Host.Keypad = false;

    // Esc ends Comment Mode.
    QTest::keyClick(Editor, Qt::Key_Escape);
    QVERIFY(!Host.Comment);

    // Left at the start and Up on the first line step back over all Calcs.
    Editor->SetCaretStrPos(0);
    QTest::keyClick(Editor, Qt::Key_Left);
    QCOMPARE(Host.Pos, 9);
    QTest::keyClick(Editor, Qt::Key_Up);
    QCOMPARE(Host.Line, 9);
  }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
