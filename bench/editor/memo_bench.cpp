// Times the editor the way a Calc uses it: 10,000 lines of numbers pasted through the
// clipboard command into a TSyntaxMemo that sits in a scroll area and whose layout hook
// adds a result mark, until the visible part is drawn; then a repaint after scrolling the
// area up one page. Prints milliseconds (median of several runs), and the editor's memory per
// line of a pasted million-line text. Then the same terms on one long line against them as
// lines: paste, a key at the line's end, undo, and what a caret blink costs (program CPU,
// since the machine may be shared). Run by hand, never by the tests.
#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

// Resident memory of the process, in bytes.
long long Rss() {
  malloc_trim(0);
  QFile Statm(QStringLiteral("/proc/self/statm"));
  if (!Statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> Fields = Statm.readAll().split(' ');
  return Fields.size() > 1 ? Fields.at(1).toLongLong() * 4096 : 0;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

double Ms(const QElapsedTimer& T) { return double(T.nsecsElapsed()) / 1e6; }

double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  SyntClassLetterHook = IsCalcClass;
  SyntClassMemberHook = CalcClassContains;
  TSyntAnalyzer Analyzer;
  TSyntStyles Styles;

  QScrollArea Area;
  Area.resize(600, 500);
  auto* Inner = new QWidget;
  auto* Memo = new TSyntaxMemo(Inner);
  Memo->SetSyntAnalyzer(&Analyzer);
  Memo->SetSyntStyles(&Styles);
  Area.setWidget(Inner);

  // Like a Calc: a mark after every line, a longer one after the last, and the editor as
  // tall as its lines with the caret's line scrolled into view.
  const QString Mark = QString::fromUtf16(u"\u2009+");
  const QString Result = QString::fromUtf16(u"\u2009=\u2009") + QStringLiteral("4,975,075.00");
  Memo->OnAfterCalcLineInfo = [&](TLineInfo& Info) {
    Info.AddWidth(
        int(Analyzer.TextWidth(TSyntAnalyzer::Value, Info.Line < Memo->LineCount() - 1 ? Mark : Result)));
  };
  const auto Resize = [&] {
    const int Width = Area.viewport()->width();
    Memo->setGeometry(0, 4, Width, Memo->ContentHeight());
    Inner->resize(Width, 4 + Memo->height() + 5);
  };
  Memo->OnChange = Resize;
  Memo->OnResize = Resize;
  Memo->OnCaretPosChanged = [&] {
    Area.ensureVisible(0, Memo->TextPosToPixels(0, Memo->CaretLine()).y(), 0, 40);
  };

  int Painted = 0;
  Memo->OnAfterLineDraw = [&](QPainter&, const QRect&, int) { ++Painted; };

  Area.show();
  Memo->setFocus();
  QApplication::processEvents();

  // What the editor holds per line of a big paste: text, line index, widths and the undo step
  // that keeps the pasted text. The clipboard's own copy is made before the first reading.
  QApplication::clipboard()->setText(QStringLiteral("12345.67\n").repeated(1000000));
  QApplication::processEvents();
  const long long Before = Rss();
  Memo->ExecCommand(TEditorCommand::Paste);
  QApplication::processEvents();
  Memo->viewport()->repaint();
  const long long After = Rss();
  QTextStream(stdout) << "editor memory per line of 1000000 lines of \"12345.67\": "
                      << double(After - Before) / 1e6 << " bytes\n";
  Memo->setPlainText(QString());

  QStringList Lines;
  for (int I = 1; I <= 10000; ++I) Lines << QString::number(I % 997) + QStringLiteral(".25");
  QApplication::clipboard()->setText(Lines.join(QLatin1Char('\n')));

  const int Runs = 9;
  std::vector<double> PasteTimes, ScrollTimes;
  for (int Run = 0; Run < Runs; ++Run) {
    Memo->SetText(QString());
    QApplication::processEvents();

    QElapsedTimer Timer;
    Timer.start();
    Memo->ExecCommand(TEditorCommand::Paste);
    QApplication::processEvents();  // the deferred width measuring and the layout
    Painted = 0;
    Memo->viewport()->repaint();  // synchronous; Qt clips it to the visible part
    PasteTimes.push_back(Ms(Timer));
    if (Run == 0) QTextStream(stdout) << "lines drawn per repaint: " << Painted << "\n";
    if (Painted == 0 || Area.verticalScrollBar()->value() == 0) {
      QTextStream(stderr) << "nothing drawn, or the caret's line not scrolled into view\n";
      return 1;
    }
    if (Memo->LineCount() != 10000) {
      QTextStream(stderr) << "paste failed\n";
      return 1;
    }

    QScrollBar* Bar = Area.verticalScrollBar();
    std::vector<double> Pages;
    for (int Page = 0; Page < 5; ++Page) {
      Timer.restart();
      Painted = 0;
      Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      Memo->viewport()->repaint();  // synchronous; Qt clips it to the visible part
      Pages.push_back(Ms(Timer));
      if (Painted == 0) {
        QTextStream(stderr) << "nothing drawn after scrolling\n";
        return 1;
      }
    }
    ScrollTimes.push_back(Median(Pages));
  }
  QTextStream Out(stdout);
  Out << "paste 10000 lines -> drawn: " << Median(PasteTimes) << " ms (median of " << Runs << ")\n";
  Out << "repaint after a one-page scroll: " << Median(ScrollTimes) << " ms (median of " << Runs << ")\n";

  // A million lines: the paste must stay well under a second or two.
  Memo->SetText(QString());
  QApplication::clipboard()->setText(QStringLiteral("1\n").repeated(1000000));
  QElapsedTimer Timer;
  Timer.start();
  Memo->ExecCommand(TEditorCommand::Paste);
  const double Edit = Ms(Timer);
  QApplication::processEvents();
  const double Widths = Ms(Timer) - Edit;
  Memo->viewport()->repaint();  // synchronous; Qt clips it to the visible part
  Out << "paste 1000000 lines -> drawn: " << Ms(Timer) << " ms (edit " << Edit << ", widths and layout "
      << Widths << ")\n";
  Timer.restart();
  Memo->SetCaretStrPos(0);
  Memo->InsertText(QStringLiteral("5"));
  QApplication::processEvents();
  Out << "one insertion at the top of 1000001 lines: " << Ms(Timer) << " ms\n";

  // 500,000 terms "1+" on one line, and the same terms one per line.
  const auto Cpu = [&](const auto& Step) {
    const double Start = CpuMs();
    Step();
    QApplication::processEvents();
    Memo->viewport()->repaint();
    return CpuMs() - Start;
  };
  for (const bool OneLine : {false, true}) {
    const QString Terms =
        OneLine ? QStringLiteral("1+").repeated(500000) : QStringLiteral("1+\n").repeated(500000);
    const char* Shape = OneLine ? "one line" : "lines";
    Memo->SetText(QString());
    QApplication::processEvents();
    QApplication::clipboard()->setText(Terms);
    QApplication::processEvents();
    Out << "500000 terms as " << Shape << ": paste " << Cpu([&] { Memo->ExecCommand(TEditorCommand::Paste); })
        << " ms CPU";
    Out << ", a key at the end " << Cpu([&] { Memo->InsertText(QStringLiteral("5")); }) << " ms";
    Out << ", undo " << Cpu([&] { Memo->ExecCommand(TEditorCommand::Undo); }) << " ms";
    Memo->SetCaretStrPos(Memo->TextLength());
    QApplication::processEvents();
    // A caret blink: the caret's rectangle asked and repainted, 40 times (20 s of blinking).
    Out << ", 40 caret blinks " << Cpu([&] {
      for (int Blink = 0; Blink < 40; ++Blink) Memo->viewport()->repaint(Memo->cursorRect());
    }) << " ms\n";
  }

  return 0;
}
