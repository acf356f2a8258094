/*
 * Colours and measures the editor's lines. A tiny pattern matcher compiles lazily into atoms and
 * matches greedily without backtracking. The analyzer tries its rules in order at each position to
 * split a line into tokens, records how far each token's rules looked, and keeps the x position of
 * every character. Relayout uses those look-ahead positions to re-tokenize only the part of a line
 * an edit can affect. Changing a format rebuilds the font metrics and width caches, bumps a
 * generation counter and emits Changed.
 */
#include "editor/SyntAnalyzer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "engine/Parser.h"

// While null, a backslash letter compiles to a built-in class or a literal, and no atom is Custom.
TClassLetterHook SyntClassLetterHook = nullptr;
TClassMemberHook SyntClassMemberHook = nullptr;

bool IsCalcClass(char16_t Letter) { return Letter == u'v' || Letter == u'o'; }

// Returns false for a letter it does not know, so a caller can tell "not my class" apart from "not
// a member".
bool CalcClassContains(char16_t Letter, char16_t C, bool& Member) {
  switch (Letter) {
    case u'o': Member = Parser::OperatorChars.find(C) != Parser::String::npos; return true;
    case u'v': Member = Parser::ValueChars.find(C) != Parser::String::npos; return true;
    default: return false;
  }
}

namespace {

QFont makeFont(const QString& Family, int Px, bool Bold = false, bool Italic = false) {
  QFont F(Family);
  // Where the named family is missing, fall back to a font of the same kind.
  F.setStyleHint(Family.startsWith(QStringLiteral("Courier")) ? QFont::TypeWriter : QFont::SansSerif);
  F.setPixelSize(Px);
  F.setBold(Bold);
  F.setItalic(Italic);
  // With kerning off, text drawn in this font is as wide as the sum of its characters' own
  // advances, which is how advance() measures it.
  F.setKerning(false);
  return F;
}

QColor systemColor(QPalette::ColorRole Role) {
  return QGuiApplication::palette().color(QPalette::Active, Role);
}

QColor buttonShadow() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Dark); }

}  // namespace

// --- formats and styles

void TSyntFormat::ApplyTo(QPainter& Painter) const {
  if (FormatType == TFormatType::CustomFont) Painter.setFont(Font);
  // A BackgroundOnly format never touches the pen, and an unset colour keeps the painter's current
  // pen. Only CustomFont changes the font.
  if (FormatType != TFormatType::BackgroundOnly && FontColor.isValid()) Painter.setPen(FontColor);
}

void TSyntStyle::ApplyTo(QPainter& Painter) const {
  if (FormatType == TFormatType::CustomFont) Painter.setFont(Font);
  if (FormatType != TFormatType::BackgroundOnly && FontColor.isValid()) Painter.setPen(FontColor);
}

// Fills the background if a colour is set, then underlines one pixel above the bottom edge,
// straight or zig-zag. An empty or inverted rect gets no underline. The painter's state is
// restored afterwards, so the antialiasing and pen do not leak.
void TSyntStyle::DrawRange(QPainter& Painter, const QRectF& Rect) const {
  if (BgColor.isValid()) Painter.fillRect(Rect, BgColor);
  if (!UnderlineColor.isValid() || Rect.width() <= 0) return;
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, true);
  Painter.setPen(QPen(UnderlineColor, 1));
  const qreal Bottom = Rect.bottom() - 1;
  if (!WavyUnderline) {
    Painter.drawLine(QPointF(Rect.left(), Bottom), QPointF(Rect.right(), Bottom));
  } else {
    // Half-waves of 2 px in both directions, 2 px high, ending at the bottom edge.
    QPainterPath Path(QPointF(Rect.left(), Bottom));
    const qreal Step = 2;
    bool Up = true;
    // Each step moves 2 px right and alternates between 2 px above Bottom and Bottom, with the
    // last point clamped to the right edge. E.g. left 0 and right 5 give points at x 2, 4, 5: up,
    // down, up.
    for (qreal X = Rect.left() + Step; X < Rect.right() + Step; X += Step) {
      Path.lineTo(QPointF(std::min(X, Rect.right()), Up ? Bottom - 2 : Bottom));
      Up = !Up;
    }
    Painter.drawPath(Path);
  }
  Painter.restore();
}

