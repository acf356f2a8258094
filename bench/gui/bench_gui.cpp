// Times a paste of 10,000 lines into a Calc up to the drawn result, and the repaint of the
// Calc area after scrolling it by one page. Both must stay under 16 ms.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <vector>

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

// Paints the visible part of the Calc area with all its children, as a repaint does.
void PaintVisible() {
  QWidget* View = Form1->ScrollBox1->viewport();
  QImage Image(View->size(), QImage::Format_ARGB32_Premultiplied);
  View->render(&Image);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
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

    if (Run == 0) QTextStream(stdout) << "after the paste: scroll position " << Form1->ScrollBox1->ScrollPos()
                                      << " of " << Form1->ScrollBox1->verticalScrollBar()->maximum() << "\n";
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
  Out << "repaint after a one-page scroll:   " << Median(ScrollTimes) << " ms (median of " << Runs << "), at most "
      << LinesPerPage << " lines drawn, scroll position " << Form1->ScrollBox1->ScrollPos() << "\n";
  ShutDown();
  return 0;
}
