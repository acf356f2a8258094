// State of TSyntaxMemo shared by its source files.
#pragma once

#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemo.h"

#include <QBasicTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The editor's text: one buffer of UTF-16 code units with the lines joined by '\n', so a
// line costs its characters and a few bytes of index. Line starts are kept as a prefix that
// is valid up to the first line an edit touched and extended on demand, so an edit never
// walks the lines after it. The buffer is a QString so that the whole text can change hands
// with an undo step instead of being copied: a Calc emptied and brought back costs no copy.
class TMemoLines {
 public:
  TMemoLines();

  int Count() const { return m_count; }
  int Length() const { return int(m_text.size()); }
  std::u16string_view Chars() const {
    return {reinterpret_cast<const char16_t*>(m_text.constData()), size_t(m_text.size())};
  }
  // A view of the line as a QString without copying: valid until the next edit.
  QString Line(int Index) const {
    const int Start = LineStart(Index);
    return QString::fromRawData(m_text.constData() + Start, LineEnd(Index) - Start);
  }
  QString LineCopy(int Index) const {
    const int Start = LineStart(Index);
    return QString(m_text.constData() + Start, LineEnd(Index) - Start);
  }
  int LineLength(int Index) const { return LineEnd(Index) - LineStart(Index); }
  int LineStart(int Index) const;
  int LineEnd(int Index) const;  // offset of the line's break, or the text's length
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
  // Replaces the whole text by Text and gives the old text back without copying it. Text is
  // shared rather than copied when Share is set: for a text nothing else keeps, or the first
  // edit would copy it after all.
  TChange ReplaceAll(const QString& Text, QString& Old, bool Share);
  // Gives back the line index and spare capacity; both come back on demand.
  void Squeeze();

 private:
  void extendStarts(int Upto) const;
  QString m_text;
  int m_count = 1;
  mutable std::vector<int> m_starts;
  mutable int m_validStarts = 1;
};

// Grows a vector by an eighth rather than doubling it: a huge Calc's buffers are most of its
// memory, and one more character must not double them.
template <typename T>
void reserveFor(std::vector<T>& V, size_t Size) {
  if (Size > V.capacity()) V.reserve(Size + Size / 8 + 16);
}

// The measured widths of the whole lines of a text an edit took out or put in (all its lines
// but the first and the last, which join the text around them), kept with the undo step so
// that taking the edit back, or doing it again, need not measure a million lines anew. One
// byte a line: a column has few distinct widths.
struct TLineWidths {
  static constexpr uint8_t Unknown = 255;  // a line that was not measured
  const TSyntAnalyzer* Analyzer = nullptr;  // what they were measured with
  int Generation = 0;
  QFont Font;
  std::vector<int> Palette;
  std::vector<uint8_t> Lines;  // index into Palette per line
  bool operator==(const TLineWidths& O) const {
    return Analyzer == O.Analyzer && Generation == O.Generation && Palette == O.Palette && Lines == O.Lines &&
           Font == O.Font;
  }
};

struct TMemoEdit {
  int Pos = 0;
  QString Removed;
  QString Inserted;
  std::shared_ptr<const TLineWidths> RemovedWidths;  // when they were worth keeping
  std::shared_ptr<const TLineWidths> InsertedWidths;
  // A long text put in by a step that joins no other is not held twice: while the step is
  // done it stands in the editor's text, this long, and Undo takes it from there.
  int InsertedInText = -1;
  // Likewise a long text taken out, while the step is undone: Redo takes it from the text.
  int RemovedInText = -1;
};

// One undo step: edits applied in order, with the caret and anchor around them.
// Steps of these kinds join the step before when it is of the same kind and adjoins them.
enum class TEditKind { Other, Typing, DeleteBack, DeleteForward };

struct TMemoStep {
  std::vector<TMemoEdit> Edits;
  int CaretBefore = 0;
  int AnchorBefore = 0;
  int CaretAfter = 0;
  int VersionBefore = 0;  // the text's versions on either side of the step
  int VersionAfter = 0;
  TEditKind Kind = TEditKind::Other;
};

// An overlay range: [Start, End) of the text drawn in a style of the shared styles.
struct TMemoRange {
  int Start;
  int End;
  int Style;
  bool Collapsible;
};

// What an editor holds of its text, apart from the widget: the text with its undo history,
// the caret and selection, the overlay ranges and the measured widths. A state that is put
// away moves it whole.
struct TMemoDocument {
  TMemoLines Lines;

  // Caret and selection as offsets; the anchor equals the caret without a selection.
  int Caret = 0;
  int Anchor = 0;
  int Marker = 0;
  int DesiredCol = -1;  // column kept over consecutive line moves

