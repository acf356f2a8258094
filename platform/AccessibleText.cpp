/*
 * Supplies screen-reader text interfaces: a base that answers whole-text, range, line and
 * attribute queries from the subclass's SpokenText, and two local subclasses that pass caret,
 * selection, editing and value calls to a line edit or spin box. A factory registered once by
 * InstallLineEditAccessible makes these for QLineEdit and QSpinBox objects. Each query reads the
 * text from the widget again, so nothing is cached between calls.
 */
#include "platform/AccessibleText.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

TAccessibleText::TAccessibleText(QWidget* Widget, QAccessible::Role Role) : QAccessibleWidget(Widget, Role) {}

void* TAccessibleText::interface_cast(QAccessible::InterfaceType Type) {
  // The text interface is this object itself; every other interface type falls back to the
  // widget's default.
  if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(Type);
}

QAccessible::State TAccessibleText::state() const {
  QAccessible::State S = QAccessibleWidget::state();
  // The base reports fixed read-only selectable text whatever the widget; an editable subclass
  // builds its own state instead.
  S.readOnly = true;
  S.selectableText = true;
  return S;
}

QString TAccessibleText::text(QAccessible::Text Type) const {
  if (Type == QAccessible::Value) return SpokenText();
  return QAccessibleWidget::text(Type);
}

QString TAccessibleText::text(int Start, int End) const {
  const QString T = SpokenText();
  Start = std::clamp(Start, 0, int(T.size()));
  // A negative End means the end of the text, and End is never below Start: on "38.72", text(1,
  // -1) gives "8.72" and text(5, 2) gives an empty string.
  End = std::clamp(End < 0 ? int(T.size()) : End, Start, int(T.size()));
  return T.mid(Start, End - Start);
}

int TAccessibleText::characterCount() const { return int(SpokenText().size()); }

// A line is read without its line break.
QString TAccessibleText::textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int* Start,
                                      int* End) const {
  // Only line boundaries are answered here; characters, words and other units use Qt's default.
  if (Type != QAccessible::LineBoundary)
    return QAccessibleTextInterface::textAtOffset(Offset, Type, Start, End);
  const QString T = SpokenText();
  Offset = std::clamp(Offset, 0, int(T.size()));
  *Start = int(T.lastIndexOf(QLatin1Char('\n'), Offset - 1)) + 1;
  // The line ends at the next break at or after Offset, or at the text's end: in "1\n2", Offset 2
  // gives Start 2, End 3 and "2".
  const int Break = int(T.indexOf(QLatin1Char('\n'), Offset));
  *End = Break < 0 ? int(T.size()) : Break;
  return T.mid(*Start, *End - *Start);
}

QString TAccessibleText::attributes(int, int* Start, int* End) const {
  // The offset is ignored and an empty attribute string is returned for the single run.
  WholeRun(characterCount(), Start, End);
  return QString();
}

namespace {

// A line edit as Qt reads it (caret, selection, the text or its mask), with the whole-text
// run. Shown is the widget the screen reader sees: the line edit, or the spin box around it.
class TLineEditAccessible : public TAccessibleText, public QAccessibleEditableTextInterface {
 public:
  TLineEditAccessible(QWidget* Shown, QLineEdit* Edit, QAccessible::Role Role)
      : TAccessibleText(Shown, Role), m_edit(Edit) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    // A read-only edit is offered no editable-text interface, so a screen reader cannot try to
    // edit it.
    if (Type == QAccessible::EditableTextInterface && !m_edit->isReadOnly())
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return TAccessibleText::interface_cast(Type);
  }
  QAccessible::State state() const override {
    // Built from the widget's state rather than the base's fixed read-only one, so readOnly and
    // editable follow the edit; any echo mode other than Normal counts as a password field.
    QAccessible::State S = QAccessibleWidget::state();
    S.readOnly = m_edit->isReadOnly();
    S.editable = !S.readOnly;
    S.passwordEdit = m_edit->echoMode() != QLineEdit::Normal;
    S.selectableText = true;
    return S;
  }

  int cursorPosition() const override { return m_edit->cursorPosition(); }
  void setCursorPosition(int Position) override { m_edit->setCursorPosition(Position); }
  void selection(int Index, int* Start, int* End) const override {
    *Start = *End = 0;
    // Only selection 0 exists; its end is its start plus the selected text's length.
    if (Index != 0 || !m_edit->hasSelectedText()) return;
    *Start = m_edit->selectionStart();
    *End = *Start + int(m_edit->selectedText().size());
  }
  int selectionCount() const override { return m_edit->hasSelectedText() ? 1 : 0; }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int Index) override {
    if (Index == 0) m_edit->deselect();
  }
  void setSelection(int Index, int Start, int End) override {
    // QLineEdit takes a start and a length, hence End minus Start.
    if (Index == 0) m_edit->setSelection(Start, End - Start);
  }

  void deleteText(int Start, int End) override { replaceText(Start, End, QString()); }
  void insertText(int Offset, const QString& Text) override { replaceText(Offset, Offset, Text); }
  // Insertion and deletion come through here; both offsets are clamped, End never before Start,
  // and the whole text is set again: replacing 2..3 of "38.72" with "," gives "38,72".
  void replaceText(int Start, int End, const QString& Text) override {
    QString T = m_edit->text();
    Start = std::clamp(Start, 0, int(T.size()));
    End = std::clamp(End, Start, int(T.size()));
    m_edit->setText(T.replace(Start, End - Start, Text));
  }

 protected:
  // A masked entry reads as its mask characters, as it shows.
  QString SpokenText() const override { return m_edit->displayText(); }

 private:
  QLineEdit* m_edit;
};

// A spin box: its line edit's text, and its number as the value.
class TSpinBoxAccessible : public TLineEditAccessible, public QAccessibleValueInterface {
 public:
  TSpinBoxAccessible(QSpinBox* Box, QLineEdit* Edit) : TLineEditAccessible(Box, Edit, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return TLineEditAccessible::interface_cast(Type);
  }
  // The line edit inside is read through the box.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QVariant currentValue() const override { return box()->value(); }
  // A value that does not convert reads as 0, which the box then keeps within its own range.
  void setCurrentValue(const QVariant& Value) override { box()->setValue(Value.toInt()); }
  QVariant maximumValue() const override { return box()->maximum(); }
  QVariant minimumValue() const override { return box()->minimum(); }
  QVariant minimumStepSize() const override { return box()->singleStep(); }

 private:
  // widget() is the box passed to the constructor as Shown.
  QSpinBox* box() const { return static_cast<QSpinBox*>(widget()); }
};

QAccessibleInterface* lineEditFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("QLineEdit")) {
    auto* Edit = static_cast<QLineEdit*>(Object);
    // A spin box's line edit is read through the box, as Qt does.
    if (qobject_cast<QAbstractSpinBox*>(Edit->parentWidget())) return nullptr;
    return new TLineEditAccessible(Edit, Edit, QAccessible::EditableText);
  }
  if (Key == QLatin1String("QSpinBox")) {
    auto* Box = static_cast<QSpinBox*>(Object);
    // A spin box without a line edit child gets no interface from this factory.
    if (auto* Edit = Box->findChild<QLineEdit*>()) return new TSpinBoxAccessible(Box, Edit);
  }
  return nullptr;
}

}  // namespace

void InstallLineEditAccessible() {
  // The static's initializer runs on the first call only, so the factory is registered once
  // however often this is called.
  static const bool Installed = (QAccessible::installFactory(lineEditFactory), true);
  Q_UNUSED(Installed);
}
