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
    const QString Pastes[] = {QStringLiteral("7\n8"),
                              QStringLiteral("\n(1+2)\n"),
                              QStringLiteral("5/0"),
                              QStringLiteral("3$+4"),
                              QString(),
                              QStringLiteral("1.2.3"),
                              QStringLiteral("(\n")};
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
          QKeyEvent Press(
              QEvent::KeyPress,
              Key.at(0).unicode() < 128 ? int(Key.at(0).toUpper().unicode()) : int(Qt::Key_unknown),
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
    // Many steps went the short way (not those after a fault or a new paste).
    const uint64_t Taken = Calcs[0]->Evaluation().Chain->EditsTakenIn;
    QVERIFY2(Taken > 120, qPrintable(QString::number(Taken)));
    for (const char16_t* S = Signs; *S; ++S) Parser::SetRate(*S, 0);
  }

  // Undo of an edit that took a long text away brings back what the Calc made of that text
  // without evaluating it again, unless the settings changed meanwhile; the results, the error
  // underline and the keys after it are those a whole evaluation gives.
  void undoBringsBackTheResultOfALongText_data() {
    QTest::addColumn<QString>("tail");      // after 2000 lines of 12.5
    QTest::addColumn<QString>("replaced");  // what the whole text is replaced by
    QTest::addColumn<bool>("newSettings");  // decimals changed while the text was away
    QTest::newRow("emptied") << QStringLiteral("1") << QString() << false;
    QTest::newRow("faulty text emptied") << QStringLiteral("1..2") << QString() << false;
    QTest::newRow("replaced by a short text") << QStringLiteral("1") << QStringLiteral("7*(") << false;
    QTest::newRow("emptied, decimals changed meanwhile") << QStringLiteral("1") << QString() << true;
  }
  void undoBringsBackTheResultOfALongText() {
    QFETCH(QString, tail);
    QFETCH(QString, replaced);
    QFETCH(bool, newSettings);
    THost Host;
    const QString Text = QStringLiteral("12.5\n").repeated(2000) + tail;
    auto* Calc = new TFrame1(&Host, Text, -1);
    TSyntaxMemo* Editor = Calc->SyntaxMemo1;
    Editor->setFocus();
    Parser::TParserState Reference;
    const auto showsWhatAWholeEvaluationGives = [&] {
      QString Output, Formula, Message;
      int Ranges = 0;
      try {
        const Parser::TValue V = Parser::Evaluate(Reference, Editor->TextView(), u'\n');
        Output = QString::fromStdU16String(
            Parser::FormatValue(V, Host.Display.Decimals, Host.Display.Currency, Host.Display.Metric));
        Formula = QString::fromStdU16String(Parser::FormulaText(Reference, true, 513));
      } catch (const Parser::ECalcError& E) {
        Output = QStringLiteral("?");
        Message = QString::fromLatin1(E.Message.c_str());
        Ranges = 1;
      }
      QCOMPARE(Calc->Output, Output);
      QCOMPARE(Calc->Message, Message);
      if (Message.isEmpty()) QCOMPARE(Calc->Formula, Formula);
      QCOMPARE(Editor->UserRangeCount(), Ranges);
    };
    const uint64_t Stamp = Calc->Evaluation().Stamp;
    Editor->SetSelection(0, Editor->TextLength());
    if (replaced.isEmpty())
      QTest::keyClick(Editor, Qt::Key_Delete);
    else
      Editor->InsertText(replaced);
    showsWhatAWholeEvaluationGives();
    if (newSettings) Host.Display.Decimals = 3;
    for (int Round = 0; Round < 2; ++Round) {
      Editor->undo();
      QCOMPARE(Editor->toPlainText(), Text);
      showsWhatAWholeEvaluationGives();
      QCOMPARE(Calc->Evaluation().Stamp == Stamp, !newSettings);
      Editor->redo();
      showsWhatAWholeEvaluationGives();
    }
    Editor->undo();
    // Keys after it are taken into the evaluation brought back.
    Editor->SetCaretStrPos(Editor->TextLength());
    for (const Qt::Key Key : {Qt::Key_5, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_7}) {
      QTest::keyClick(Editor, Key);
      showsWhatAWholeEvaluationGives();
    }
  }

  // Each Calc keeps its own evaluation: a key in a long Calc after a turn in another is taken
  // into what the long one learnt, not evaluated whole.
  void calcsTakingTurnsEachTakeEditsIn() {
    THost Host;
    TFrame1* Long = new TFrame1(&Host, QStringLiteral("12.5\n").repeated(2000) + QStringLiteral("1"), -1);
    TFrame1* Short = new TFrame1(&Host, QStringLiteral("1\n2"), -1);
    const auto TakenIn = [](const TFrame1* Calc) {
      return Calc->Evaluation().Chain ? Calc->Evaluation().Chain->EditsTakenIn : 0;
    };
    for (int Turn = 0; Turn < 3; ++Turn) {
      for (TFrame1* Calc : {Long, Short}) {
        const uint64_t Before = TakenIn(Calc);
        Calc->SyntaxMemo1->setFocus();
        Calc->SyntaxMemo1->SetCaretStrPos(Calc->SyntaxMemo1->TextLength());
        QTest::keyClick(Calc->SyntaxMemo1, Qt::Key_5);
        QCOMPARE(TakenIn(Calc), Before + 1);
      }
    }
    QCOMPARE(double(Long->Value.Float), 26555.0);
    QCOMPARE(double(Short->Value.Float), 2556.0);
  }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
