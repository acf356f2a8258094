/*
 * Creates the main window and then the Options dialog it owns; ShutDown deletes the main window,
 * which takes the dialog with it, and clears both pointers.
 */
#include "main/Startup.h"

#include <QApplication>
#include <QIcon>

#include "main/Main.h"
#include "options/Options.h"
#include "resources/Resources.h"

void StartUp() {
  QApplication::setApplicationName(QStringLiteral("Ventrel"));
  InitResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.svg")));
  Form1 = new TForm1;
  Form1->show();
  Form2 = new TForm2(Form1, Form1);
}

void ShutDown() {
  delete Form1;  // owns Form2
  Form1 = nullptr;
  Form2 = nullptr;
}