  // Undo history (no limit).
  std::vector<TMemoStep> UndoStack;
  std::vector<TMemoStep> RedoStack;

  // Names the text as it stands; Undo and Redo bring back the version of the text they bring
  // back, every other change a new one.
  int Version = 0;
  int LastVersion = 0;

  // The line at the widget's top. A Calc taller than a widget may be shows a window of its
  // lines and moves the window to follow the caret.
  int FirstLine = 0;

  QVector<TMemoRange> Ranges;

  // Width cache: each line's full width (text plus what the layout hook adds), -1 when
  // unknown. Unknown lines lie within [DirtyFrom, DirtyTo]; MaxCount lines have MaxWidth.
  // It stays with the text: measuring every line again would make bringing a huge text back
  // slow, and it costs a few bytes a line against the text's own.
  mutable std::vector<int> Widths = std::vector<int>(1, -1);
  mutable int DirtyFrom = 0;
  mutable int DirtyTo = 0;
  mutable bool AllDirty = true;
  mutable bool RescanMax = false;
  mutable int MaxWidth = 0;
  mutable int MaxCount = 0;

  // The widest width and how many lines have it, per block of lines: finding the widest line
  // again (when the only widest one got narrower, as the last line with its result does while
  // typing) reads the blocks and the lines of the blocks that changed, not every line.
  static constexpr int BlockLines = 1024;
  mutable std::vector<int> BlockMax;
  mutable std::vector<int> BlockCount;
  mutable std::vector<char> BlockStale;
  mutable size_t StaleFrom = 0;  // blocks from here on are stale as well
  void staleLine(int Line) const {
    const size_t Block = size_t(Line / BlockLines);
    if (Block < BlockStale.size()) BlockStale[Block] = 1;
  }

  void forgetWidth(int Line) const {
    staleLine(Line);
    int& W = Widths[size_t(Line)];
    if (W >= 0 && W == MaxWidth && --MaxCount <= 0) RescanMax = true;
    W = -1;
  }
  // Records a measured width, keeping MaxWidth and MaxCount right without a rescan unless
  // the only widest line got narrower.
  void setWidth(int Line, int W) const {
    int& Old = Widths[size_t(Line)];
    if (Old == W) return;
    staleLine(Line);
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

struct TSyntaxMemoState::TData {
  TMemoDocument Doc;
  int HorzScroll = 0;
  // What the widths were measured with: fonts changed meanwhile mean measuring again.
  const TSyntAnalyzer* Analyzer = nullptr;
  int Generation = 0;
  QFont Font;
};

// The widget's side: what belongs to the editor on screen and to the edit in progress.
struct TSyntaxMemo::TPrivate : TMemoDocument {
  int LastCaret = -1;
  int LastSelFrom = 0;
  int LastSelTo = 0;
  bool Selecting = false;
  bool PointerHidden = false;
  QBasicTimer Blink;
  bool CaretOn = true;

  // What changed since TakeChange: the first ChangeFrom and the last ChangeTail code units
  // are as they were when the text was TakenLength long.
  int ChangeFrom = 0;
  int ChangeTail = 0;
  int TakenLength = 0;

  // Change bracket of the edit in progress.
  int ChangeDepth = 0;
  bool Changed = false;
  bool Recording = true;
  TEditKind EditKind = TEditKind::Other;  // what the open step comes from
  bool HandOver = false;  // Undo or Redo: the step lets go of a long text the editor takes
  bool MergeLike = true;  // may the next like edit join the last step
  TMemoStep Open;
  int RestoredVersion = -1;  // the version Undo or Redo is bringing back
  bool UndoShown = false;
  bool RedoShown = false;

  bool WidthsQueued = false;
  bool SettingRange = false;
  bool BarShown = false;
  bool FollowCaret = false;

  // An accessible interface exists: edits, caret and selection moves are reported to it.
  bool Accessible = false;

  // Reused by the measurements that run for many lines in a row.
  mutable TSyntLine Scratch;

  // The last lines laid out, kept while their text and the fonts stay: a caret blink, a
  // repaint or a caret position reads them instead of laying the line out again, and an edit
  // within one of them lays out again only the tokens around it.
  struct TCachedLayout {
    int Line = -1;
    quint64 Used = 0;
    TSyntLine Layout;
  };
  mutable std::array<TCachedLayout, 4> Layouts;
  mutable quint64 LayoutUses = 0;
  // Keeps them in step with an edit that replaced Removed characters at column Col of line
  // Change.First by Inserted ones (or lines by other lines).
  void layoutsChanged(const TMemoLines::TChange& Change, int Col, int Removed, int Inserted,
                      const TSyntAnalyzer* Analyzer);
  void forgetLayouts() const;
  QFontMetricsF Metrics{QFont()};  // the editor's own font, when there is no highlighter
};
