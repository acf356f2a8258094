/*
 * Registers, once per process, an accessibility factory for TRatesMemo whose text is each memo
 * line prefixed by its currency sign and a space. Cursor offsets are shifted by those
 * two-character prefixes in both directions, so a screen reader's positions match the text it
 * reads. Lines beyond the sign list get a blank where the sign would be.
 */
#include "options/RatesAccessible.h"

#include <QTextBlock>

#include <algorithm>

#include "engine/Parser.h"
#include "options/RatesEditor.h"
#include "platform/AccessibleText.h"

namespace {

// The memo's text as read: "$ 38.72\n€ 49.34\n...". Offsets differ from the memo's by the
// signs written before each line.
class TRatesMemoAccessible : public TAccessibleText {
 public:
  explicit TRatesMemoAccessible(TRatesMemo* Memo) : TAccessibleText(Memo, QAccessible::EditableText) {}

  QAccessible::State state() const override {
    QAccessible::State S = TAccessibleText::state();
    S.multiLine = true;
    return S;
  }
  int cursorPosition() const override {
    const QTextCursor C = memo()->textCursor();
    // Example: memo position 3 in the first line reads as 3 + prefix(1) = 5, after the sign and
    // its space.
    return C.position() + prefix(C.blockNumber() + 1);
  }
  void setCursorPosition(int Position) override {
    int Line = 0;
    // Advances while Position reaches the start of the next line's sign in read text, so Line ends
    // as the line holding Position.
    while (Line + 1 < memo()->document()->blockCount() &&
           Position >= memo()->document()->findBlockByNumber(Line + 1).position() + prefix(Line + 1))
      ++Line;
    const QTextBlock Block = memo()->document()->findBlockByNumber(Line);
    QTextCursor C = memo()->textCursor();
    // Clamped so an offset that falls on a line's sign lands at its start and one past its text
    // lands at its end.
    C.setPosition(Block.position() +
                  std::clamp(Position - Block.position() - prefix(Line + 1), 0, Block.length() - 1));
    memo()->setTextCursor(C);
  }

 protected:
  QString SpokenText() const override {
    const QString Signs = QString::fromStdU16String(Parser::CurrencySigns);
    QStringList Lines;
    for (int I = 0; I < memo()->document()->blockCount(); ++I)
      Lines << (I < Signs.size() ? QString(Signs[I]) : QStringLiteral(" ")) + QLatin1Char(' ') +
                   memo()->LineText(I);
    return Lines.join(QLatin1Char('\n'));
  }

 private:
  TRatesMemo* memo() const { return static_cast<TRatesMemo*>(widget()); }
  // The sign and the space written before each of the first Lines lines.
  static int prefix(int Lines) { return 2 * Lines; }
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
