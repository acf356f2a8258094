#include "options/RatesAccessible.h"

#include <QAccessibleWidget>
#include <QTextBlock>

#include <algorithm>

#include "engine/Parser.h"
#include "options/RatesEditor.h"

namespace {

// The memo's text as read: "$ 38.72\n€ 49.34\n...". Offsets differ from the memo's by the
// signs written before each line.
class TRatesMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TRatesMemoAccessible(TRatesMemo* Memo) : QAccessibleWidget(Memo, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.readOnly = true;
    S.multiLine = true;
    S.selectableText = true;
    return S;
  }
  QString text(QAccessible::Text Type) const override {
    if (Type == QAccessible::Value) return spoken();
    return QAccessibleWidget::text(Type);
  }

  QString text(int Start, int End) const override {
    const QString T = spoken();
    Start = std::clamp(Start, 0, int(T.size()));
    End = std::clamp(End < 0 ? int(T.size()) : End, Start, int(T.size()));
    return T.mid(Start, End - Start);
  }
  int characterCount() const override { return int(spoken().size()); }
  // A line is read without its line break.
  QString textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int* Start, int* End) const override {
    if (Type != QAccessible::LineBoundary) return QAccessibleTextInterface::textAtOffset(Offset, Type, Start, End);
    const QString T = spoken();
    Offset = std::clamp(Offset, 0, int(T.size()));
    *Start = int(T.lastIndexOf(QLatin1Char('\n'), Offset - 1)) + 1;
    const int Break = int(T.indexOf(QLatin1Char('\n'), Offset));
    *End = Break < 0 ? int(T.size()) : Break;
    return T.mid(*Start, *End - *Start);
  }
  int cursorPosition() const override {
    const QTextCursor C = memo()->textCursor();
    return C.position() + prefix(C.blockNumber() + 1);
  }
  void setCursorPosition(int Position) override {
    int Line = 0;
    while (Line + 1 < memo()->document()->blockCount() &&
           Position >= memo()->document()->findBlockByNumber(Line + 1).position() + prefix(Line + 1))
      ++Line;
    const QTextBlock Block = memo()->document()->findBlockByNumber(Line);
    QTextCursor C = memo()->textCursor();
    C.setPosition(Block.position() + std::clamp(Position - Block.position() - prefix(Line + 1), 0, Block.length() - 1));
    memo()->setTextCursor(C);
  }
  void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // No attributes, the same over the whole text: one run.
  QString attributes(int, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    return QString();
  }

 private:
  TRatesMemo* memo() const { return static_cast<TRatesMemo*>(widget()); }
  // The sign and the space written before each of the first Lines lines.
  static int prefix(int Lines) { return 2 * Lines; }
  QString spoken() const {
    const QString Signs = QString::fromStdU16String(Parser::CurrencySigns);
    QStringList Lines;
    for (int I = 0; I < memo()->document()->blockCount(); ++I)
      Lines << (I < Signs.size() ? QString(Signs[I]) : QStringLiteral(" ")) + QLatin1Char(' ') + memo()->LineText(I);
    return Lines.join(QLatin1Char('\n'));
  }
};

QAccessibleInterface* ratesFactory(const QString& Key, QObject* Object) {
  if (Key == QLatin1String("TRatesMemo")) return new TRatesMemoAccessible(static_cast<TRatesMemo*>(Object));
  return nullptr;
}

}  // namespace

void InstallRatesAccessible() {
  static const bool Installed = (QAccessible::installFactory(ratesFactory), true);
  Q_UNUSED(Installed);
}
