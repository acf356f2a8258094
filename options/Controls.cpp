/*
 * Implements a two-digit number box that reports every text change and a check box whose caption
 * breaks at the space nearest its middle. Value reads the box's text rather than QSpinBox's value,
 * and fixup writes that bounded number back. The check box's size hint, painting and hit area all
 * work from the same wrapped caption.
 */
#include "options/Controls.h"

#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStylePainter>

TSpinEdit::TSpinEdit(int minimum, int maximum, QWidget* parent) : QSpinBox(parent) {
  setRange(minimum, maximum);
  lineEdit()->setMaxLength(2);
  // Seeded with the starting text so that the first Change fires only on a real edit.
  m_text = lineEdit()->text();
  // QSpinBox rewrites its text with the editor's signals blocked (arrows, leaving the box),
  // so typed text and value changes are both watched.
  connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::textMayHaveChanged);
  connect(this, &QSpinBox::textChanged, this, &TSpinEdit::textMayHaveChanged);
}

void TSpinEdit::textMayHaveChanged() {
  // Both connected signals and leaving the box can report the same text; comparing it with the
  // last reported text gives one Change per actual change.
  if (lineEdit()->text() == m_text) return;
  m_text = lineEdit()->text();
  emit Change();
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  QSpinBox::focusOutEvent(event);
  textMayHaveChanged();
}

int TSpinEdit::Value() const {
  bool ok = false;
  const int v = lineEdit()->text().toInt(&ok);
  // With a range of 1 to 20, for example, the text "35" reads 20 and an empty text reads 0, which
  // is bounded to 1.
  return ok ? qBound(minimum(), v, maximum()) : qBound(minimum(), 0, maximum());
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  if (input.size() > 2) return QValidator::Invalid;
  for (QChar c : input)
    if (!c.isDigit()) return QValidator::Invalid;
  return QValidator::Acceptable;
}

int TSpinEdit::valueFromText(const QString& text) const {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok ? v : 0;
}

void TSpinEdit::fixup(QString& input) const { input = QString::number(Value()); }

TWrapCheckBox::TWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QString TWrapCheckBox::wrappedText() const {
  const QString t = text();
  const QFontMetrics fm = fontMetrics();
  // Half the caption's pixel width; each space is scored by how far the text before it lies from
  // this point.
  const int half = fm.horizontalAdvance(t) / 2;
  int best = -1, bestDistance = 0;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i] != QLatin1Char(' ')) continue;
    const int distance = qAbs(fm.horizontalAdvance(t.left(i)) - half);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best < 0) return t;
  QString wrapped = t;
  wrapped[best] = QLatin1Char('\n');
  return wrapped;
}

QSize TWrapCheckBox::sizeHint() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QSize text = fontMetrics().size(Qt::TextShowMnemonic, wrappedText());
  return style()->sizeFromContents(QStyle::CT_CheckBox, &opt, text, this);
}

QSize TWrapCheckBox::minimumSizeHint() const { return sizeHint(); }

void TWrapCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text = wrappedText();
  p.drawControl(QStyle::CE_CheckBox, opt);
}

// A click anywhere in the widget, on either caption line, toggles the box.
bool TWrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }
