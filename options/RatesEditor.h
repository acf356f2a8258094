// The money rates editor of the Options dialog: a read-only memo with one rate per currency
// line, a one-line entry for the current line's rate and the button "Set".
#pragma once

#include "engine/Parser.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

class QPushButton;
class TForm2;
class TRatesEditor;

// Five fixed lines, "$€£¥₽" in the gutter; the caret moves but nothing can be selected.
class TRatesMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TRatesMemo(TRatesEditor* editor);

  int CurrentLine() const;
  void SetCurrentLine(int line);
  QString LineText(int line) const;
  void ReplaceLine(int line, const QString& text);
  int gutterWidth() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  friend class TRatesGutter;
  void paintGutter(QPaintEvent* event);
  void dropSelection();
  TRatesEditor* m_editor;
  QWidget* m_gutter;
};

// The rate entry: typed characters are filtered to a number written with ".".
class TRateEntry : public QLineEdit {
  Q_OBJECT
 public:
  explicit TRateEntry(TRatesEditor* editor);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TRatesEditor* m_editor;
  bool m_selectOnPress = false;  // the focus came by a mouse press not yet handled
};

class TRatesEditor : public QWidget {
  Q_OBJECT
 public:
  TRatesEditor(TForm2* form, QWidget* parent);

  TRatesMemo* SyntaxMemo1 = nullptr;
  TRateEntry* SyntaxEdit1 = nullptr;
  QPushButton* Button1 = nullptr;  // "Set"

  // The five lines in the order of CurrencySigns.
  QStringList Lines() const;
  // Typed-character filter: "," is taken as ".", anything outside "0123456789." dropped.
  static QString FilterTyped(const QString& typed);
  // True when the text reads as a rate: a decimal number written with ".".
  static bool RateFormat(const QString& text, Parser::Float* rate = nullptr);

  QString SyntaxMemo1GetLineNumberStr(int Line) const;
  void SyntaxMemo1CaretPosChanged();
  void SyntaxMemo1KeyDown(QKeyEvent* Key, bool& Handled);
  void SyntaxEdit1Change();
  void SyntaxEdit1KeyDown(QKeyEvent* Key, bool& Handled);
  void Button1Click();

 private:
  void UpdateSpokenNames();
  TForm2* m_form;
};
