#include <QApplication>

#include "main/Startup.h"

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  // Wayland compositors and docks match the window to the installed desktop entry by this.
  QGuiApplication::setDesktopFileName(QStringLiteral(VENTREL_APP_ID));
  StartUp();
  const int Result = App.exec();
  ShutDown();
  return Result;
}
