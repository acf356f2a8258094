// A Calc on its own: built on a bare host around a scroll box, without the main window, the
// Options dialog or start-up. What the Calc asks of its surroundings goes through the host.
#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "engine/EngineInternal.h"
#include "platform/ScrollBox.h"
#include "editor/SyntAnalyzer.h"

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

  // Two Calcs share the engine's state and take turns, edited by keys, pastes over selections,
  // undo and redo: after every step each shows what a whole evaluation of its text gives, with
  // the error underlined where that evaluation puts it.
  void editsShowWhatAWholeEvaluationGives() {
    const char16_t* const Signs = u"$\u20AC";
    Parser::SetRate(Signs[0], 38.72L);
    Parser::SetRate(Signs[1], 49.34L);
    THost Host;
    QString Long;
    for (int I = 0; I < 300; ++I) Long += I % 7 ? QStringLiteral("12.5\n") : QStringLiteral("(2+3)*4\n");
    TFrame1* Calcs[2] = {new TFrame1(&Host, Long, -1), new TFrame1(&Host, QStringLiteral("1\n2$\n"), -1)};
    const QString Keys = QStringLiteral("0123456789+-*/()%k$\u20AC.x ");
    const QString Pastes[] = {QStringLiteral("7\n8"), QStringLiteral("\n(1+2)\n"), QStringLiteral("5/0"),
                              QStringLiteral("3$+4"), QString(), QStringLiteral("1.2.3"), QStringLiteral("(\n")};
    QRandomGenerator Random(11);
    Parser::TParserState Reference;
    for (int Step = 0; Step < 600; ++Step) {
      TFrame1* Calc = Calcs[Random.bounded(8) == 0 ? 1 : 0];
      TSyntaxMemo* Editor = Calc->SyntaxMemo1;
      Editor->setFocus();
      const int Length = Editor->TextLength();
      const int Pos = Random.bounded(2) ? Length : Random.bounded(Length + 1);
      Editor->SetCaretStrPos(Pos);
      // Now and then the text is pasted anew: a bracket left open or a faulty number would
      // otherwise keep a Calc from the short way for good.
      switch (Step % 10 == 9 ? 3 : Random.bounded(8)) {
        case 0: QTest::keyClick(Editor, Qt::Key_Backspace); break;
        case 1: QTest::keyClick(Editor, Qt::Key_Delete); break;
        case 2: QTest::keyClick(Editor, Qt::Key_Return); break;
        case 3:
          if (Step % 10 == 9) {
            Editor->SetSelection(0, Length);
            Editor->InsertText(Calc == Calcs[0] ? Long : QStringLiteral("1\n2$\n"));
            break;
          }
          Editor->SetSelection(Pos, std::min(Length, Pos + int(Random.bounded(12))));
          Editor->InsertText(Pastes[Random.bounded(7)]);
          break;
        case 4: Editor->ExecCommand(Random.bounded(2) ? TEditorCommand::Undo : TEditorCommand::Redo); break;
        default: {
          const QString Key = Keys.at(Random.bounded(Keys.size()));
          QKeyEvent Press(QEvent::KeyPress, Key.at(0).unicode() < 128 ? int(Key.at(0).toUpper().unicode()) : int(Qt::Key_unknown),
                          Qt::NoModifier, Key);
          QApplication::sendEvent(Editor, &Press);
          break;
        }
      }
      for (TFrame1* C : Calcs) {
        QString Output, Formula, Message;
        int Ranges = 0;
        try {
          const Parser::TValue V = Parser::Evaluate(Reference, C->SyntaxMemo1->TextView(), u'\n');
          Output = QString::fromStdU16String(Parser::FormatValue(V, -1, u'A', u'N'));
          Formula = QString::fromStdU16String(Parser::FormulaText(Reference, true, 513));
        } catch (const Parser::ECalcError& E) {
          Output = QStringLiteral("?");
          Message = QString::fromLatin1(E.Message.c_str());
          Ranges = 1;
        }
        QCOMPARE(C->Output, Output);
        QCOMPARE(C->Message, Message);
        if (Message.isEmpty()) QCOMPARE(C->Formula, Formula);
        QCOMPARE(C->SyntaxMemo1->UserRangeCount(), Ranges);
      }
    }
    // Many steps went the short way (not those after the other Calc's turn or a fault).
    QVERIFY2(Parser::ParserState.Chain->EditsTakenIn > 120, qPrintable(QString::number(Parser::ParserState.Chain->EditsTakenIn)));
    for (const char16_t* S = Signs; *S; ++S) Parser::SetRate(*S, 0);
  }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