// --- the tiny matcher

struct TSyntExpression::TAtom {
  enum class Kind { Any, Literal, Custom, Digit, Space, Word } kind = Kind::Literal;
  char16_t c = 0;  // literal char or class letter
  char quant = 0;  // 0, '+', '*', '?'
  bool matches(char16_t Ch) const {
    switch (kind) {
      case Kind::Any: return true;
      case Kind::Literal: return Ch == c;
      case Kind::Custom: {
        bool Member = false;
        // Decided at match time: if the member hook is unset or does not know the letter, the atom
        // matches nothing.
        if (SyntClassMemberHook && SyntClassMemberHook(c, Ch, Member)) return Member;
        return false;  // the letter-hook said custom, nobody answers for it now
      }
      case Kind::Digit: return QChar(Ch).isDigit();
      case Kind::Space: return QChar(Ch).isSpace();
      case Kind::Word: return QChar(Ch).isLetterOrNumber() || Ch == u'_';
    }
    return false;
  }
};

TSyntExpression::TSyntExpression(const QString& Source) : m_source(Source) {}

// A quantifier attaches to the previous atom only if that atom has none yet. At the start, or
// after another quantifier, it is a literal character, and so is a trailing lone backslash. There
// is no grouping or alternation.
void TSyntExpression::compile() const {
  auto Atoms = std::make_shared<QVector<TAtom>>();
  const QString& S = m_source;
  for (int I = 0; I < S.size(); ++I) {
    const char16_t Ch = S.at(I).unicode();
    if ((Ch == u'+' || Ch == u'*' || Ch == u'?') && !Atoms->isEmpty() && !Atoms->last().quant) {
      Atoms->last().quant = char(Ch);
      continue;
    }
    TAtom A;
    if (Ch == u'.') {
      A.kind = TAtom::Kind::Any;
    } else if (Ch == u'\\' && I + 1 < S.size()) {
      const char16_t L = S.at(++I).unicode();
      A.c = L;
      const bool Letter = (L >= u'a' && L <= u'z') || (L >= u'A' && L <= u'Z');
      // A letter claimed by the letter hook takes precedence over d, s, w, t and n. Any other
      // escaped character stands for itself, e.g. a backslash before "." is a literal dot.
      if (Letter && SyntClassLetterHook && SyntClassLetterHook(L))
        A.kind = TAtom::Kind::Custom;
      else if (L == u'd')
        A.kind = TAtom::Kind::Digit;
      else if (L == u's')
        A.kind = TAtom::Kind::Space;
      else if (L == u'w')
        A.kind = TAtom::Kind::Word;
      else if (L == u't')
        A.c = u'\t';
      else if (L == u'n')
        A.c = u'\n';
    } else {
      A.c = Ch;
    }
    Atoms->append(A);
  }
  m_atoms = Atoms;
}

int TSyntExpression::Match(const QString& Text, int Pos, int* Reach) const {
  return Match(Text.constData(), int(Text.size()), Pos, Reach);
}

// Each atom takes as many characters as it can and gives none back, so a pattern like "\d*\d"
// never matches. Returns the length, or 0 when a required atom fails; an empty match also returns
// 0, which callers treat as no match.
int TSyntExpression::Match(const QChar* Text, int N, int Pos, int* Reach) const {
  if (!m_atoms) compile();
  int P = Pos;
  int Far = Pos;
  // Every look at a position (the end included) counts for the reach.
  const auto accepts = [&](const TAtom& A) {
    Far = std::max(Far, P);
    return P < N && A.matches(Text[P].unicode());
  };
  int Length = -1;
  for (const TAtom& A : *m_atoms) {
    switch (A.quant) {
      case 0:
      case '+':
        if (!accepts(A)) {
          Length = 0;
          break;
        }
        ++P;
        if (A.quant == '+')
          while (accepts(A)) ++P;
        break;
      case '*':
        while (accepts(A)) ++P;
        break;
      case '?':
        if (accepts(A)) ++P;
        break;
    }
    if (Length == 0) break;
  }
  // Reach only grows, so one variable can collect it over several rules and positions.
  if (Reach) *Reach = std::max(*Reach, Far);
  return Length == 0 ? 0 : P - Pos;
}

