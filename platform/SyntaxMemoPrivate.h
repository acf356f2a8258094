// State of TSyntaxMemo shared by its source files.
#pragma once

#include "platform/SyntaxMemo.h"

#include <QBasicTimer>

#include <string>
#include <vector>

// The editor's text as a vector of lines. Line starts are kept as a prefix that is valid up
// to the first line an edit touched and extended on demand, so an edit never walks the lines
// after it. Offsets count one code unit per line break. Lines are std::u16string, whose
// short-string buffer holds a typical Calc line without an allocation of its own.
class TMemoLines {
 public:
  TMemoLines();

  int Count() const { return int(m_lines.size()); }
  int Length() const { return m_length; }
  // A view of the line as a QString without copying: valid until the next edit.
  QString Line(int Index) const {
    const std::u16string& L = m_lines[size_t(Index)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(L.data()), qsizetype(L.size()));
  }
  QString LineCopy(int Index) const {
    const std::u16string& L = m_lines[size_t(Index)];
    return QString(reinterpret_cast<const QChar*>(L.data()), qsizetype(L.size()));
  }
  int LineLength(int Index) const { return int(m_lines[size_t(Index)].size()); }
  int LineStart(int Index) const;
  int LineOf(int Offset) const;  // the line holding Offset (a break belongs to its line)
  QString Mid(int Pos, int Length, QChar Break) const;

  // Lines [First, First + Removed) were replaced by [First, First + Added).
  struct TChange {
    int First = 0;
    int Removed = 0;
    int Added = 0;
  };
  // Pos and Length must lie within the text; Text breaks lines at '\n'.
  TChange Replace(int Pos, int Length, const QString& Text);

 private:
  void extendStarts(int Upto) const;
  std::vector<std::u16string> m_lines;
  mutable std::vector<int> m_starts;
  mutable int m_validStarts = 1;
  int m_length = 0;
};

struct TMemoEdit {
  int Pos = 0;
  QString Removed;
  QString Inserted;
};

// One undo step: edits applied in order, with the caret and anchor around them.
// Steps of these kinds join the step before when it is of the same kind and adjoins them.
enum class TEditKind { Other, Typing, DeleteBack, DeleteForward };

struct TMemoStep {
  std::vector<TMemoEdit> Edits;
  int CaretBefore = 0;
  int AnchorBefore = 0;
  int CaretAfter = 0;
  TEditKind Kind = TEditKind::Other;
};

struct TSyntaxMemo::TPrivate {
  TMemoLines Lines;

  // Caret and selection as offsets; the anchor equals the caret without a selection.
  int Caret = 0;
  int Anchor = 0;
  int Marker = 0;
  int DesiredCol = -1;  // column kept over consecutive line moves
  int LastCaret = -1;
  int LastSelFrom = 0;
  int LastSelTo = 0;
  bool Selecting = false;
  bool PointerHidden = false;
  QBasicTimer Blink;
  bool CaretOn = true;

  // Change bracket and undo history (no limit).
  int ChangeDepth = 0;
  bool Changed = false;
  bool Recording = true;
  TEditKind EditKind = TEditKind::Other;  // what the open step comes from
  bool MergeLike = true;  // may the next like edit join the last step
  TMemoStep Open;
  std::vector<TMemoStep> UndoStack;
  std::vector<TMemoStep> RedoStack;
  bool UndoShown = false;
  bool RedoShown = false;

  // Width cache: each line's full width (text plus what the layout hook adds), -1 when
  // unknown. Unknown lines lie within [DirtyFrom, DirtyTo]; MaxCount lines have MaxWidth.
  mutable std::vector<int> Widths = std::vector<int>(1, -1);
  mutable int DirtyFrom = 0;
  mutable int DirtyTo = 0;
  mutable bool AllDirty = true;
  mutable bool RescanMax = false;
  mutable int MaxWidth = 0;
  mutable int MaxCount = 0;
  bool WidthsQueued = false;
  bool SettingRange = false;
  bool BarShown = false;
  bool FollowCaret = false;

  void forgetWidth(int Line) const {
    int& W = Widths[size_t(Line)];
    if (W >= 0 && W == MaxWidth && --MaxCount <= 0) RescanMax = true;
    W = -1;
  }
  // Records a measured width, keeping MaxWidth and MaxCount right without a rescan unless
  // the only widest line got narrower.
  void setWidth(int Line, int W) const {
    int& Old = Widths[size_t(Line)];
    if (Old == W) return;
    if (Old >= 0 && Old == MaxWidth) --MaxCount;
    Old = W;
    noteWidth(W);
    if (MaxCount <= 0) RescanMax = true;
  }
  void noteWidth(int W) const {
    if (W > MaxWidth) {
      MaxWidth = W;
      MaxCount = 1;
    } else if (W == MaxWidth) {
      ++MaxCount;
    }
  }
  void linesChanged(const TMemoLines::TChange& C);
};
