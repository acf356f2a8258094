// TSyntaxMemo's edits: the one place that changes the text, the change bracket that records
// undo steps and tells the owner, undo and redo, and insertion through the owner's hook.
#include "editor/SyntaxMemo.h"

#include "engine/Parser.h"

#include "editor/SyntaxMemoPrivate.h"

#include <algorithm>

namespace {

// Every kind of line break in inserted text becomes the storage's '\n', by the engine's rule.
// A text that has no other kind (most pastes) is not copied: a million-line paste would copy
// it three times.
QString normalizeBreaks(const QString& Text) {
  const char16_t* S = reinterpret_cast<const char16_t*>(Text.utf16());
  if (std::none_of(S, S + Text.size(), [](char16_t C) { return C != u'\n' && Parser::IsLineBreak(C); }))
    return Text;
  return QString::fromStdU16String(Parser::NormalizeLineBreaks(Text.toStdU16String()));
}

// A text this long is held once: by the editor while it stands there, else by the history.
constexpr int LongText = 4096;

}  // namespace

void TSyntaxMemo::setPlainText(const QString& Text) {
  beginChange();
  d->Recording = false;
  replaceText(0, TextLength(), normalizeBreaks(Text));
  d->Recording = true;
  d->Open = TMemoStep();
  d->UndoStack.clear();
  d->RedoStack.clear();
  // Setting the whole text starts the caret, the selection and the marker at the top.
  setCaretAndAnchor(0, 0);
  d->Marker = 0;
  d->DesiredCol = -1;
  d->Changed = true;  // even an unchanged text counts as set
  endChange();
}

void TSyntaxMemo::beginChange() {
  if (d->ChangeDepth++ == 0) {
    d->Changed = false;
    d->Open = TMemoStep();
    d->Open.CaretBefore = d->Caret;
    d->Open.AnchorBefore = d->Anchor;
  }
}

void TSyntaxMemo::endChange() {
  if (--d->ChangeDepth > 0) return;
  const int Version = !d->Changed               ? d->Version
                      : d->RestoredVersion >= 0 ? d->RestoredVersion
                                                : ++d->LastVersion;
  d->RestoredVersion = -1;
  if (!d->Open.Edits.empty()) {
    d->Open.CaretAfter = d->Caret;
    d->Open.VersionBefore = d->Version;
    d->Open.VersionAfter = Version;
    d->Open.Kind = d->EditKind;
    TMemoStep* Last = d->UndoStack.empty() ? nullptr : &d->UndoStack.back();
    const TMemoEdit& E = d->Open.Edits.front();
    // Runs of typed characters, of Backspaces and of Deletes each make one undo step, as
    // long as each edit adjoins the one before.
    bool Join = false;
    if (d->EditKind != TEditKind::Other && d->MergeLike && Last && Last->Kind == d->EditKind &&
        d->Open.Edits.size() == 1) {
      TMemoEdit& L = Last->Edits.back();
      switch (d->EditKind) {
        case TEditKind::Typing:
          Join = E.Removed.isEmpty() && L.Removed.isEmpty() && L.Pos + L.Inserted.size() == E.Pos;
          if (Join) L.Inserted += E.Inserted;
          break;
        case TEditKind::DeleteBack:
          Join = E.Inserted.isEmpty() && L.Inserted.isEmpty() && E.Pos + E.Removed.size() == L.Pos;
          if (Join) {
            L.Removed.prepend(E.Removed);
            L.Pos = E.Pos;
          }
          break;
        case TEditKind::DeleteForward:
          Join = E.Inserted.isEmpty() && L.Inserted.isEmpty() && E.Pos == L.Pos;
          if (Join) L.Removed += E.Removed;
          break;
        case TEditKind::Other: break;
      }
    }
    if (Join) {
      Last->CaretAfter = d->Open.CaretAfter;
      Last->VersionAfter = Version;
    } else {
      leaveInsertedInText(d->Open);
      d->UndoStack.push_back(std::move(d->Open));
    }
    d->RedoStack.clear();
    d->Open = TMemoStep();
  }
  d->Version = Version;
  d->MergeLike = d->EditKind != TEditKind::Other;
  d->EditKind = TEditKind::Other;
  if (!d->Changed) return;
  d->Changed = false;
  d->FollowCaret = true;
  keepCaretInWindow();  // fewer lines may have left the window past the end
  scheduleWidths();
  viewport()->update();
  emitUndoState();
  if (OnChange) OnChange();
  if (d) caretMoved();
}