// --- the analyzer

TSyntAnalyzer::TSyntAnalyzer(QObject* Parent) : QObject(Parent) {
  TSyntFormat Marked;
  Marked.DisplayName = QStringLiteral("Marked block");
  Marked.FormatType = TFormatType::ColorOnly;
  Marked.Font = makeFont(QStringLiteral("Courier New"), 13);
  Marked.FontColor = systemColor(QPalette::HighlightedText);
  Marked.BgColor = systemColor(QPalette::Highlight);

  TSyntFormat Value;
  Value.DisplayName = QStringLiteral("Value");
  Value.Font = makeFont(QStringLiteral("Arial"), 21);
  Value.FontColor = systemColor(QPalette::WindowText);

  TSyntFormat Operator;
  Operator.DisplayName = QStringLiteral("Operator");
  Operator.Font = makeFont(QStringLiteral("Courier New"), 21, true);
  Operator.FontColor = systemColor(QPalette::WindowText);

  TSyntFormat Comment;
  Comment.DisplayName = QStringLiteral("Comment");
  Comment.Font = makeFont(QStringLiteral("Tahoma"), 11);
  Comment.FontColor = QColor(0, 0, 128);
  Comment.VertAlignment = TVertAlignment::Bottom;

  // updateMetrics skips the format at index MarkedBlock, so this order has to agree with that
  // constant.
  m_formats = {Marked, Value, Operator, Comment};

  // A rule finds its format by name, so the formats must exist first. An unknown name gives -1,
  // which tokenAt maps to the default format.
  const auto rule = [this](const char* Name, const char* Expr) {
    TSyntRule R;
    R.DisplayName = QString::fromLatin1(Name);
    R.StyleName = R.DisplayName;
    R.Expression = TSyntExpression(QString::fromLatin1(Expr));
    R.FormatIndex = FormatIndex(R.StyleName);
    m_rules.append(R);
  };
  rule("Value", "\\v+");
  rule("Operator", "\\o+");
  // Rules are tried in order, so "." as the last one makes any other character a one-character
  // Comment token.
  rule("Comment", ".");
  updateMetrics();
}

int TSyntAnalyzer::FormatIndex(const QString& Name) const {
  for (int I = 0; I < m_formats.size(); ++I)
    if (m_formats.at(I).DisplayName == Name) return I;
  return -1;
}

const TSyntFormat& TSyntAnalyzer::FormatByName(const QString& Name) const {
  const int I = FormatIndex(Name);
  if (I < 0) throw EStyleNotFound();
  return m_formats.at(I);
}

// Uses the point size if one is set; otherwise pixels are converted at 96 dpi, e.g. 21 px gives
// round(15.75) = 16 pt.
int TSyntAnalyzer::FontSize(int Index) const {
  const QFont& F = m_formats.at(Index).Font;
  if (F.pointSize() > 0) return F.pointSize();
  return int(std::lround(F.pixelSize() * 72.0 / 96.0));
}

// Sizes of zero or below are ignored. Setting points replaces the constructor's pixel size, and
// updateMetrics also empties the width caches so later measurements use the new font.
void TSyntAnalyzer::SetFontSize(int Index, int Points) {
  if (Points <= 0) return;
  m_formats[Index].Font.setPointSize(Points);
  m_formats[Index].Font.setKerning(false);
  updateMetrics();
  ++m_generation;
  emit Changed();
}

