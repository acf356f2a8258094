// TSyntaxMemo's text storage: the lines, their starts and the per-line width cache.
#include "platform/SyntaxMemoPrivate.h"

#include <algorithm>

// One empty line with start 0, so every method has a line to work on and m_validStarts begins at
// 1.
TMemoLines::TMemoLines() : m_lines(1), m_starts(1, 0) {}

void TMemoLines::extendStarts(int Upto) const {
  // Each start is the previous one plus that line's length plus one for its break.
  Upto = std::min(Upto, Count() - 1);
  for (int I = m_validStarts; I <= Upto; ++I)
    m_starts[size_t(I)] = m_starts[size_t(I - 1)] + int(m_lines[size_t(I - 1)].size()) + 1;
  m_validStarts = std::max(m_validStarts, Upto + 1);
}

int TMemoLines::LineStart(int Index) const {
  Index = std::clamp(Index, 0, Count() - 1);
  extendStarts(Index);
  return m_starts[size_t(Index)];
}

int TMemoLines::LineOf(int Offset) const {
  Offset = std::clamp(Offset, 0, m_length);
  // Extend the known starts until they pass Offset, then search them.
  while (m_validStarts < Count()) {
    const int Last = m_validStarts - 1;
    // The last known line ends at its start plus its length; once that reaches Offset, the known
    // starts hold its line, otherwise the prefix doubles.
    if (m_starts[size_t(Last)] + int(m_lines[size_t(Last)].size()) >= Offset) break;
    extendStarts(std::min(Count() - 1, m_validStarts * 2));
  }
  const auto End = m_starts.begin() + m_validStarts;
  return int(std::upper_bound(m_starts.begin(), End, Offset) - m_starts.begin()) - 1;
}

// Example: lines "ab", "cd", Mid(1, 3, '\r') takes "b", a break, then "c".
QString TMemoLines::Mid(int Pos, int Length, QChar Break) const {
  QString S;
  if (Length <= 0) return S;
  S.reserve(Length);
  int Line = LineOf(Pos);
  int Col = Pos - LineStart(Line);
  while (Length > 0 && Line < Count()) {
    const std::u16string& T = m_lines[size_t(Line)];
    const int Take = std::min(Length, int(T.size()) - Col);
    S.append(reinterpret_cast<const QChar*>(T.data()) + Col, Take);
    Length -= Take;
    if (Length > 0) {
      S.append(Break);
      --Length;
    }
    ++Line;
    Col = 0;
  }
  return S;
}

TMemoLines::TChange TMemoLines::Replace(int Pos, int Length, const QString& Text) {
  const int L1 = LineOf(Pos);
  const int C1 = Pos - LineStart(L1);
  const int L2 = LineOf(Pos + Length);
  const int C2 = Pos + Length - LineStart(L2);
  const char16_t* Src = reinterpret_cast<const char16_t*>(Text.constData());
  const int Old = L2 - L1 + 1;
  const int New = int(Text.count(QLatin1Char('\n'))) + 1;

  // Copied before line L1 is cut, since L1 and L2 may be the same line.
  const std::u16string Tail = m_lines[size_t(L2)].substr(size_t(C2));
  m_lines[size_t(L1)].resize(size_t(C1));
  // Make room for the new lines (or drop the surplus) once, then fill them in place.
  const auto At = m_lines.begin() + L1;
  if (New > Old)
    m_lines.insert(At + Old, size_t(New - Old), std::u16string());
  else if (Old > New)
    m_lines.erase(At + New, At + Old);
  int From = 0;
  for (int I = 0; I < New; ++I) {
    int Break = I + 1 < New ? int(Text.indexOf(QLatin1Char('\n'), From)) : int(Text.size());
    std::u16string& L = m_lines[size_t(L1 + I)];
    if (I == 0)
      L.append(Src + From, size_t(Break - From));
    else
      L.assign(Src + From, size_t(Break - From));
    From = Break + 1;
  }
  m_lines[size_t(L1 + New - 1)] += Tail;
  m_starts.resize(m_lines.size());
  // Lines after L1 may have moved, so their starts are dropped.
  m_validStarts = std::min(m_validStarts, L1 + 1);
  m_length += int(Text.size()) - Length;
  return {L1, Old, New};
}

// Keeps the width cache parallel to the lines: the replaced lines become unknown and the
// dirty range follows the lines that moved.
void TSyntaxMemo::TPrivate::linesChanged(const TMemoLines::TChange& C) {
  // The replaced lines leave the maximum's count through forgetWidth, except while AllDirty is
  // set.
  if (!AllDirty)
    for (int I = C.First; I < C.First + C.Removed; ++I) forgetWidth(I);
  const auto At = Widths.begin() + C.First;
  if (C.Added > C.Removed)
    Widths.insert(At + C.Removed, size_t(C.Added - C.Removed), -1);
  else if (C.Removed > C.Added)
    Widths.erase(At + C.Added, At + C.Removed);
  std::fill(Widths.begin() + C.First, Widths.begin() + C.First + C.Added, -1);

  const int Diff = C.Added - C.Removed;
  const int OldEnd = C.First + C.Removed;  // first line after the replaced ones
  // A non-empty dirty range shifts past the replaced lines and widens over the new ones. Example:
  // [10, 12] with First 2, Removed 1, Added 3 becomes [12, 14], then [2, 14].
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
