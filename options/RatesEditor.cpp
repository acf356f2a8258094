/*
 * Builds the Money tab's rates editor: a read-only memo with one rate per line, a gutter painting
 * each line's currency sign, an entry holding the current line's rate, and a Set button. Moving
 * the memo caret copies that line into the entry; typing there is filtered to digits and a period.
 * Set trims the entry, writes it into the memo line and calls the dialog's OptionsExecute, which
 * sets the engine's rates from each line that parses. Enter moves between memo and entry or sets,
 * and Escape cancels the dialog.
 */
#include "options/RatesEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "engine/Parser.h"
#include "options/Options.h"
#include "options/RatesAccessible.h"
#include "platform/AccessibleText.h"

namespace {

// "$€£¥₽": the order of the lines, the gutter and the rates.
QString Signs() { return QString::fromStdU16String(Parser::CurrencySigns); }

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Blanks and control characters, as trimmed from both ends of a rate before it is set.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; }

}  // namespace

// A child of the memo painted by it; the memo keeps it over the left viewport margin.
class TRatesGutter : public QWidget {
 public:
  explicit TRatesGutter(TRatesMemo* memo) : QWidget(memo), m_memo(memo) {}
  // Zero height: resizeEvent gives it the memo's height.
  QSize sizeHint() const override { return {m_memo->gutterWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { m_memo->paintGutter(event); }
  void mousePressEvent(QMouseEvent* event) override {
    // A click beside a line picks that line, as a click on its text would.
    const QTextCursor c = m_memo->cursorForPosition(QPoint(0, int(event->position().y())));
    m_memo->SetCurrentLine(c.blockNumber());
    m_memo->setFocus(Qt::MouseFocusReason);
  }

 private:
  TRatesMemo* m_memo;
};

// ---- TRatesMemo

TRatesMemo::TRatesMemo(TRatesEditor* editor) : QPlainTextEdit(editor), m_editor(editor) {
  // Installed before any memo or entry interface is made, as an interface once made is kept.
  InstallRatesAccessible();
  InstallLineEditAccessible();  // the rate entry
  setObjectName(QStringLiteral("SyntaxMemo1"));
  QStringList lines;
  // One line per default rate, in the order of CurrencySigns.
  for (const char16_t* rate : Parser::DefaultRates) lines << QString::fromUtf16(rate);
  setPlainText(lines.join(QLatin1Char('\n')));
  setReadOnly(true);
  // The caret must show and follow keys and clicks over read-only text.
  setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  setUndoRedoEnabled(false);
  // Tab leaves the memo instead of being inserted, moving on to the entry.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No scroll bars: sizeHint makes every line fit.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  m_gutter = new TRatesGutter(this);
  // The left margin leaves room for the gutter; changeEvent resets it when the font changes.
  setViewportMargins(gutterWidth(), 0, 0, 0);

  // Keeps the memo free of selections, so the caret always names one line.
  connect(this, &QPlainTextEdit::selectionChanged, this, &TRatesMemo::dropSelection);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    viewport()->update();
    m_gutter->update();
    m_editor->SyntaxMemo1CaretPosChanged();
  });
  // Scrolls the gutter with the text, or repaints only the strip that changed.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0)
      m_gutter->scroll(0, dy);
    else
      m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
  });
}

int TRatesMemo::CurrentLine() const { return textCursor().blockNumber(); }

void TRatesMemo::SetCurrentLine(int line) {
  // Out-of-range lines are clamped to the first or last, and the caret goes to the line's start.
  const QTextBlock block = document()->findBlockByNumber(qBound(0, line, document()->blockCount() - 1));
  QTextCursor c = textCursor();
  c.setPosition(block.position());
  setTextCursor(c);
}

QString TRatesMemo::LineText(int line) const { return document()->findBlockByNumber(line).text(); }

// Lines that do not exist are ignored. Writing through a QTextCursor changes the text even though
// the widget is read-only.
void TRatesMemo::ReplaceLine(int line, const QString& text) {
  const QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor c(block);
  // Selects from the line's start to its end, so the whole line is replaced and the line break
  // stays.
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(text);
}

int TRatesMemo::gutterWidth() const {
  int widest = 0;
  for (QChar sign : Signs()) widest = qMax(widest, fontMetrics().horizontalAdvance(sign));
  // The widest sign plus one average character and 4 pixels of spacing.
  return widest + fontMetrics().averageCharWidth() + 4;
}

QSize TRatesMemo::sizeHint() const {
  // Exactly the five lines, so nothing ever needs to scroll. The last block already
  // carries the bottom document margin; the top one is added here, and the one pixel that
  // QPlainTextEdit keeps back before it calls the last line fully visible.
  qreal lines = 0;
  for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
    lines += blockBoundingRect(b).height();
  const QMargins m = contentsMargins();
  // Rounded up after adding the top margin, then the one pixel and the frame's margins.
  const int h = qCeil(lines + document()->documentMargin()) + 1 + m.top() + m.bottom();
  // Room for the gutter and about twelve average characters of rate.
  const int w = gutterWidth() + fontMetrics().averageCharWidth() * 12 + m.left() + m.right();
  return {w, h};
}