void TSyntAnalyzer::SetFormat(int Index, const TSyntFormat& F) {
  m_formats[Index] = F;
  m_formats[Index].Font.setKerning(false);
  updateMetrics();
  ++m_generation;
  emit Changed();
}

QVector<TSyntToken> TSyntAnalyzer::Tokens(const QString& Line) const {
  QVector<TSyntToken> Result;
  Tokenize(Line, Result);
  return Result;
}

// Without a matching rule the token is one character in the default format, and otherwise the
// first rule with a non-empty match decides. Reach is raised to Pos even when no rule looks
// further, since the token always covers Pos.
TSyntToken TSyntAnalyzer::tokenAt(const QChar* Text, int N, int Pos, int& Reach) const {
  TSyntToken T{Pos, 1, DefaultFormatIndex()};
  Reach = std::max(Reach, Pos);
  for (const TSyntRule& R : m_rules) {
    const int Len = R.Expression.Match(Text, N, Pos, &Reach);
    if (Len > 0) {
      T.Length = Len;
      T.FormatIndex = R.FormatIndex >= 0 ? R.FormatIndex : DefaultFormatIndex();
      break;
    }
  }
  return T;
}

void TSyntAnalyzer::Tokenize(const QString& Line, QVector<TSyntToken>& Out) const {
  Out.clear();
  const int N = Line.size();
  int Pos = 0;
  int Reach = 0;
  while (Pos < N) {
    // Runs of the same format from a one-char rule stay separate tokens, as the rules make
    // them; the painter merges neighbours itself.
    const TSyntToken T = tokenAt(Line.constData(), N, Pos, Reach);
    Out.append(T);
    // Every token is at least one character long, so the loop always ends.
    Pos += T.Length;
  }
}

// Fills three parallel results: the tokens, the reach after each token (non-decreasing), and Xs.
// Xs[i] is the x of character i's left edge, so Xs[N] is the line's width.
void TSyntAnalyzer::Layout(const QString& Line, TSyntLine& Out) const {
  Out.Tokens.clear();
  Out.Reach.clear();
  const int N = Line.size();
  int Reach = -1;
  for (int Pos = 0; Pos < N;) {
    const TSyntToken T = tokenAt(Line.constData(), N, Pos, Reach);
    Out.Tokens.append(T);
    Out.Reach.append(Reach);
    Pos += T.Length;
  }
  Out.Xs.resize(N + 1);
  Out.Xs[0] = 0;
  qreal X = 0;
  for (const TSyntToken& T : std::as_const(Out.Tokens))
    X = advance(T.FormatIndex, Line.constData() + T.Start, T.Length, X, Out.Xs.data() + T.Start + 1);
}

