// Memory of the desktop program: the resident size a Calc of 1,000,000 lines of "12345.67"
// adds once pasted, what each cycle of emptying it and pasting it again adds, and what it
// takes once deleted into the undo store; what each of 5,000 small deleted Calcs costs there;
// the CPU time of emptying it (Ctrl+A, Delete) and of Undo bringing the lines back; and the
// time Undelete takes to bring the huge Calc back. Resident size
// as the running program has it: freed heap is not trimmed first. Run by hand or by
// ./benchmark, never by the tests.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <vector>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "platform/ScrollBox.h"

namespace {

// Resident memory of the process in bytes.
double Rss() {
  QFile Statm(QStringLiteral("/proc/self/statm"));
  if (!Statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> Fields = Statm.readAll().split(' ');
  return Fields.size() > 1 ? Fields.at(1).toDouble() * 4096 : 0;
}

void Settle() {
  QApplication::processEvents();
  Form1->ScrollBox1->viewport()->repaint();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  StartUp();
  Form1->show();
  Settle();
  QTextStream Out(stdout);

  // Small Calcs deleted one after another, as a long session leaves them.
  constexpr int Deleted = 5000;
  const double BeforeDeleted = Rss();
  for (int I = 0; I < Deleted; ++I) {
    Form1->Action1->trigger();
    Form1->ActiveFrame()->SyntaxMemo1->SetText(QStringLiteral("12345.67\n%1").arg(I));
    Form1->Action2->trigger();
    QApplication::processEvents();  // as between two commands of a user
  }
  Settle();
  Out << "bytes per deleted two-line Calc in the undo store (" << Deleted
      << "): " << (Rss() - BeforeDeleted) / Deleted << "\n"
      << Qt::flush;

  constexpr int Lines = 1000000;
  QApplication::clipboard()->setText(QStringLiteral("12345.67\n").repeated(Lines - 1) +
                                     QStringLiteral("12345.67"));
  Settle();
  TFrame1* Calc = Form1->FrameByIndex(0);
  Calc->Activate();
  const double Before = Rss();
  Calc->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
  Settle();
  const double Pasted = Rss();
  if (Calc->SyntaxMemo1->LineCount() != Lines) {
    QTextStream(stderr) << "paste failed\n";
    return 1;
  }
  const QString Result = Calc->Output;
  Out << "result " << Result << "\n";
  Out << "bytes per line of a Calc: " << (Pasted - Before) / Lines << "\n";
  // Emptied (Ctrl+A, Delete) and brought back by Undo, up to the drawn Calc: CPU time.
  const auto Cpu = [] {
    timespec T;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
  };
  std::vector<double> Clears, Undos;
  for (int Run = 0; Run < 5; ++Run) {
    double T0 = Cpu();
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::SelectAll);
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::DeleteChar);
    Settle();
    Clears.push_back(Cpu() - T0);
    T0 = Cpu();
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::Undo);
    Settle();
    Undos.push_back(Cpu() - T0);
  }
  if (Calc->Output != Result) QTextStream(stderr) << "undo lost the result\n";
  std::sort(Clears.begin(), Clears.end());
  std::sort(Undos.begin(), Undos.end());
  Out << "Ctrl+A, Delete of the " << Lines << "-line Calc, drawn (CPU, median): " << Clears[2] << " ms\n";
  Out << "undo of that, drawn (CPU, median): " << Undos[2] << " ms\n" << Qt::flush;

  // Emptied and pasted again, as a user tries column after column: the resident size stays.
  std::vector<double> Cycles;
  for (int Cycle = 0; Cycle < 5; ++Cycle) {
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::SelectAll);
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::DeleteChar);
    Settle();
    Calc->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
    Settle();
    Cycles.push_back(Rss());
  }
  Out << "resident bytes added per paste-and-clear cycle: "
      << (Cycles.back() - Cycles.front()) / (Cycles.size() - 1) << "\n"
      << Qt::flush;

  Form1->Action2->trigger();  // Delete Calc: into the undo store
  Settle();
  Out << "bytes per line of the same Calc in the undo store: " << (Rss() - Before) / Lines << "\n"
      << Qt::flush;
  QElapsedTimer Timer;
  Timer.start();
  Form1->Action5->trigger();  // Undelete, up to the drawn Calc
  Settle();
  Out << "undelete of the " << Lines << "-line Calc, drawn: " << double(Timer.nsecsElapsed()) / 1e6
      << " ms\n";
  if (Form1->ActiveFrame()->Output != Result) QTextStream(stderr) << "undelete lost the result\n";
  ShutDown();
  return 0;
}
