// The Options dialog: every control applies the whole set of options the moment it changes.
// It owns none of the settings; OptionsExecute copies the controls into the engine and the
// main window.
#pragma once

#include <QDialog>

#include "options/OptionsTarget.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRatesEditor;
class TAnnouncer;
class TSpinEdit;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // Created hidden at start-up; FormCreate applies the defaults to the engine and to Target.
  TForm2(QWidget* parent, TOptionsTarget* Target);
  ~TForm2() override;

  QTabWidget* PageControl1 = nullptr;
  TAnnouncer* Announcer = nullptr;  // a list's new item, which Orca would not say

  // "General"
  QComboBox* ComboBox4 = nullptr;  // Font Size
  QComboBox* ComboBox5 = nullptr;  // Keypad Size
  QCheckBox* CheckBox7 = nullptr;  // "Assign Keypad-like layout ..." read by the Calcs at each key press
  QCheckBox* CheckBox8 = nullptr;  // "Don't save settngs on exit", always checked and disabled

  // "Format"
  QComboBox* ComboBox1 = nullptr;  // Decimal Separator
  QComboBox* ComboBox2 = nullptr;  // Currency Format
  QComboBox* ComboBox7 = nullptr;  // Thousand Separator

  // "Input": the six input rules, in the engine's order
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
            *CheckBox5 = nullptr, *CheckBox6 = nullptr;

  // "Output"
  QCheckBox* CheckBox9 = nullptr;   // Decimal Digits "Auto"
  TSpinEdit* SpinEdit1 = nullptr;   // 0..18
  QCheckBox* CheckBox10 = nullptr;  // Result Currency "Auto"
  QComboBox* ComboBox9 = nullptr;   // the five currency signs
  QGroupBox* RadioGroup1 = nullptr;  // "Metrtic Prefix"
  QButtonGroup* RadioGroup1Items = nullptr;  // ids 0..3: "None", "Auto", "k", "M"

  // "Money"
  TRatesEditor* RatesEditor = nullptr;  // SyntaxMemo1, SyntaxEdit1 and Button1

  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OptionsExecute();
  void ShowOptions();  // show non-modal, or raise if shown
  // Where the dialog opens so that it covers none of the Calcs it changes: right of the main
  // window, else left of it, else below it, kept inside the available area. Frame rectangles
  // in screen coordinates; the result is the dialog frame's top left corner.
  static QPoint BesidePosition(const QRect& mainFrame, const QSize& dialogFrame, const QRect& available);
  void OKBtnClick();
  void CancelBtnClick();

 public slots:
  void reject() override;  // Esc and closing the window only hide the dialog

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void PlaceBesideMainWindow();
  QPoint m_placedAt;           // where the dialog was last opened beside the main window
  bool m_placed = false;
  bool m_userPlaced = false;   // moved by the user: reopens where they left it, for this run
  void FormCreate();
  void BuildGeneralTab();
  void BuildFormatTab();
  void BuildInputTab();
  void BuildOutputTab();
  void BuildMoneyTab();

  TOptionsTarget* m_target;
};

extern TForm2* Form2;