// The one place that changes the text: the storage, the width cache, the caret, anchor and
// marker (which move with the text around them) and the open undo step.
std::shared_ptr<const TLineWidths> TSyntaxMemo::replaceText(int Pos, int Length, const QString& Text,
                                                            const TLineWidths* TextWidths, QString* Taken) {
  Pos = std::clamp(Pos, 0, TextLength());
  Length = std::clamp(Length, 0, TextLength() - Pos);
  if (Length == 0 && Text.isEmpty()) return nullptr;
  const bool Accessible = d->Accessible;
  std::shared_ptr<const TLineWidths> RemovedWidths;
  if (Length > 0) {
    const int First = d->Lines.LineOf(Pos) + 1;
    RemovedWidths = keepLineWidths(First, d->Lines.LineOf(Pos + Length) - First);
  }
  // The whole text changes hands rather than being copied: emptying a huge Calc and bringing
  // it back would otherwise copy it each way.
  const bool Whole = Pos == 0 && Length == TextLength();
  const bool WantRemoved = d->Recording || Accessible || Taken;
  const QString* Same = d->Recording && Length > 0
                            ? textInHistory(d->Lines.Chars().substr(size_t(Pos), size_t(Length)))
                            : nullptr;
  QString Removed;
  if (WantRemoved && !Whole) Removed = Same ? *Same : d->Lines.Mid(Pos, Length, QLatin1Char('\n'));
  d->ChangeFrom = std::min(d->ChangeFrom, Pos);
  d->ChangeTail = std::min(d->ChangeTail, TextLength() - Pos - Length);
  const int Col = Pos - d->Lines.LineStart(d->Lines.LineOf(Pos));
  QString Old;
  const TMemoLines::TChange Lines =
      Whole ? d->Lines.ReplaceAll(Text, Old, d->HandOver) : d->Lines.Replace(Pos, Length, Text);
  if (WantRemoved && Whole) Removed = Same ? *Same : std::move(Old);
  if (d->Recording) {
    const QString* SameText = textInHistory(
        std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size())));
    d->Open.Edits.push_back({Pos, Removed, SameText ? *SameText : Text, RemovedWidths, nullptr});
  }
  d->linesChanged(Lines);
  d->layoutsChanged(Lines, Col, Length, int(Text.size()), m_analyzer);
  if (TextWidths && Lines.Added > 2) putLineWidths(Lines.First + 1, Lines.Added - 2, *TextWidths);
  if (Accessible) notifyAccessibleEdit(Pos, Removed, Text);
  if (Taken) *Taken = std::move(Removed);
  const int Delta = int(Text.size()) - Length;
  const auto shift = [&](int& Offset) {
    if (Offset >= Pos + Length)
      Offset += Delta;
    else if (Offset > Pos)
      Offset = Pos;
  };
  shift(d->Anchor);
  shift(d->Marker);
  // The caret at the edit's place moves to the end of what was inserted.
  if (d->Caret >= Pos + Length || (d->Caret == Pos && Length == 0))
    d->Caret += Delta;
  else if (d->Caret > Pos)
    d->Caret = Pos + int(Text.size());
  d->Changed = true;
  return RemovedWidths;
}

void TSyntaxMemo::leaveInsertedInText(TMemoStep& Step) {
  // Steps of typing join the next one and keep what they put in.
  if (Step.Kind != TEditKind::Other) return;
  for (TMemoEdit& E : Step.Edits)
    if (E.Inserted.size() >= LongText) {
      E.InsertedInText = int(E.Inserted.size());
      E.Inserted = QString();
    }
}

// A text pasted and cleared again and again is held once: the history's recent steps are
// looked through for it. Short texts cost less than the looking.
const QString* TSyntaxMemo::textInHistory(std::u16string_view Text) const {
  if (Text.size() < size_t(LongText)) return nullptr;
  const auto Same = [&](const QString& S) {
    return size_t(S.size()) == Text.size() &&
           std::equal(Text.begin(), Text.end(), reinterpret_cast<const char16_t*>(S.utf16()));
  };
  const size_t Steps = std::min<size_t>(d->UndoStack.size(), 4);
  for (size_t I = 0; I < Steps; ++I)
    for (const TMemoEdit& E : d->UndoStack[d->UndoStack.size() - 1 - I].Edits) {
      if (Same(E.Removed)) return &E.Removed;
      if (Same(E.Inserted)) return &E.Inserted;
    }
  return nullptr;
}

int TSyntaxMemo::TextVersion() const { return d->Version; }

TSyntaxMemo::TTextChange TSyntaxMemo::TakeChange() {
  const int Length = TextLength();
  TTextChange C;
  C.Pos = std::min(d->ChangeFrom, Length);
  const int Tail = std::min(d->ChangeTail, std::min(Length, d->TakenLength) - C.Pos);
  C.Removed = d->TakenLength - C.Pos - Tail;
  C.Inserted = Length - C.Pos - Tail;
  d->ChangeFrom = d->ChangeTail = d->TakenLength = Length;
  return C;
}