// Line is the new text, in which Inserted characters replaced Removed ones at Pos. The layout is
// built afresh when the stored one does not fit the old length or the edit lies outside it.
void TSyntAnalyzer::Relayout(const QString& Line, int Pos, int Removed, int Inserted, TSyntLine& L) const {
  const int N = int(Line.size());
  const int Delta = Inserted - Removed;
  const int OldN = N - Delta;
  const int OldCount = int(L.Tokens.size());
  // An edit that brings in most of the line (a long paste into a short one) is laid out
  // afresh: splicing would build the new tokens once and then copy them all.
  if (L.Xs.size() != OldN + 1 || L.Reach.size() != OldCount || Pos < 0 || Pos + Removed > OldN ||
      Inserted > N / 2) {
    Layout(Line, L);
    return;
  }
  // The first token whose rules looked at the edit; those before it stay.
  const int K = int(std::lower_bound(L.Reach.cbegin(), L.Reach.cend(), Pos) - L.Reach.cbegin());
  const int From = K < OldCount ? L.Tokens.at(K).Start : OldN;
  // New tokens until one starts, past the edit, where an old one started: from there on the
  // text is the old text, and so are the tokens.
  QVector<TSyntToken> Mid;
  QVector<int> MidReach;
  // Continues the reach of the kept tokens, so the new values stay non-decreasing.
  int Run = K > 0 ? L.Reach.at(K - 1) : -1;
  int J = K;
  int P = From;
  bool InStep = false;
  while (P < N) {
    // Only past the inserted text can tokenizing fall back in step. An old token starting at P -
    // Delta in old coordinates means every old token from J on still holds.
    if (P >= Pos + Inserted) {
      while (J < OldCount && L.Tokens.at(J).Start < P - Delta) ++J;
      if (J < OldCount && L.Tokens.at(J).Start == P - Delta) {
        InStep = true;
        break;
      }
    }
    const TSyntToken T = tokenAt(Line.constData(), N, P, Run);
    Mid.append(T);
    MidReach.append(Run);
    P += T.Length;
  }
  // If tokenizing never fell in step, every old token from K on is replaced, and P has reached N.
  const int TailFrom = InStep ? J : OldCount;
  const int Tail = OldCount - TailFrom;
  const int MidEnd = K + int(Mid.size());
  const int NewCount = MidEnd + Tail;

  // Tokens and reach: [K, TailFrom) gives way to Mid, the tail moves by Delta.
  const auto splice = [&](auto& V, const auto& Part) {
    if (NewCount > OldCount) {
      V.resize(NewCount);
      std::move_backward(V.begin() + TailFrom, V.begin() + OldCount, V.begin() + NewCount);
    } else if (NewCount < OldCount) {
      std::move(V.begin() + TailFrom, V.begin() + OldCount, V.begin() + MidEnd);
      V.resize(NewCount);
    }
    std::copy(Part.cbegin(), Part.cend(), V.begin() + K);
  };
  splice(L.Tokens, Mid);
  splice(L.Reach, MidReach);
  TSyntToken* Tokens = L.Tokens.data();
  int* Reach = L.Reach.data();
  for (int I = MidEnd; I < NewCount; ++I) {
    Tokens[I].Start += Delta;
    // Shifts the reused tail's reach into new coordinates and keeps it non-decreasing after the
    // new tokens, so the next Relayout's lower_bound still holds.
    Run = std::max(Run, Reach[I] + Delta);  // an over-estimate at worst, which is safe
    Reach[I] = Run;
  }

  // Positions: those before From stay, the new tokens' are measured, the tail's move by the
  // difference in width.
  const int StepAt = P;  // N when the tokens never fell in step
  // Read before Xs moves: the old x at the step point, in old coordinates.
  const qreal OldAtStep = L.Xs.at(StepAt - Delta);
  // Entries after StepAt move by Delta places, like the token tail: growing first when the line
  // got longer, shrinking after when it got shorter.
  if (Delta > 0) {
    L.Xs.resize(N + 1);
    std::move_backward(L.Xs.begin() + (StepAt - Delta + 1), L.Xs.begin() + (OldN + 1),
                       L.Xs.begin() + (N + 1));
  } else if (Delta < 0) {
    std::move(L.Xs.begin() + (StepAt - Delta + 1), L.Xs.begin() + (OldN + 1), L.Xs.begin() + (StepAt + 1));
    L.Xs.resize(N + 1);
  }
  qreal* Xs = L.Xs.data();
  // New tokens are measured from the unchanged x at From, and every later position shifts by how
  // far their end moved. E.g. a 10 px character replaced by a 14 px one shifts the rest by 4.
  qreal X = Xs[From];
  for (const TSyntToken& T : std::as_const(Mid))
    X = advance(T.FormatIndex, Line.constData() + T.Start, T.Length, X, Xs + T.Start + 1);
  const qreal Shift = X - OldAtStep;
  if (Shift != 0)
    for (int I = StepAt + 1; I <= N; ++I) Xs[I] += Shift;
}

// Finds the last token starting at or before Col by binary search on start positions. A column
// before the first token gives 0, and an empty line gives -1.
int TSyntLine::TokenAt(int Col) const {
  if (Tokens.isEmpty()) return -1;
  const auto It = std::upper_bound(Tokens.cbegin(), Tokens.cend(), Col,
                                   [](int C, const TSyntToken& T) { return C < T.Start; });
  return std::max(0, int(It - Tokens.cbegin()) - 1);
}