// Equal to sizeHint, so the layout cannot squeeze lines out of view.
QSize TRatesMemo::minimumSizeHint() const { return sizeHint(); }

void TRatesMemo::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  // The editor sees each key first; only keys it leaves unhandled reach QPlainTextEdit.
  m_editor->SyntaxMemo1KeyDown(event, handled);
  if (handled) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TRatesMemo::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect cr = contentsRect();
  // The gutter covers the contents area's left strip for its full height.
  m_gutter->setGeometry(cr.left(), cr.top(), gutterWidth(), cr.height());
}

void TRatesMemo::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  // The frame around the current line is drawn only while the memo has focus.
  if (!hasFocus()) return;
  QPainter p(viewport());
  const QRectF line = blockBoundingGeometry(textCursor().block()).translated(contentOffset());
  p.setPen(palette().color(QPalette::Highlight));
  // Half-pixel offsets keep the one-pixel frame inside the line without blurring.
  p.drawRect(QRectF(0.5, line.top() + 0.5, viewport()->width() - 1.0, line.height() - 1.0));
}

void TRatesMemo::paintGutter(QPaintEvent* event) {
  QPainter p(m_gutter);
  p.fillRect(event->rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    const QRectF r = blockBoundingGeometry(b).translated(contentOffset());
    // Stops at the first block below the area to repaint.
    if (r.top() > event->rect().bottom()) break;
    const QRectF cell(0, r.top(), m_gutter->width(), r.height());
    p.drawText(cell, Qt::AlignCenter, m_editor->SyntaxMemo1GetLineNumberStr(b.blockNumber()));
  }
}

void TRatesMemo::dropSelection() {
  QTextCursor c = textCursor();
  // Returns at once when nothing is selected; this also ends the second call that setTextCursor
  // below triggers.
  if (!c.hasSelection()) return;
  c.clearSelection();
  setTextCursor(c);
  // Select-all moves the caret without reporting it; the entry must follow.
  m_editor->SyntaxMemo1CaretPosChanged();
}

void TRatesMemo::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    setViewportMargins(gutterWidth(), 0, 0, 0);
    // sizeHint depends on the font, so the layout must ask again.
    updateGeometry();
  }
}

void TRatesMemo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // Repaints to add or remove the current line's frame.
  viewport()->update();
}

void TRatesMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  viewport()->update();
}

// Read-only with nothing to select: the standard menu would offer only dead entries.
void TRatesMemo::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// Ignored so the wheel goes to the parent; the memo never needs to scroll.
void TRatesMemo::wheelEvent(QWheelEvent* event) { event->ignore(); }

// ---- TRateEntry

TRateEntry::TRateEntry(TRatesEditor* editor) : QLineEdit(editor), m_editor(editor) {
  setObjectName(QStringLiteral("SyntaxEdit1"));
}

