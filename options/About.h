// The About box: the program's icon, name and the version read from its own version record.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner);

  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;  // the version string
  QPushButton* OKButton = nullptr;

 private:
  void FormCreate();
  void CentreOver(const QWidget* Owner);
};
