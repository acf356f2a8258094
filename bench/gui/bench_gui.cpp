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

  const int Runs = 9;
  std::vector<double> PasteTimes, ScrollTimes;
  for (int Run = 0; Run < Runs; ++Run) {
    TFrame1* Frame = Form1->FrameByIndex(0);
    Frame->Activate();
    Frame->SyntaxMemo1->SetText(QString());
    Form1->ScrollBox1->SetScrollPos(0);
    QApplication::processEvents();

    QElapsedTimer Timer;
    Timer.start();
    Frame->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
    QApplication::processEvents();  // the deferred work of the edit and the idle refresh
    PaintVisible();
    PasteTimes.push_back(Ms(Timer));
    if (Frame->SyntaxMemo1->LineCount() != 10000) {
      QTextStream(stderr) << "paste failed\n";
      return 1;
    }

    // From the caret's place (the last line), scroll one page up at a time.
    QScrollBar* Bar = Form1->ScrollBox1->verticalScrollBar();
    std::vector<double> Pages;
    for (int Page = 0; Page < 5; ++Page) {
      Timer.restart();
      Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      PaintVisible();
      Pages.push_back(Ms(Timer));
    }
    ScrollTimes.push_back(Median(Pages));
  }
  QTextStream Out(stdout);
  Out << "result: " << Form1->FrameByIndex(0)->Output << "\n";
  Out << "paste 10000 lines -> drawn result: " << Median(PasteTimes) << " ms (median of " << Runs << ")\n";
  Out << "repaint after a one-page scroll:   " << Median(ScrollTimes) << " ms (median of " << Runs << ")\n";
  ShutDown();
  return 0;
}
