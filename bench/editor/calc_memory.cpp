// Memory of the desktop program per line of a huge Calc: resident size before and after
// pasting 1,000,000 lines of "12345.67" into a Calc, then after deleting that Calc into the
// undo store. Run by hand, never by the tests.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTextStream>

#include <malloc.h>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"

namespace {

// Resident memory of the process in bytes, after giving freed heap back to the system.
double Rss() {
  malloc_trim(0);
  QFile Statm(QStringLiteral("/proc/self/statm"));
  if (!Statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> Fields = Statm.readAll().split(' ');
  return Fields.size() > 1 ? Fields.at(1).toDouble() * 4096 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  StartUp();
  QApplication::processEvents();
  constexpr int Lines = 1000000;
  QApplication::clipboard()->setText(QStringLiteral("12345.67\n").repeated(Lines - 1) + QStringLiteral("12345.67"));
  QApplication::processEvents();
  TFrame1* Calc = Form1->FrameByIndex(0);
  Calc->Activate();
  const double Before = Rss();
  Calc->SyntaxMemo1->ExecCommand(TEditorCommand::Paste);
  QApplication::processEvents();
  Form1->repaint();
  const double Pasted = Rss();
  QTextStream Out(stdout);
  if (Calc->SyntaxMemo1->LineCount() != Lines) {
    QTextStream(stderr) << "paste failed\n";
    return 1;
  }
  Out << "result " << Calc->Output << "\n";
  Out << "bytes per line of a Calc: " << (Pasted - Before) / Lines << "\n";
  Form1->Action2->trigger();  // Delete Calc: into the undo store
  QApplication::processEvents();
  Out << "bytes per line of the same Calc in the undo store: " << (Rss() - Before) / Lines << "\n";
  ShutDown();
  return 0;
}
