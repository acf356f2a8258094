#include <QApplication>

#include "main/Startup.h"

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  StartUp();
  const int Result = App.exec();
  ShutDown();
  return Result;
}
