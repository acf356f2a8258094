// Times a paste of 10,000 lines into a Calc up to the drawn result, and the repaint of the
// Calc area after scrolling it by one page. Both must stay under 16 ms.
// With --scale: a key press in Calcs of 100,000 and 1,000,000 lines for every edit shape (CPU
// time, "key N lines: X ms" for typing at the end, "key N lines SHAPE: X ms" for the others), a
// new Calc among 10 and among 1,000 Calcs, and creating 1,000 and 2,000 Calcs one after another
// (./benchmark compares them; all in CPU time).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTextStream>

#include <algorithm>
#include <utility>
#include <vector>

#include <time.h>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "platform/ScrollBox.h"

namespace {

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

double Ms(const QElapsedTimer& T) { return double(T.nsecsElapsed()) / 1e6; }

// CPU time of the process since it started: what ./benchmark compares, as the machine may be
// shared.
class TCpuTimer {
 public:
  TCpuTimer() : m_start(Now()) {}
  double Ms() const { return (Now() - m_start) * 1e3; }

 private:
  static double Now() {
    timespec T;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
  }
  double m_start;
};

// Paints the visible part of the Calc area with all its children now, through the window's
// backing store as a repaint on screen does (QWidget::render would first walk every hidden
// Calc too, which no repaint does).
void PaintVisible() { Form1->ScrollBox1->viewport()->repaint(); }

// Until the repaint and the idle refresh are done.
void Settle() {
  QApplication::processEvents();
  PaintVisible();
}

// The edits a user makes in a long Calc. Each run makes the edit and undoes it with the
// opposite key, so that every run sees the same text; only the edit is timed.
enum class TShape { Plain, TypeTop, BackspaceEnd, BackspaceTop, EmptyLast, EmptyMiddle, Brackets };

struct TShapeInfo {
  TShape Shape;
  const char* Name;  // "" for the plain case, which keeps its old line
};

const TShapeInfo Shapes[] = {
    {TShape::Plain, ""},
    {TShape::TypeTop, "type-top"},
    {TShape::BackspaceEnd, "backspace-end"},
    {TShape::BackspaceTop, "backspace-top"},
    {TShape::EmptyLast, "empty-last"},
    {TShape::EmptyMiddle, "empty-middle"},
    {TShape::Brackets, "brackets"},
};

QString ShapeText(TShape Shape, int Lines) {
  QString Text;
  Text.reserve(Lines * 13);
  for (int I = 0; I < Lines; ++I) {
    if (I > 0) Text += QLatin1Char('\n');
    if (Shape == TShape::EmptyMiddle && I == Lines / 2) continue;
    Text +=
        Shape == TShape::Brackets && I % 4 == 0 ? QStringLiteral("(1234.5+6)*2") : QStringLiteral("12345.67");
  }
  // Every line started with Enter leaves the Calc so.
  if (Shape == TShape::EmptyLast) Text += QLatin1Char('\n');
  return Text;
}

void SendKey(QWidget* To, int Key, const QString& Text = QString()) {
  QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
  QApplication::sendEvent(To, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
  QApplication::sendEvent(To, &Release);
}

// A key press in a Calc of Lines lines of the given shape, up to the repainted Calc and the
// idle refresh: median CPU time.
double KeyPress(int Lines, int Runs, TShape Shape = TShape::Plain) {
  StartUp();
  QApplication::processEvents();
  TFrame1* Frame = Form1->FrameByIndex(0);
  Frame->Activate();
  Frame->SyntaxMemo1->SetText(ShapeText(Shape, Lines));
  const bool AtTop = Shape == TShape::TypeTop || Shape == TShape::BackspaceTop;
  // Backspace at the top deletes the first character: the caret stands after it.
  Frame->SyntaxMemo1->SetCaretStrPos(AtTop ? (Shape == TShape::BackspaceTop ? 1 : 0)
                                           : Frame->SyntaxMemo1->TextLength());
  Settle();
  const bool Backspace = Shape == TShape::BackspaceEnd || Shape == TShape::BackspaceTop;
  // The character that Backspace deletes, typed back after it.
  const QString Deleted =
      Backspace ? Frame->SyntaxMemo1->PlainText(Frame->SyntaxMemo1->CaretStrPos() - 1, 1) : QString();
  std::vector<double> Times;
  for (int Run = 0; Run < Runs; ++Run) {
    const TCpuTimer Timer;
    if (Backspace)
      SendKey(Frame->SyntaxMemo1, Qt::Key_Backspace);
    else
      SendKey(Frame->SyntaxMemo1, Qt::Key_1, QStringLiteral("1"));
    Settle();
    Times.push_back(Timer.Ms());
    if (Backspace)
      SendKey(Frame->SyntaxMemo1, Deleted.at(0).unicode(), Deleted);
    else
      SendKey(Frame->SyntaxMemo1, Qt::Key_Backspace);
    Settle();
  }
  if (Frame->Output.isEmpty() || Frame->Output == QStringLiteral("?")) QTextStream(stderr) << "no result\n";
  ShutDown();
  return Median(Times);
}

// New Calc among Count Calcs, up to the drawn list; the new Calc is deleted after each run.
double NewCalc(int Count, int Runs) {
  StartUp();
  for (int I = 1; I < Count; ++I) Form1->Action1->trigger();
  Settle();
  std::vector<double> Times;
  for (int Run = 0; Run < Runs; ++Run) {
    const TCpuTimer Timer;
    Form1->Action1->trigger();
    Settle();
    Times.push_back(Timer.Ms());
    Form1->Action2->trigger();  // empty: destroyed
    Settle();
  }
  if (Form1->FrameCount() != Count) QTextStream(stderr) << "wrong count\n";
  ShutDown();
  return Median(Times);
}

// Count Calcs created one after another, each drawn before the next.
double CreateCalcs(int Count) {
  StartUp();
  Settle();
  const TCpuTimer Timer;
  for (int I = 1; I < Count; ++I) {
    Form1->Action1->trigger();
    Settle();
  }
  const double Time = Timer.Ms();
  ShutDown();
  return Time;
}

// Creating Count and twice Count Calcs, taking turns run by run, so that a busy moment of a
// shared machine hits both alike (their ratio is what counts).
std::pair<double, double> CreateCalcsAndTwice(int Count, int Runs) {
  std::vector<double> Once, Twice;
  for (int Run = 0; Run < Runs; ++Run) {
    Once.push_back(CreateCalcs(Count));
    Twice.push_back(CreateCalcs(2 * Count));
  }
  return {Median(Once), Median(Twice)};
}

int Scale() {
  const int Runs = std::max(7, qEnvironmentVariableIntValue("BENCH_RUNS"));
  QTextStream Out(stdout);
  for (int Lines : {100000, 1000000})
    for (const TShapeInfo& S : Shapes)
      Out << "key " << Lines << " lines" << (*S.Name ? " " : "") << S.Name << ": "
          << KeyPress(Lines, Runs, S.Shape) << " ms\n"
          << Qt::flush;
  Out << "new calc with 10 calcs: " << NewCalc(10, Runs) << " ms\n" << Qt::flush;
  Out << "new calc with 1000 calcs: " << NewCalc(1000, Runs) << " ms\n" << Qt::flush;
  const auto [Create1000, Create2000] = CreateCalcsAndTwice(1000, Runs);
  Out << "create 1000 calcs: " << Create1000 << " ms\n";
  Out << "create 2000 calcs: " << Create2000 << " ms\n" << Qt::flush;
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  if (App.arguments().contains(QStringLiteral("--scale"))) return Scale();
  // For profiling one measure alone: --create N, --key N [SHAPE] (lines), --new N (Calcs).
  if (const int I = App.arguments().indexOf(QStringLiteral("--create")); I > 0 && I + 1 < argc) {
    QTextStream(stdout) << CreateCalcs(App.arguments().at(I + 1).toInt()) << " ms\n";
    return 0;
  }
  if (const int I = App.arguments().indexOf(QStringLiteral("--key")); I > 0 && I + 1 < argc) {
    TShape Shape = TShape::Plain;
    for (const TShapeInfo& S : Shapes)
      if (I + 2 < argc && App.arguments().at(I + 2) == QLatin1String(S.Name)) Shape = S.Shape;
    QTextStream(stdout) << KeyPress(App.arguments().at(I + 1).toInt(),
                                    std::max(7, qEnvironmentVariableIntValue("BENCH_RUNS")), Shape)
                        << " ms\n";
    return 0;
  }
  if (const int I = App.arguments().indexOf(QStringLiteral("--new")); I > 0 && I + 1 < argc) {
    QTextStream(stdout) << NewCalc(App.arguments().at(I + 1).toInt(), 5) << " ms\n";
    return 0;
  }
  StartUp();
  QApplication::processEvents();

  QStringList Lines;
  for (int I = 1; I <= 10000; ++I) Lines << QString::number(I % 997) + QStringLiteral(".25");
  QApplication::clipboard()->setText(Lines.join(QLatin1Char('\n')));

  // Counts the lines drawn, to show that a repaint touches only the visible ones.
  int LinesDrawn = 0;
  {
    TSyntaxMemo* Editor = Form1->FrameByIndex(0)->SyntaxMemo1;
    auto Draw = Editor->OnAfterLineDraw;
    Editor->OnAfterLineDraw = [Draw, &LinesDrawn](QPainter& P, const QRect& R, int Line) {
      ++LinesDrawn;
      Draw(P, R, Line);
    };
  }

  const int Runs = 9;
  int LinesPerPage = 0;
  std::vector<double> PasteTimes, ScrollTimes, EditTimes, EvaluationTimes;
  for (int Run = 0; Run < Runs; ++Run) {
    TFrame1* Frame = Form1->FrameByIndex(0);
    Frame->Activate();
    Frame->SyntaxMemo1->ExecCommand(TEditorCommand::ClearAll);
    Form1->ScrollBox1->SetScrollPos(0);
    QApplication::processEvents();

    QElapsedTimer Timer;
    Timer.start();
    Frame->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
    EditTimes.push_back(Ms(Timer));
    QApplication::processEvents();  // the deferred work of the edit and the idle refresh
    PaintVisible();
    PasteTimes.push_back(Ms(Timer));
    QElapsedTimer Evaluation;
    Evaluation.start();
    Frame->SyntaxMemo1Change();
    EvaluationTimes.push_back(Ms(Evaluation));
    if (Frame->SyntaxMemo1->LineCount() != 10000) {
      QTextStream(stderr) << "paste failed\n";
      return 1;
    }

    if (Run == 0)
      QTextStream(stdout) << "after the paste: scroll position " << Form1->ScrollBox1->ScrollPos() << " of "
                          << Form1->ScrollBox1->verticalScrollBar()->maximum() << "\n";
    // From the caret's place (the last line), scroll one page up at a time.
    QScrollBar* Bar = Form1->ScrollBox1->verticalScrollBar();
    std::vector<double> Pages;
    for (int Page = 0; Page < 5; ++Page) {
      LinesDrawn = 0;
      Timer.restart();
      Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      PaintVisible();
      Pages.push_back(Ms(Timer));
      LinesPerPage = std::max(LinesPerPage, LinesDrawn);
    }
    ScrollTimes.push_back(Median(Pages));
  }
  QTextStream Out(stdout);
  Out << "result: " << Form1->FrameByIndex(0)->Output << "\n";
  Out << "paste 10000 lines -> drawn result: " << Median(PasteTimes) << " ms (median of " << Runs << ")\n";
  Out << "  of which the edit itself (insertion, evaluation, height): " << Median(EditTimes) << " ms\n";
  Out << "  re-evaluating the 10000-line Calc alone: " << Median(EvaluationTimes) << " ms\n";
  Out << "repaint after a one-page scroll:   " << Median(ScrollTimes) << " ms (median of " << Runs
      << "), at most " << LinesPerPage << " lines drawn, scroll position " << Form1->ScrollBox1->ScrollPos()
      << "\n";
  ShutDown();
  return 0;
}
