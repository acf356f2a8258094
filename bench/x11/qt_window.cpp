// The floor for the desktop program's start-up: the least a Qt Widgets program does to show a
// window. ./benchmark times both from exec to the window mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.resize(362, 343);
  Window.setWindowTitle(QStringLiteral("Window"));
  Window.show();
  return App.exec();
}
