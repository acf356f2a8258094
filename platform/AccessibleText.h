// TAccessibleText: what a screen reader reads of a widget's text, whole. The text comes from
// the subclass; offsets, lines and the attribute run are answered here once. Read-only unless
// a subclass gives the caret and the selection.
//
// The attribute run matters: an empty run at each offset (Qt's own answer for line edits and
// spin boxes) makes Orca drop the last character of what it reads, "38.7" for 38.72.
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

class TAccessibleText : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  TAccessibleText(QWidget* Widget, QAccessible::Role Role);

  void* interface_cast(QAccessible::InterfaceType Type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text Type) const override;  // the value is the whole text

  QString text(int Start, int End) const override;
  int characterCount() const override;
  QString textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int* Start, int* End) const override;
  QString attributes(int Offset, int* Start, int* End) const override;

  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}

  // No attributes anywhere: one run over the whole text, for every text interface here.
  static void WholeRun(int Length, int* Start, int* End) {
    *Start = 0;
    *End = Length;
  }

 protected:
  virtual QString SpokenText() const = 0;
};

// Every line edit, and the spin boxes through theirs, read with the whole-text run. Installed
// before the first such widget is read: an interface, once made, is kept.
void InstallLineEditAccessible();
