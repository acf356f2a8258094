#include "options/ListAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include <algorithm>

namespace {

class TListAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TListAccessible(QComboBox* List) : QAccessibleWidget(List, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  // The open popup is a window of its own; closed, the list is its current item.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.expandable = true;
    S.expanded = list()->view() && list()->view()->isVisible();
    S.collapsed = !S.expanded;
    return S;
  }
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Value) return list()->currentText();
    return QAccessibleWidget::text(Type);
  }

  QString text(int Start, int End) const override {
    const QString T = list()->currentText();
    Start = std::clamp(Start, 0, int(T.size()));
    End = std::clamp(End < 0 ? int(T.size()) : End, Start, int(T.size()));
    return T.mid(Start, End - Start);
  }
  int characterCount() const override { return int(list()->currentText().size()); }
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
  QString attributes(int Offset, int* Start, int* End) const override {
    *Start = *End = Offset;
    return QString();
  }

 private:
  QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* listFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("QComboBox")) return new TListAccessible(static_cast<QComboBox*>(Object));
  return nullptr;
}

}  // namespace

void InstallListAccessible() {
  static const bool Installed = (QAccessible::installFactory(listFactory), true);
  Q_UNUSED(Installed);
}
