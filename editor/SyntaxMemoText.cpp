// TSyntaxMemo's text storage: the lines, their starts and the per-line width cache.
#include "editor/SyntaxMemoPrivate.h"

#include <algorithm>
#include <cstring>

TMemoLines::TMemoLines() : m_starts(1, 0) {}

void TMemoLines::extendStarts(int Upto) const {
  Upto = std::min(Upto, Count() - 1);
  if (Upto < m_validStarts) return;
  if (m_starts.size() < size_t(Count())) {
    reserveFor(m_starts, size_t(Count()));
    m_starts.resize(size_t(Count()));
  }
  const char16_t* Text = Chars().data();
  const char16_t* End = Text + m_text.size();
  const char16_t* P = Text + m_starts[size_t(m_validStarts - 1)];
  for (int I = m_validStarts; I <= Upto; ++I) {
    P = std::find(P, End, u'\n') + 1;
    m_starts[size_t(I)] = int(P - Text);
  }
  m_validStarts = Upto + 1;
}

int TMemoLines::LineStart(int Index) const {
  Index = std::clamp(Index, 0, Count() - 1);
  extendStarts(Index);
  return m_starts[size_t(Index)];
}

int TMemoLines::LineEnd(int Index) const {
  Index = std::clamp(Index, 0, Count() - 1);
  return Index + 1 < Count() ? LineStart(Index + 1) - 1 : Length();
}

int TMemoLines::LineOf(int Offset) const {
  Offset = std::clamp(Offset, 0, Length());
  // Extend the known starts in growing steps until they pass Offset, then search them.
  for (int Step = 64; m_validStarts < Count() && m_starts[size_t(m_validStarts - 1)] <= Offset; Step *= 2)
    extendStarts(m_validStarts - 1 + Step);
  const auto End = m_starts.begin() + m_validStarts;
  return int(std::upper_bound(m_starts.begin(), End, Offset) - m_starts.begin()) - 1;
}

QString TMemoLines::Mid(int Pos, int Length, QChar Break) const {
  QString S;
  if (Length <= 0) return S;
  S = QString(m_text.constData() + Pos, Length);
  if (Break != QLatin1Char('\n')) S.replace(QLatin1Char('\n'), Break);
  return S;
}

TMemoLines::TChange TMemoLines::Replace(int Pos, int Length, const QString& Text) {
  const int L1 = LineOf(Pos);
  const int L2 = Length > 0 ? LineOf(Pos + Length) : L1;
  const int Old = L2 - L1 + 1;
  const int New = int(Text.count(QLatin1Char('\n'))) + 1;
  const char16_t* Src = reinterpret_cast<const char16_t*>(Text.constData());
  const size_t N = size_t(Text.size());
  // Overwrite what both have, then insert or erase the difference.
  const size_t Common = std::min(N, size_t(Length));
  if (Common > 0) std::copy(Text.constData(), Text.constData() + Common, m_text.data() + Pos);
  if (N > Common) {
    // Grown by an eighth, as reserveFor does: one more character must not double a huge text.
    // Moved by hand: QString::insert at the front reallocates at twice the size to make room
    // there.
    const qsizetype Before = m_text.size(), Grow = qsizetype(N - Common), At = Pos + qsizetype(Common);
    if (Before + Grow > m_text.capacity()) m_text.reserve(Before + Grow + (Before + Grow) / 8 + 16);
    m_text.resize(Before + Grow);
    QChar* Data = m_text.data();
    std::memmove(Data + At + Grow, Data + At, size_t(Before - At) * sizeof(QChar));
    std::copy(Text.constData() + Common, Text.constData() + N, Data + At);
  } else if (size_t(Length) > Common) {
    m_text.remove(Pos + qsizetype(Common), Length - qsizetype(Common));
  }
  m_count += New - Old;
  if (m_validStarts <= L2 + 1) {
    m_validStarts = std::min(m_validStarts, L1 + 1);
    return {L1, Old, New};
  }
  // The known starts after the edit move with it rather than being found again: the last line's
  // start is asked on every key (its result mark), and finding it means reading the whole text.
  const int Diff = New - Old;
  const auto After = m_starts.begin() + (L1 + 1);
  if (Diff > 0) {
    reserveFor(m_starts, m_starts.size() + size_t(Diff));
    m_starts.insert(m_starts.begin() + (L2 + 1), size_t(Diff), 0);
  } else if (Diff < 0) {
    m_starts.erase(After, After - Diff);
  }
  int Line = L1 + 1;
  for (size_t I = 0; I < N; ++I)
    if (Src[I] == u'\n') m_starts[size_t(Line++)] = Pos + int(I) + 1;
  m_validStarts += Diff;
  const int Delta = int(N) - Length;
  for (int I = L1 + New; I < m_validStarts; ++I) m_starts[size_t(I)] += Delta;
  return {L1, Old, New};
}

