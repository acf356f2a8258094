/*
 * Registers, once per process, an accessibility factory that gives each widget keyed as QComboBox
 * a flat interface: no children, a state saying whether its popup view is visible, and the current
 * item as its text. The static initialiser makes repeated calls install the factory only once.
 */
#include "options/ListAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>

#include "platform/AccessibleText.h"

namespace {

class TListAccessible : public TAccessibleText {
 public:
  explicit TListAccessible(QComboBox* List) : TAccessibleText(List, QAccessible::ComboBox) {}

  // The open popup is a window of its own; closed, the list is its current item.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.expandable = true;
    // Expanded follows the popup view's visibility; a list without a view reads as collapsed.
    S.expanded = list()->view() && list()->view()->isVisible();
    S.collapsed = !S.expanded;
    return S;
  }

 protected:
  QString SpokenText() const override { return list()->currentText(); }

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
