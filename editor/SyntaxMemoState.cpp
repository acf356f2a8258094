// Putting an editor away and bringing it back: the document moves out whole, with what it
// was measured with.
#include "editor/SyntaxMemo.h"

#include "editor/SyntAnalyzer.h"
#include "editor/SyntaxMemoPrivate.h"

#include <QScrollBar>

#include <utility>

TSyntaxMemoState::TSyntaxMemoState() = default;
TSyntaxMemoState::~TSyntaxMemoState() = default;
TSyntaxMemoState::TSyntaxMemoState(TSyntaxMemoState&&) noexcept = default;
TSyntaxMemoState& TSyntaxMemoState::operator=(TSyntaxMemoState&&) noexcept = default;

TSyntaxMemoState TSyntaxMemo::TakeState() {
  TSyntaxMemoState State;
  State.m_data = std::make_unique<TSyntaxMemoState::TData>();
  TSyntaxMemoState::TData& S = *State.m_data;
  TMemoDocument& Doc = *d;
  S.Doc = std::exchange(Doc, TMemoDocument());
  d->forgetLayouts();
  S.Doc.Lines.Squeeze();  // the line index comes back on demand
  S.Doc.Widths.shrink_to_fit();
  S.HorzScroll = horizontalScrollBar()->value();
  S.Analyzer = m_analyzer;
  S.Generation = m_analyzer ? m_analyzer->Generation() : 0;
  S.Font = font();
  return State;
}

void TSyntaxMemo::RestoreState(TSyntaxMemoState State) {
  if (!State.m_data) return;
  TSyntaxMemoState::TData& S = *State.m_data;
  const int Caret = S.Doc.Caret;
  const int Anchor = S.Doc.Anchor;
  static_cast<TMemoDocument&>(*d) = std::move(S.Doc);
  d->forgetLayouts();
  d->MergeLike = false;  // the next edit starts a step of its own, as after a caret move
  // Fonts changed meanwhile: measured again.
  if (S.Analyzer != m_analyzer || (m_analyzer && S.Generation != m_analyzer->Generation()) ||
      S.Font != font())
    ReleaseCaches();
  setCaretAndAnchor(Caret, Anchor);
  emitUndoState();
  if (S.HorzScroll > 0) {
    // The range must be known before the scroll can be put back.
    updateHorzRange();
    horizontalScrollBar()->setValue(S.HorzScroll);
  } else {
    scheduleWidths();
  }
  if (OnResize) OnResize();
  viewport()->update();
  caretMoved();
}
