// The shared highlighter of the Calc editors (formats and ordered token rules) and the
// shared overlay styles drawn over ranges of their text.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <stdexcept>

class QPainter;
class QRectF;

// Which attributes of a format or style apply.
enum class TFormatType {
  ColorOnly,       // text and background colours; the font stays
  CustomFont,      // font name, size, style and text colour
  BackgroundOnly,  // background and borders (an underline); the text keeps its font
};

enum class TVertAlignment { Baseline, Bottom };

struct TSyntFormat {
  QString DisplayName;
  TFormatType FormatType = TFormatType::CustomFont;
  QFont Font;
  QColor FontColor;
  QColor BgColor;  // invalid: transparent
  TVertAlignment VertAlignment = TVertAlignment::Baseline;

  // Font (for custom-font formats) and pen colour onto the painter.
  void ApplyTo(QPainter& Painter) const;
};

// An overlay style. "Error" draws a wavy underline; "Empty" is a custom font.
struct TSyntStyle {
  QString DisplayName;
  TFormatType FormatType = TFormatType::BackgroundOnly;
  QFont Font;
  QColor FontColor;
  QColor BgColor;            // invalid: none
  QColor UnderlineColor;     // invalid: none
  bool WavyUnderline = false;

  void ApplyTo(QPainter& Painter) const;
  // Background, then the underline along the bottom of Rect (one row of one range).
  void DrawRange(QPainter& Painter, const QRectF& Rect) const;
};

// Raised by a lookup of a format or style with a name that none has.
class EStyleNotFound : public std::logic_error {
 public:
  EStyleNotFound() : std::logic_error("Style-by-name not found") {}
};

// Hook slots of the rule engine for custom character classes. The class-letter hook says
// whether "\<letter>" names a custom class; the membership hook returns true when it handled
// the class and then sets Member. Both may be null.
using TClassLetterHook = bool (*)(char16_t Letter);
using TClassMemberHook = bool (*)(char16_t Letter, char16_t C, bool& Member);
extern TClassLetterHook SyntClassLetterHook;
extern TClassMemberHook SyntClassMemberHook;

// The Calc rules' two custom classes, for those slots: "\v" holds the engine's value
// characters and "\o" its operator characters, so the highlighter reads text as the engine
// does.
bool IsCalcClass(char16_t Letter);
bool CalcClassContains(char16_t Letter, char16_t C, bool& Member);

// A tiny anchored matcher: atoms "\x" (custom class via the hooks, else \d \s \w, else the
// literal), ".", literal chars; quantifiers + * ? (greedy, no backtracking into the atom).
class TSyntExpression {
 public:
  explicit TSyntExpression(const QString& Source = QString());
  const QString& Source() const { return m_source; }
  // Length of the match anchored at Pos (0: no match or empty match).
  int Match(const QString& Text, int Pos) const;

 private:
  struct TAtom;
  void compile() const;
  QString m_source;
  mutable std::shared_ptr<QVector<TAtom>> m_atoms;  // compiled on first match
};

struct TSyntRule {
  QString DisplayName;
  QString StyleName;
  TSyntExpression Expression;
  int FormatIndex = -1;  // resolved from StyleName
};

struct TSyntToken {
  int Start = 0;
  int Length = 0;
  int FormatIndex = 0;
  bool operator==(const TSyntToken& O) const {
    return Start == O.Start && Length == O.Length && FormatIndex == O.FormatIndex;
  }
};

// One line as it is drawn: its tokens and where each character starts, from the line's left
// edge. Xs has one entry more than the line has characters; the last is the line's width.
struct TSyntLine {
  QVector<TSyntToken> Tokens;
  QVector<qreal> Xs;
  qreal Width() const { return Xs.isEmpty() ? 0 : Xs.last(); }
};

class TSyntAnalyzer : public QObject {
  Q_OBJECT
 public:
  enum FormatPosition { MarkedBlock = 0, Value = 1, Operator = 2, Comment = 3 };

  explicit TSyntAnalyzer(QObject* Parent = nullptr);

  int FormatCount() const { return m_formats.size(); }
  const TSyntFormat& Format(int Index) const { return m_formats.at(Index); }
  // Exact, case-sensitive; throws EStyleNotFound.
  const TSyntFormat& FormatByName(const QString& Name) const;
  int FormatIndex(const QString& Name) const;  // -1 when missing
  int DefaultFormatIndex() const { return Operator; }
  QString DefaultStyleName() const { return m_formats.at(Operator).DisplayName; }
  int MarkedBlockFormatIndex() const { return MarkedBlock; }

  int RuleCount() const { return m_rules.size(); }
  const TSyntRule& Rule(int Index) const { return m_rules.at(Index); }

  // Font size of a format in points (px sizes are converted at 96 dpi).
  int FontSize(int FormatIndex) const;
  void SetFontSize(int FormatIndex, int Points);
  // Edits a format and announces the change to every editor.
  void SetFormat(int Index, const TSyntFormat& F);

  // Tokens of one line, covering it completely, in order.
  QVector<TSyntToken> Tokens(const QString& Line) const;
  void Tokenize(const QString& Line, QVector<TSyntToken>& Out) const;
  // Tokens and character positions of a line: what painting, hit testing and the line widths
  // all measure with.
  void Layout(const QString& Line, TSyntLine& Out) const;

  // Height and baseline shared by every line: the largest ascent plus the largest descent
  // of the token formats.
  int LineHeight() const;
  int Ascent() const;
  int Descent(int FormatIndex) const;
  // Advance of one code unit / of a text in a format's font (cached per character; kerning is
  // off in the formats, so runs are as wide as the sum of their characters).
  qreal CharWidth(int FormatIndex, char16_t C) const;
  qreal TextWidth(int FormatIndex, const QString& Text) const;
  // Counts the changes announced: widths measured under one count hold while it stays.
  int Generation() const { return m_generation; }

 signals:
  void Changed();

 private:
  void updateMetrics();
  // Adds the advances of N characters of one format to X; Xs, when given, receives the x
  // after each character. The one loop that measures text.
  qreal advance(int FormatIndex, const QChar* S, int N, qreal X, qreal* Xs) const;
  QVector<TSyntFormat> m_formats;
  QVector<QFontMetricsF> m_metrics;  // per format, built when a format changes
  QVector<int> m_descents;
  mutable QVector<QVector<float>> m_charWidths;  // per format, per code unit; < 0: unknown
  QVector<TSyntRule> m_rules;
  int m_ascent = 0;
  int m_descent = 0;
  int m_generation = 0;
};

class TSyntStyles : public QObject {
  Q_OBJECT
 public:
  enum StylePosition { Error = 0, Empty = 1 };

  explicit TSyntStyles(QObject* Parent = nullptr);

  int Count() const { return m_styles.size(); }
  const TSyntStyle& Style(int Index) const { return m_styles.at(Index); }
  const TSyntStyle& StyleByName(const QString& Name) const;  // throws EStyleNotFound
  int IndexOf(const QString& Name) const;                     // -1 when missing
  void SetStyle(int Index, const TSyntStyle& S);

 signals:
  void Changed();

 private:
  QVector<TSyntStyle> m_styles;
};
