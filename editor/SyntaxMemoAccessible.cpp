// What a screen reader gets of the editor: its text with the caret and the selection, the
// name and description its owner gives it (a Calc: "Calc N" and its result), and events
// whenever any of them change (sent by the editor itself, see notifyAccessible*).
#include "editor/SyntaxMemo.h"

#include <QAccessibleWidget>

#include <algorithm>

#include "editor/SyntaxMemoPrivate.h"

class TSyntaxMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TSyntaxMemoAccessible(TSyntaxMemo* Memo) : QAccessibleWidget(Memo, QAccessible::EditableText) {
    // From now on somebody listens: the editor reports its edits.
    Memo->d->Accessible = true;
  }

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.editable = !memo()->isReadOnly();
    S.readOnly = memo()->isReadOnly();
    S.multiLine = true;
    S.selectableText = true;
    return S;
  }

  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Value) return memo()->toPlainText();
    return QAccessibleWidget::text(Type);
  }

  // Selection: the editor has at most one.
  void selection(int Index, int* Start, int* End) const override {
    *Start = *End = 0;
    if (Index != 0 || !memo()->HasSelection()) return;
    *Start = memo()->SelStart();
    *End = *Start + memo()->SelLength();
  }
  int selectionCount() const override { return memo()->HasSelection() ? 1 : 0; }
  void addSelection(int Start, int End) override { memo()->SetSelection(Start, End); }
  void removeSelection(int Index) override {
    if (Index == 0) memo()->ResetSelection();
  }
  void setSelection(int Index, int Start, int End) override {
    if (Index == 0) memo()->SetSelection(Start, End);
  }

  int cursorPosition() const override { return memo()->CaretStrPos(); }
  void setCursorPosition(int Position) override { memo()->SetCaretStrPos(Position); }

  // Offsets are the editor's: a line break is one character, read as "\n".
  QString text(int Start, int End) const override {
    Start = std::clamp(Start, 0, characterCount());
    End = std::clamp(End, Start, characterCount());
    return memo()->PlainText(Start, End - Start);
  }
  int characterCount() const override { return memo()->TextLength(); }

  QRect characterRect(int Offset) const override {
    TSyntaxMemo* M = memo();
    if (Offset < 0 || Offset >= M->TextLength()) return QRect();
    const int Line = M->LineOf(Offset);
    const int Col = Offset - M->OffsetOf(0, Line);
    const QPoint From = M->TextPosToPixels(Col, Line);
    const int To = Col < M->LineText(Line).size() ? M->TextPosToPixels(Col + 1, Line).x() : From.x() + 1;
    const QRect R(From, QSize(std::max(1, To - From.x()), M->LineHeight()));
    return QRect(M->viewport()->mapToGlobal(R.topLeft()), R.size());
  }
  int offsetAtPoint(const QPoint& Point) const override {
    TSyntaxMemo* M = memo();
    const QPoint Local = M->viewport()->mapFromGlobal(Point);
    if (!M->viewport()->rect().contains(Local)) return -1;
    const QPoint Pos = M->PixelsToTextPos(Local);
    return M->OffsetOf(Pos.x(), Pos.y());
  }
  void scrollToSubstring(int Start, int) override { memo()->SetCaretStrPos(Start); }
  // No attributes, the same over the whole text: one run. (An empty run at each offset made
  // Orca drop the last character of every line it read.)
  QString attributes(int, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    return QString();
  }

 private:
  TSyntaxMemo* memo() const { return static_cast<TSyntaxMemo*>(widget()); }
};

namespace {

QAccessibleInterface* accessibleFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("TSyntaxMemo")) {
    if (auto* Memo = qobject_cast<TSyntaxMemo*>(Object)) return new TSyntaxMemoAccessible(Memo);
  }
  return nullptr;
}

}  // namespace

void TSyntaxMemo::installAccessibleFactory() {
  static const bool Installed = (QAccessible::installFactory(accessibleFactory), true);
  Q_UNUSED(Installed);
}

void TSyntaxMemo::notifyAccessibleEdit(int Pos, const QString& Removed, const QString& Inserted) {
  if (!d->Accessible) return;
  if (Removed.isEmpty()) {
    QAccessibleTextInsertEvent E(this, Pos, Inserted);
    QAccessible::updateAccessibility(&E);
  } else if (Inserted.isEmpty()) {
    QAccessibleTextRemoveEvent E(this, Pos, Removed);
    QAccessible::updateAccessibility(&E);
  } else {
    QAccessibleTextUpdateEvent E(this, Pos, Removed, Inserted);
    QAccessible::updateAccessibility(&E);
  }
}

void TSyntaxMemo::notifyAccessibleCaret() {
  if (!d->Accessible) return;
  QAccessibleTextCursorEvent E(this, CaretStrPos());
  QAccessible::updateAccessibility(&E);
}

void TSyntaxMemo::notifyAccessibleSelection(int From, int To) {
  if (!d->Accessible) return;
  QAccessibleTextSelectionEvent E(this, From, To);
  E.setCursorPosition(CaretStrPos());
  QAccessible::updateAccessibility(&E);
}