// The line's ascent and descent are the largest over all fonts except the MarkedBlock format,
// which only recolours; that format's own descent is still recorded.
void TSyntAnalyzer::updateMetrics() {
  m_charWidths = QVector<QVector<float>>(m_formats.size());
  m_metrics.clear();
  m_descents.clear();
  m_ascent = 0;
  m_descent = 0;
  for (int I = 0; I < m_formats.size(); ++I) {
    m_metrics.append(QFontMetricsF(m_formats.at(I).Font));
    const QFontMetrics Fm(m_formats.at(I).Font);
    m_descents.append(Fm.descent());
    if (I == MarkedBlock) continue;  // colour only: never changes a font
    m_ascent = std::max(m_ascent, Fm.ascent());
    m_descent = std::max(m_descent, Fm.descent());
  }
}

int TSyntAnalyzer::LineHeight() const { return m_ascent + m_descent; }
int TSyntAnalyzer::Ascent() const { return m_ascent; }

// --- overlay styles

TSyntStyles::TSyntStyles(QObject* Parent) : QObject(Parent) {
  // Error draws only a red wavy underline and keeps the text's font and colour. Empty shows text
  // in a small italic font in the palette's dark shade.
  TSyntStyle Error;
  Error.DisplayName = QStringLiteral("Error");
  Error.FormatType = TFormatType::BackgroundOnly;
  Error.UnderlineColor = Qt::red;
  Error.WavyUnderline = true;

  TSyntStyle Empty;
  Empty.DisplayName = QStringLiteral("Empty");
  Empty.FormatType = TFormatType::CustomFont;
  Empty.Font = makeFont(QStringLiteral("Tahoma"), 13, false, true);
  Empty.FontColor = buttonShadow();

  m_styles = {Error, Empty};
}

int TSyntStyles::IndexOf(const QString& Name) const {
  for (int I = 0; I < m_styles.size(); ++I)
    if (m_styles.at(I).DisplayName == Name) return I;
  return -1;
}

const TSyntStyle& TSyntStyles::StyleByName(const QString& Name) const {
  const int I = IndexOf(Name);
  // An unknown name throws EStyleNotFound, as in FormatByName.
  if (I < 0) throw EStyleNotFound();
  return m_styles.at(I);
}

// Index must be a valid style index: nothing here checks it.
void TSyntStyles::SetStyle(int Index, const TSyntStyle& S) {
  m_styles[Index] = S;
  emit Changed();
}

int TSyntAnalyzer::Descent(int Index) const { return m_descents.at(Index); }

// Measured through advance(), so it shares that format's width cache.
qreal TSyntAnalyzer::CharWidth(int Index, char16_t C) const {
  const QChar Ch(C);
  return advance(Index, &Ch, 1, 0, nullptr);
}

qreal TSyntAnalyzer::TextWidth(int Index, const QString& Text) const {
  return advance(Index, Text.constData(), int(Text.size()), 0, nullptr);
}

// Adds up per-character advances from X and returns the end; if Xs is given, Xs[i] gets the x
// after character i. Each format lazily fills a table of 65536 widths, where -1 means not yet
// measured. Each UTF-16 unit is measured on its own, once per format, until updateMetrics empties
// the table.
qreal TSyntAnalyzer::advance(int Index, const QChar* S, int N, qreal X, qreal* Xs) const {
  QVector<float>& Cache = m_charWidths[Index];
  if (Cache.isEmpty()) Cache.fill(-1.0f, 0x10000);
  float* Widths = Cache.data();
  const QFontMetricsF& Metrics = m_metrics.at(Index);
  for (int I = 0; I < N; ++I) {
    float& W = Widths[S[I].unicode()];
    if (W < 0) W = float(Metrics.horizontalAdvance(S[I]));
    X += W;
    if (Xs) Xs[I] = X;
  }
  return X;
}
