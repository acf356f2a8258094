// Two small controls the Options dialog needs and Qt lacks.
#pragma once

#include <QCheckBox>
#include <QSpinBox>

// Whole-number box of at most two digits. Any text applies at once (not a number reads 0,
// out of range reads the nearest bound); leaving the box writes the bounded number back.
class TSpinEdit : public QSpinBox {
  Q_OBJECT
 public:
  TSpinEdit(int minimum, int maximum, QWidget* parent);

  int Value() const;  // what the text shows, bounded to the range

 signals:
  void Change();  // every change of the text

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void textMayHaveChanged();
  QString m_text;  // the text last reported by Change
};

// A check box whose caption wraps over two lines, broken at the word nearest the middle.
class TWrapCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  TWrapCheckBox(const QString& text, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QString wrappedText() const;
};