void TSyntaxMemo::applyUndo(bool Redo) {
  std::vector<TMemoStep>& From = Redo ? d->RedoStack : d->UndoStack;
  std::vector<TMemoStep>& To = Redo ? d->UndoStack : d->RedoStack;
  if (From.empty()) return;
  TMemoStep Step = std::move(From.back());
  From.pop_back();
  beginChange();
  d->Recording = false;
  d->HandOver = true;
  // The lines an edit takes out keep their widths, as measured now, for doing it the other
  // way again. A long text put back stands only in the editor's text until it is taken out
  // again, and what is taken out is handed over, not copied.
  const auto fromText = [this](QString& Taken) {
    const QString* Same = textInHistory(
        std::u16string_view(reinterpret_cast<const char16_t*>(Taken.utf16()), size_t(Taken.size())));
    return Same ? *Same : std::move(Taken);
  };
  if (Redo) {
    for (TMemoEdit& E : Step.Edits) {
      const bool InText = E.RemovedInText >= 0;
      QString Taken;
      auto Widths = replaceText(E.Pos, InText ? E.RemovedInText : int(E.Removed.size()), E.Inserted,
                                E.InsertedWidths.get(), InText ? &Taken : nullptr);
      if (InText) {
        E.Removed = fromText(Taken);
        E.RemovedInText = -1;
      }
      if (Widths) E.RemovedWidths = std::move(Widths);
    }
    leaveInsertedInText(Step);
    setCaretAndAnchor(std::clamp(Step.CaretAfter, 0, TextLength()),
                      std::clamp(Step.CaretAfter, 0, TextLength()));
  } else {
    for (auto E = Step.Edits.rbegin(); E != Step.Edits.rend(); ++E) {
      const bool InText = E->InsertedInText >= 0;
      QString Taken;
      auto Widths = replaceText(E->Pos, InText ? E->InsertedInText : int(E->Inserted.size()), E->Removed,
                                E->RemovedWidths.get(), InText ? &Taken : nullptr);
      if (InText) {
        E->Inserted = fromText(Taken);
        E->InsertedInText = -1;
      }
      if (Widths) E->InsertedWidths = std::move(Widths);
      if (E->Removed.size() >= LongText) {
        E->RemovedInText = int(E->Removed.size());
        E->Removed = QString();
      }
    }
    setCaretAndAnchor(std::clamp(Step.CaretBefore, 0, TextLength()),
                      std::clamp(Step.AnchorBefore, 0, TextLength()));
  }
  d->Recording = true;
  d->HandOver = false;
  d->RestoredVersion = Redo ? Step.VersionAfter : Step.VersionBefore;
  To.push_back(std::move(Step));
  d->DesiredCol = -1;
  endChange();
}

void TSyntaxMemo::emitUndoState() {
  const bool Undo = !d->UndoStack.empty();
  const bool Redo = !d->RedoStack.empty();
  if (Undo != d->UndoShown) emit undoAvailable(d->UndoShown = Undo);
  if (Redo != d->RedoShown) emit redoAvailable(d->RedoShown = Redo);
}

// --- insertion

// The digit-row layout and the on-screen keypad insert what the user types through here.
void TSyntaxMemo::InsertText(const QString& Text) { insertChecked(Text, false, true); }

bool TSyntaxMemo::insertChecked(QString Text, bool Typed, bool Joinable) {
  Text = normalizeBreaks(Text);
  const int SelFrom = SelStart();
  const int SelLen = SelLength();
  int Pos = SelFrom;
  bool Accept = true;
  if (OnBeforeInsert) OnBeforeInsert(Pos, Text, Accept);
  if (!Accept) return false;
  Text = normalizeBreaks(Text);
  // The hook may move the insertion: positions after the selection shift left with it.
  if (Pos > SelFrom + SelLen)
    Pos -= SelLen;
  else if (Pos > SelFrom)
    Pos = SelFrom;
  beginChange();
  const bool LikeTyping = Typed || (Joinable && !Text.contains(QLatin1Char('\n')));
  d->EditKind = LikeTyping ? TEditKind::Typing : TEditKind::Other;
  if (SelLen > 0) replaceText(SelFrom, SelLen, QString());
  Pos = std::clamp(Pos, 0, TextLength());
  d->Caret = d->Anchor = Pos;
  replaceText(Pos, 0, Text);
  d->Caret = d->Anchor = Pos + int(Text.size());
  d->DesiredCol = -1;
  setCaretAndAnchor(d->Caret, d->Anchor);
  endChange();
  if (Typed) hidePointer();
  caretMoved();
  return true;
}