TMemoLines::TChange TMemoLines::ReplaceAll(const QString& Text, QString& Old, bool Share) {
  const int Removed = m_count;
  Old = std::move(m_text);
  if (Share) {
    m_text = Text;
  } else {
    // A copy with room to grow, as an insertion makes: the first key must not copy it again.
    m_text.reserve(Text.size() + Text.size() / 8 + 16);
    m_text.append(Text);
  }
  // Every line start is asked for soon (the last line's, for its result mark): found in the
  // one pass that counts the lines.
  const std::u16string_view View = Chars();
  m_count = int(std::count(View.begin(), View.end(), u'\n')) + 1;
  // Without a branch per character: each position is written to the next free start, which
  // moves on only after a break. One spare slot takes the write after the last break.
  m_starts.resize(size_t(m_count) + 1);
  m_starts[0] = 0;
  int* Next = m_starts.data() + 1;
  for (size_t I = 0; I < View.size(); ++I) {
    *Next = int(I) + 1;
    Next += View[I] == u'\n';
  }
  m_starts.pop_back();
  m_validStarts = m_count;
  return {0, Removed, m_count};
}

void TMemoLines::Squeeze() {
  m_starts.assign(1, 0);
  m_starts.shrink_to_fit();
  m_validStarts = 1;
  m_text.squeeze();
}

// Keeps the width cache parallel to the lines: the replaced lines become unknown and the
// dirty range follows the lines that moved.
void TMemoDocument::linesChanged(const TMemoLines::TChange& C) {
  if (AllDirty) return;  // everything is measured again, into a cache of the right size
  for (int I = C.First; I < C.First + C.Removed; ++I) forgetWidth(I);
  if (C.Added != C.Removed) StaleFrom = std::min(StaleFrom, size_t(C.First / BlockLines));
  const auto First = ptrdiff_t(C.First);
  if (C.Added > C.Removed) {
    reserveFor(Widths, Widths.size() + size_t(C.Added - C.Removed));
    Widths.insert(Widths.begin() + First + C.Removed, size_t(C.Added - C.Removed), -1);
  } else if (C.Removed > C.Added) {
    Widths.erase(Widths.begin() + First + C.Added, Widths.begin() + First + C.Removed);
  }
  std::fill(Widths.begin() + First, Widths.begin() + First + C.Added, -1);

  const int Diff = C.Added - C.Removed;
  const int OldEnd = C.First + C.Removed;  // first line after the replaced ones
  if (DirtyTo >= DirtyFrom) {
    if (DirtyFrom >= OldEnd) DirtyFrom += Diff;
    if (DirtyTo >= OldEnd) DirtyTo += Diff;
    DirtyFrom = std::min(DirtyFrom, C.First);
    DirtyTo = std::max(DirtyTo, C.First + C.Added - 1);
  } else {
    DirtyFrom = C.First;
    DirtyTo = C.First + C.Added - 1;
  }
  const int Last = int(Widths.size()) - 1;
  DirtyFrom = std::clamp(DirtyFrom, 0, Last);
  DirtyTo = std::clamp(DirtyTo, 0, Last);
}

void TSyntaxMemo::TPrivate::layoutsChanged(const TMemoLines::TChange& C, int Col, int Removed, int Inserted,
                                           const TSyntAnalyzer* Analyzer) {
  for (TCachedLayout& Cached : Layouts) {
    if (Cached.Line < C.First) continue;
    if (Cached.Line >= C.First + C.Removed) {
      Cached.Line += C.Added - C.Removed;
    } else if (C.Removed == 1 && C.Added == 1 && Analyzer) {
      Analyzer->Relayout(Lines.Line(Cached.Line), Col, Removed, Inserted, Cached.Layout);
    } else {
      Cached.Line = -1;
      Cached.Layout = TSyntLine();
    }
  }
}

void TSyntaxMemo::TPrivate::forgetLayouts() const {
  for (TCachedLayout& Cached : Layouts) {
    Cached.Line = -1;
    Cached.Layout = TSyntLine();
  }
}