void TRateEntry::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  // Enter and Escape go to the editor first.
  m_editor->SyntaxEdit1KeyDown(event, handled);
  if (handled) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    event->accept();  // the entry keeps no undo
    return;
  }
  const QString typed = event->text();
  // Shortcuts (paste among them) are no typed characters.
  bool printable =
      !typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  for (QChar c : typed) printable = printable && c.isPrint();
  if (printable) {
    event->accept();
    // Example: typing "1,5a" keeps "1.5"; if nothing is kept the key is still consumed.
    const QString kept = TRatesEditor::FilterTyped(typed);
    if (!kept.isEmpty()) insert(kept);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TRateEntry::inputMethodEvent(QInputMethodEvent* event) {
  // Characters committed by an input method are typed characters too.
  if (!event->commitString().isEmpty()) {
    // The preedit text and attributes pass on unchanged; only the committed text is filtered.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(TRatesEditor::FilterTyped(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void TRateEntry::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // The whole rate is selected on focus, so typing replaces it.
  selectAll();
  // The press that gave the focus comes next and would put the caret where it landed.
  m_selectOnPress = event->reason() == Qt::MouseFocusReason;
}

void TRateEntry::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  // Reselects after the focusing click, which would otherwise leave just a caret; later clicks
  // place the caret normally.
  if (m_selectOnPress) selectAll();
  m_selectOnPress = false;
}

void TRateEntry::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // Undo and redo are removed to match the key handler, which swallows their shortcuts.
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-undo") || a->objectName() == QLatin1String("edit-redo"))
      menu->removeAction(a);
  // The menu deletes itself once closed, since nothing else keeps it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- TRatesEditor

TRatesEditor::TRatesEditor(TForm2* form, QWidget* parent) : QWidget(parent), m_form(form) {
  SyntaxMemo1 = new TRatesMemo(this);
  SyntaxEdit1 = new TRateEntry(this);
  // Enabled by SyntaxEdit1Change only when the entry holds a new, valid rate.
  Button1 = new QPushButton(QStringLiteral("Set"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setEnabled(false);
  SyntaxMemo1->setAccessibleName(QStringLiteral("Money rates"));
  SyntaxEdit1->setAccessibleDescription(QStringLiteral("Rate of the chosen line, written with a period"));
  Button1->setAccessibleDescription(QStringLiteral("Sets the rate of the chosen line"));

  auto* entryRow = new QHBoxLayout;
  entryRow->addWidget(SyntaxEdit1, 1);
  entryRow->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SyntaxMemo1);
  layout->addLayout(entryRow);

  connect(SyntaxEdit1, &QLineEdit::textChanged, this, &TRatesEditor::SyntaxEdit1Change);
  connect(Button1, &QPushButton::clicked, this, &TRatesEditor::Button1Click);
  // Memo, entry, then Set.
  setTabOrder(SyntaxMemo1, SyntaxEdit1);
  setTabOrder(SyntaxEdit1, Button1);
}

QStringList TRatesEditor::Lines() const {
  QStringList lines;
  // One string per memo block; a trailing empty line counts too.
  for (int i = 0; i < SyntaxMemo1->document()->blockCount(); ++i) lines << SyntaxMemo1->LineText(i);
  return lines;
}

QString TRatesEditor::FilterTyped(const QString& typed) {
  QString kept;
  for (QChar c : typed) {
    // A comma becomes a period, so "2,5" keeps "2.5"; other characters are dropped.
    if (c == QLatin1Char(',')) c = QLatin1Char('.');
    if (QStringLiteral("0123456789.").contains(c)) kept += c;
  }
  return kept;
}

bool TRatesEditor::RateFormat(const QString& text, Parser::Float* rate) {
  Parser::Float value = 0;
  if (!Parser::ParseDecimal(text.toStdU16String(), value)) return false;
  // rate may be null when only validity is wanted, as in SyntaxEdit1Change.
  if (rate) *rate = value;
  return true;
}

QString TRatesEditor::SyntaxMemo1GetLineNumberStr(int Line) const {
  const QString signs = Signs();
  // Lines beyond the signs get an empty string.
  return Line >= 0 && Line < signs.size() ? QString(signs[Line]) : QString();
}

void TRatesEditor::SyntaxMemo1CaretPosChanged() {
  if (!SyntaxEdit1) return;  // the memo reports caret moves while it is being built
  SyntaxEdit1->setText(SyntaxMemo1->LineText(SyntaxMemo1->CurrentLine()));
  UpdateSpokenNames();
}

// The signs are drawn in the gutter only, so a screen reader would read bare numbers: the
// memo's description reads every line with its sign, and the entry names its line's sign.
void TRatesEditor::UpdateSpokenNames() {
  QStringList lines;
  const QStringList rates = Lines();
  for (int i = 0; i < rates.size(); ++i)
    lines << SyntaxMemo1GetLineNumberStr(i) + QLatin1Char(' ') + rates[i];
  // For example "$ 38.72, € 49.34": each line read with its sign.
  SyntaxMemo1->setAccessibleDescription(lines.join(QStringLiteral(", ")));
  SyntaxEdit1->setAccessibleName(QStringLiteral("Rate of ") +
                                 SyntaxMemo1GetLineNumberStr(SyntaxMemo1->CurrentLine()));
}

void TRatesEditor::SyntaxMemo1KeyDown(QKeyEvent* Key, bool& Handled) {
  // Enter in the memo goes to the entry to edit the current line's rate.
  if (IsEnter(Key)) {
    SyntaxEdit1->setFocus(Qt::OtherFocusReason);
    Handled = true;
  } else if (Key->key() == Qt::Key_Escape) {
    // Escape hides the whole dialog, as Cancel does.
    m_form->CancelBtnClick();
    Handled = true;
  }
}

void TRatesEditor::SyntaxEdit1Change() {
  const QString text = SyntaxEdit1->text();
  // Set is offered only for text that differs from the current line and parses; retyping the same
  // rate leaves it off.
  Button1->setEnabled(text != SyntaxMemo1->LineText(SyntaxMemo1->CurrentLine()) && RateFormat(text));
}

void TRatesEditor::SyntaxEdit1KeyDown(QKeyEvent* Key, bool& Handled) {
  if (IsEnter(Key)) {
    // Enter sets a changed rate, otherwise returns to the memo.
    if (Button1->isEnabled())
      Button1Click();
    else
      SyntaxMemo1->setFocus(Qt::OtherFocusReason);
    Handled = true;
  } else if (Key->key() == Qt::Key_Escape) {
    m_form->CancelBtnClick();
    Handled = true;
  }
}

void TRatesEditor::Button1Click() {
  QString text = SyntaxEdit1->text();
  // Blanks and control characters are trimmed from both ends: " 38.5\t" becomes "38.5".
  int first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  text = text.mid(first, last - first);
  SyntaxMemo1->ReplaceLine(SyntaxMemo1->CurrentLine(), text);
  UpdateSpokenNames();
  // Compares the entry with the rewritten line again, which usually turns Set off.
  SyntaxEdit1Change();
  // Applies every option at once, which sets the rates from every line that parses.
  m_form->OptionsExecute();
  // Focus leaves the entry and goes to the tab control.
  m_form->PageControl1->setFocus(Qt::OtherFocusReason);
}
