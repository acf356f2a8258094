// Evaluating a Calc again after an edit, from what the evaluation before learnt: the tokens,
// the value of every term and the running sum. Only the text between the operators around the
// edit is cut again, the terms from the one the edit falls in up to where the brackets stand as
// they did, and the sum is taken again from the first term that changed. An edit that changes
// how many "(" the tokenizer adds at the start is evaluated whole: they reach to the last ")"
// that closes nothing, which makes all the text before it one term.
#include "engine/EngineInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Parser {
namespace detail {

TNode* TermTree(const std::vector<TToken>& Tokens, size_t First, size_t End) {
  if (End <= First) return nullptr;
  return BuildTreeOver(Tokens, static_cast<int>(First), static_cast<int>(End) - 1);
}

}  // namespace detail

namespace {

using detail::TTerm;
using detail::TTermChain;

uint64_t NextStamp() {
  static uint64_t Last = 0;
  return ++Last;
}

// Host text beyond this many code units is evaluated whole: token and term indexes are int32.
constexpr size_t MaxLength = std::numeric_limits<int32_t>::max() / 4;

// The terms of a token list: where each starts, into Starts (emptied), the brackets the
// tokenizer added at the start and at the end, and those around all the rest.
void FindTerms(const std::vector<TToken>& Tokens, std::vector<int32_t>& Starts, int64_t& Opened, int64_t& Closed,
               int64_t& Wrap) {
  const size_t N = Tokens.size();
  size_t Leading = 0, Trailing = 0;
  while (Leading < N && Tokens[Leading].Value.Tag == u'(') ++Leading;
  while (Trailing < N - Leading && Tokens[N - 1 - Trailing].Value.Tag == u')') ++Trailing;
  Opened = Closed = 0;
  int64_t Depth = 0, Lowest = std::numeric_limits<int64_t>::max();
  for (size_t I = 0; I < N; ++I) {
    const TToken& T = Tokens[I];
    if (T.Value.Tag == u'(') {
      if (T.Len == 0) ++Opened;
      ++Depth;
    } else if (T.Value.Tag == u')') {
      if (T.Len == 0) ++Closed;
      --Depth;
    }
    // The depth between the leading "(" and the trailing ")": brackets it never falls below
    // are around all the rest.
    if (I + 1 >= Leading && I + Trailing < N) Lowest = std::min(Lowest, Depth);
  }
  // Those the tokenizer added for a ")" that closes nothing are left as they are, as few
  // edits are taken in while they stand.
  Wrap = Opened == 0 && Leading > 0 && Leading + Trailing < N ? Lowest : 0;
  Starts.clear();
  Starts.push_back(static_cast<int32_t>(Wrap));
  Depth = 0;
  for (size_t I = 0; I < N; ++I) {
    switch (Tokens[I].Value.Tag) {
      case u'(': ++Depth; break;
      case u')': --Depth; break;
      case u'+':
        if (Depth == Wrap) Starts.push_back(static_cast<int32_t>(I) + 1);
        break;
      default: break;
    }
  }
}

TToken AddedBracket(char16_t Tag, size_t Pos) {
  TToken T;
  T.Pos = static_cast<int32_t>(Pos);
  T.Value = detail::Value(Tag, 0);
  return T;
}

// The value of the term that the tokens [First, End) make, or the tag that says why it has none.
TValue TermValue(const std::vector<TToken>& Tokens, size_t First, size_t End) {
  if (detail::IsLoneValue(Tokens, First, End)) return Tokens[First].Value;
  std::unique_ptr<TNode> Tree(detail::TermTree(Tokens, First, End));
  if (!Tree) return detail::Value(detail::NullTerm, 0);
  try {
    return EvaluateNode(Tree.get());
  } catch (const ECalcError&) {
    return detail::Value(detail::FaultTerm, 0);
  }
}

// The left fold of "+" over the terms, from term From on, as the tree of the whole computes it:
// the first term, then for each "+" its right term and the sum, each fault on its own token.
TValue Fold(TTermChain& C, const std::vector<TToken>& Tokens, size_t From) {
  TTerm* const Terms = C.Terms.data();
  const size_t M = C.Terms.size();
  const size_t Stride = detail::TotalStride;
  C.Totals.resize(M / Stride + 1);
  size_t I = std::min(From, C.Folded) / Stride * Stride;
  // The sum is kept as tag and number apart: a number added to a number, the usual step, then
  // needs no call and no trip through memory.
  char16_t Tag = EmptyTag;
  Float X = 0;
  if (I > 0) {
    const TValue Start = C.Totals[I / Stride];
    Tag = Start.Tag;
    X = Start.Float;
  }
  try {
    for (; I < M; ++I) {
      if (I % Stride == 0 && I > 0) C.Totals[I / Stride] = detail::Value(Tag, X);
      if (I > 0 && Tag == NumberTag) {
        // A run of numbers up to the next stored total, in a loop that keeps the sum in a
        // register. Sums of finite numbers stay infinite once they overflow, so one test at the
        // end tells whether a step failed; the steps are then taken one by one below.
        const size_t Stop = std::min(M, (I / Stride + 1) * Stride);
        Float Sum = X;
        size_t J = I;
        for (; J < Stop && Terms[J].Tag == NumberTag; ++J) Sum += Terms[J].X();
        if (J > I && IsFinite(Sum)) {
          X = Sum;
          I = J - 1;
          continue;
        }
      }
      TTerm& T = Terms[I];
      const size_t End = detail::TermEnd(Terms, M, I, Tokens.size() - static_cast<size_t>(C.Wrap));
      if (T.Tag == detail::UnknownTerm) T.Set(TermValue(Tokens, static_cast<size_t>(T.First), End));
      // The "+" whose right operand this term is; the first term is the left one of the first "+".
      const TToken* Op = I > 0 ? &Tokens[static_cast<size_t>(T.First) - 1]
                               : M > 1 ? &Tokens[static_cast<size_t>(Terms[1].First) - 1] : nullptr;
      TValue V;
      switch (T.Tag) {
        case detail::NullTerm:
          if (Op && BothArgumentsRequired) Op->Error("Missing argument");
          break;
        case detail::FaultTerm: {
          std::unique_ptr<TNode> Tree(detail::TermTree(Tokens, static_cast<size_t>(T.First), End));
          V = EvaluateNode(Tree.get());  // raises its fault
          break;
        }
        default: V = T.Get();
      }
      if (I > 0) {
        try {
          V = AddValues(detail::Value(Tag, X), V);
        } catch (const ECalcError& E) {
          Op->Error(E.Message);
        }
      }
      Tag = V.Tag;
      X = V.Float;
    }
  } catch (...) {
    C.Folded = I;
    throw;
  }
  C.Folded = M;
  return detail::Value(Tag, X);
}

// Makes room for Count items in place of V[From, To) and moves the items after them, each
// adjusted by Move on the way: one pass over the tail, which for a million-line Calc is most
// of what an edit at its top costs.
template <typename T, typename TMove>
void Splice(std::vector<T>& V, size_t From, size_t To, size_t Count, bool Moves, TMove Move) {
  const size_t Size = V.size(), Tail = Size - To, NewTo = From + Count;
  if (NewTo == To && !Moves) return;
  if (NewTo > To) {
    if (Size + (NewTo - To) > V.capacity()) V.reserve(Size + Size / 8 + (NewTo - To));
    V.resize(Size + (NewTo - To));
    for (size_t K = Tail; K-- > 0;) {
      V[NewTo + K] = V[To + K];
      Move(V[NewTo + K]);
    }
    return;
  }
  for (size_t K = 0; K < Tail; ++K) {
    V[NewTo + K] = V[To + K];
    Move(V[NewTo + K]);
  }
  V.resize(Size - (To - NewTo));
}

bool IsChainable(std::u16string_view Text, char16_t Plus) {
  return Plus != 0 && !detail::IsOperator(Plus) && !detail::IsValue(Plus) && !Text.empty() &&
         Text.size() <= MaxLength;
}

// The code units after which, and before which, the tokenizer starts afresh: no value runs on
// past them and no "*" is implied beside them; none after "(", none before ")".
bool IsCutAfter(char16_t C, char16_t Plus) {
  return C == Plus || C == u'+' || C == u'-' || C == u'*' || C == u'/' || C == u'(';
}
bool IsCutBefore(char16_t C, char16_t Plus) {
  return C == Plus || C == u'+' || C == u'-' || C == u'*' || C == u'/' || C == u')';
}

// Makes the learnt terms those of the whole list Tokens, cut from Text, and gives the
// evaluation its stamp.
void LearnTerms(TParserState& State, TTermChain& C, std::u16string_view Text, char16_t Plus) {
  std::vector<int32_t>& Starts = C.Starts;
  std::vector<TTerm>& Terms = detail::Reuse(C.Terms);
  Terms.reserve(Starts.size() + Starts.size() / 16 + 64);  // as the tokens: the next keys' room
  Terms.resize(Starts.size());
  for (size_t I = 0; I < Starts.size(); ++I) {
    Terms[I].First = Starts[I];
    Terms[I].Tag = detail::UnknownTerm;
  }
  detail::Reuse(C.Starts);
  detail::Reuse(C.Totals);
  C.Plus = Plus;
  C.Length = Text.size();
  C.Settings = TEngineSettings::Current();
  C.Folded = 0;
  C.Active = true;
  State.Stamp = NextStamp();
}

// After the tokenizer refused a value of Text: learns the whole list and the terms all the
// same, so that the next edits, which mostly leave the value as it is, take the short way too.
// Nothing is learnt when the text has a fault of another kind as well.
void LearnRefused(TParserState& State, std::u16string_view Text, char16_t Plus) {
  if (!State.Chain) State.Chain = std::make_unique<TTermChain>();
  TTermChain& C = *State.Chain;
  std::vector<TToken>& Full = C.Full;
  if (!detail::CutTokens(Full, Text, Plus, 0, C.Bad) || C.Bad.empty()) {
    C.Bad.clear();
    std::vector<TToken>().swap(Full);
    return;
  }
  int64_t Depth = 0, Unopened = 0;
  for (const TToken& T : Full) {
    if (T.Value.Tag == u'(') {
      ++Depth;
    } else if (T.Value.Tag == u')' && --Depth < 0) {
      ++Unopened;
      Depth = 0;
    }
  }
  if ((Depth > 0 || Unopened > 0) && DisableUnmatchedBrackets) {
    C.Bad.clear();
    std::vector<TToken>().swap(Full);
    return;
  }
  Full.insert(Full.begin(), static_cast<size_t>(Unopened), AddedBracket(u'(', 0));
  Full.insert(Full.end(), static_cast<size_t>(Depth), AddedBracket(u')', Text.size()));
  FindTerms(Full, C.Starts, C.OpenedAtStart, C.ClosedAtEnd, C.Wrap);
  LearnTerms(State, C, Text, Plus);
}

// Evaluates the whole text, and learns its terms.
TValue EvaluateWhole(TParserState& State, std::u16string_view Text, char16_t Plus) {
  if (State.Chain) {
    State.Chain->Bad.clear();
    std::vector<TToken>().swap(State.Chain->Full);
  }
  try {
    detail::TokenizeAnew(State, Text, Plus);
  } catch (const ECalcError&) {
    if (IsChainable(Text, Plus)) LearnRefused(State, Text, Plus);
    throw;
  }
  if (!IsChainable(Text, Plus) || !State.Tokens) return detail::EvaluateTokens(State);
  if (!State.Chain) State.Chain = std::make_unique<TTermChain>();
  TTermChain& C = *State.Chain;
  FindTerms(*State.Tokens, detail::Reuse(C.Starts), C.OpenedAtStart, C.ClosedAtEnd, C.Wrap);
  LearnTerms(State, C, Text, Plus);
  return Fold(C, *State.Tokens, 0);
}

// Raises what the tokenizer raises on the whole text while it refuses values: the last one,
// with the tokens right of it that it cut from the text.
[[noreturn]] void RaiseRefused(TParserState& State, const TTermChain& C) {
  const detail::TBadValue& Last = C.Bad.back();
  const std::vector<TToken>& Full = C.Full;
  size_t I = static_cast<size_t>(
      std::lower_bound(Full.begin(), Full.end(), Last.Pos, [](const TToken& T, int32_t P) { return T.Pos < P; }) -
      Full.begin());
  while (Full[I].Len == 0) ++I;  // an implied "*" stands at the place of the value after it
  std::vector<TToken>& Shown = *State.Tokens;
  Shown.clear();
  for (++I; I < Full.size(); ++I)
    if (Full[I].Len != 0) Shown.push_back(Full[I]);
  throw ECalcError(Last.Message, Last.Pos, Last.Len);
}

// Takes the edit into the learnt tokens and terms and sums again; false when it cannot, and
// the text is then evaluated whole.
bool EvaluateEdit(TParserState& State, std::u16string_view Text, char16_t Plus, const TTextEdit& Edit, TValue& Result) {
  if (!State.Chain || !State.Chain->Active || !State.Tokens || Edit.Since == 0 || Edit.Since != State.Stamp)
    return false;
  TTermChain& C = *State.Chain;
  const size_t N = Text.size();
  if (Plus != C.Plus || !IsChainable(Text, Plus) || Edit.Pos > C.Length || Edit.Removed > C.Length - Edit.Pos ||
      N != C.Length - Edit.Removed + Edit.Inserted || Edit.Pos + Edit.Inserted > N ||
      !(TEngineSettings::Current() == C.Settings))
    return false;

  // The text the edit touched, from the operator before it to the one after it, in the new
  // text: no token crosses an operator, and no "*" is implied beside those, so it is cut as a
  // text of its own.
  size_t From = Edit.Pos;
  while (From > 0 && !IsCutAfter(Text[From - 1], Plus)) --From;
  size_t To = Edit.Pos + Edit.Inserted;
  while (To < N && !IsCutBefore(Text[To], Plus)) ++To;
  std::vector<TToken>& Cut = C.Lines;
  std::vector<detail::TBadValue>& NewBad = C.NewBad;
  NewBad.clear();
  if (!detail::CutTokens(Cut, Text.substr(From, To - From), Plus, static_cast<int32_t>(From), NewBad))
    return false;  // the whole text reports it, with the tokens it leaves

  // Its tokens before the edit, in the whole list (the one the terms are cut from), which is
  // in text order between the brackets the tokenizer added.
  const bool WasRefused = !C.Bad.empty();
  std::vector<TToken>& Tokens = WasRefused ? C.Full : *State.Tokens;
  const size_t OldTo = To - Edit.Inserted + Edit.Removed;
  const auto ByPos = [](const TToken& T, size_t P) { return static_cast<size_t>(T.Pos) < P; };
  const auto CutEnd = Tokens.end() - C.ClosedAtEnd;
  const size_t TokenFrom = static_cast<size_t>(
      std::lower_bound(Tokens.begin() + C.OpenedAtStart, CutEnd, From, ByPos) - Tokens.begin());
  const size_t TokenTo = static_cast<size_t>(
      std::lower_bound(Tokens.begin() + static_cast<ptrdiff_t>(TokenFrom), CutEnd, OldTo, ByPos) - Tokens.begin());
  if (Tokens.size() - (TokenTo - TokenFrom) + Cut.size() > MaxLength) return false;
  // An edit of the brackets around all the rest (the ")" of them that were typed come last
  // before those the tokenizer added) has every term cut again, from the first token.
  const size_t TypedClosers = static_cast<size_t>(std::max<int64_t>(0, C.Wrap - C.ClosedAtEnd));
  const bool Anew =
      TokenFrom < static_cast<size_t>(C.Wrap) || TokenTo + TypedClosers > static_cast<size_t>(CutEnd - Tokens.begin());
  const int64_t Wrap = Anew ? 0 : C.Wrap;
  const size_t Closers = Anew ? 0 : TypedClosers;

  // Tokens: the new ones in place of the old, those after them moved; the closing brackets
  // come again once it is known how many.
  Tokens.resize(Tokens.size() - static_cast<size_t>(C.ClosedAtEnd));
  const int32_t Shift = static_cast<int32_t>(Edit.Inserted) - static_cast<int32_t>(Edit.Removed);
  Splice(Tokens, TokenFrom, TokenTo, Cut.size(), Shift != 0, [Shift](TToken& T) { T.Pos += Shift; });
  std::copy(Cut.begin(), Cut.end(), Tokens.begin() + static_cast<ptrdiff_t>(TokenFrom));
  const int32_t Grow = static_cast<int32_t>(Cut.size()) - static_cast<int32_t>(TokenTo - TokenFrom);
  const size_t NewEnd = TokenFrom + Cut.size();
  // A key touches a few tokens; what a long paste took is not kept for them.
  if (Cut.capacity() > 65536) std::vector<TToken>().swap(Cut);

  // Terms: cut again from the one the edit falls in, until a "+" outside brackets after the
  // new tokens is one that started a term before: from there on the brackets, and so the
  // terms, are as they were. The brackets added at the start belong to the first term; they
  // stay as many while the depth after them comes down to 0, and to no less.
  std::vector<TTerm>& Terms = C.Terms;
  const size_t TermFrom = Anew ? 0
                               : static_cast<size_t>(std::upper_bound(Terms.begin(), Terms.end(), TokenFrom,
                                                                      [](size_t I, const TTerm& T) {
                                                                        return I < static_cast<size_t>(T.First);
                                                                      }) -
                                                     Terms.begin()) - 1;
  const size_t ScanFrom = Anew ? 0 : static_cast<size_t>(Terms[TermFrom].First);
  std::vector<int32_t>& Starts = C.Starts;
  Starts.clear();
  Starts.push_back(static_cast<int32_t>(ScanFrom));
  size_t TermTo = Terms.size(), Old = TermFrom + 1;
  int64_t Depth = Wrap, Lowest = TermFrom == 0 ? C.OpenedAtStart : 0, Closed = -1;
  for (size_t I = ScanFrom; I < Tokens.size() - Closers; ++I) {
    const char16_t Tag = Tokens[I].Value.Tag;
    if (Tag == u'(') {
      ++Depth;
    } else if (Tag == u')') {
      // One "(" more at the start, or the brackets around all end early.
      if (--Depth < Wrap) return false;
      Lowest = std::min(Lowest, Depth);
    } else if (Tag == u'+' && Depth == Wrap) {
      if (I >= NewEnd && !Anew) {
        const int64_t Was = static_cast<int64_t>(I) + 1 - Grow;
        while (Old < Terms.size() && Terms[Old].First < Was) ++Old;
        if (Old < Terms.size() && Terms[Old].First == Was) {
          TermTo = Old;
          Closed = C.ClosedAtEnd;
          break;
        }
      }
      Starts.push_back(static_cast<int32_t>(I) + 1);
    }
  }
  if (Lowest > 0) return false;  // one "(" fewer at the start
  if (Closed < 0) Closed = Depth - static_cast<int64_t>(Closers);
  if (Closed > 0 && DisableUnmatchedBrackets) return false;
  C.ClosedAtEnd = Closed;
  Tokens.insert(Tokens.end(), static_cast<size_t>(Closed), AddedBracket(u')', N));
  if (TermFrom == 0 && TermTo == Terms.size()) {
    // Every term cut again, as after a "(" typed at the top: there may be brackets around all
    // of them now, inside which the terms are many again. Those after the edit that are made
    // of the same tokens as before keep their values.
    FindTerms(Tokens, Starts, C.OpenedAtStart, C.ClosedAtEnd, C.Wrap);
    std::vector<TTerm>& Recut = C.Recut;
    Recut.clear();
    Recut.reserve(Starts.size());
    for (size_t I = 0, Old = 0; I < Starts.size(); ++I) {
      TTerm& T = Recut.emplace_back();
      T.First = Starts[I];
      T.Tag = detail::UnknownTerm;
      if (I + 1 == Starts.size() || static_cast<size_t>(Starts[I]) < NewEnd) continue;
      const int64_t Was = Starts[I] - Grow, NextWas = Starts[I + 1] - Grow;
      while (Old < Terms.size() && Terms[Old].First < Was) ++Old;
      if (Old + 1 < Terms.size() && Terms[Old].First == Was && Terms[Old + 1].First == NextWas) {
        std::memcpy(T.Bytes, Terms[Old].Bytes, sizeof T.Bytes);
        T.Tag = Terms[Old].Tag;
      }
    }
    Terms.swap(Recut);
    detail::Reuse(Recut);
  } else {
    Splice(Terms, TermFrom, TermTo, Starts.size(), Grow != 0, [Grow](TTerm& T) { T.First += Grow; });
    for (size_t I = 0; I < Starts.size(); ++I) {
      TTerm& T = Terms[TermFrom + I];
      T.First = Starts[I];
      T.Tag = detail::UnknownTerm;
    }
  }
  C.Folded = std::min(C.Folded, TermFrom);

  // The refused values: those of the new text in place of the old.
  std::vector<detail::TBadValue>& Bad = C.Bad;
  const auto BadPos = [](const detail::TBadValue& B, size_t P) { return static_cast<size_t>(B.Pos) < P; };
  const auto BadFrom = std::lower_bound(Bad.begin(), Bad.end(), From, BadPos);
  const auto BadTo = std::lower_bound(BadFrom, Bad.end(), OldTo, BadPos);
  for (auto B = BadTo; B != Bad.end(); ++B) B->Pos += Shift;
  Bad.insert(Bad.erase(BadFrom, BadTo), NewBad.begin(), NewBad.end());

  C.Length = N;
  ++C.EditsTakenIn;
  detail::Scratch().Expected = Tokens.size();
  State.Stamp = NextStamp();
  if (!Bad.empty()) {
    if (!WasRefused) State.Tokens->swap(C.Full);
    RaiseRefused(State, C);
  }
  if (WasRefused) {
    State.Tokens->swap(C.Full);
    std::vector<TToken>().swap(C.Full);
  }
  Result = Fold(C, *State.Tokens, TermFrom);
  return true;
}

}  // namespace

TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t Plus, const TTextEdit& Edit) {
  TValue Result;
  if (EvaluateEdit(State, Text, Plus, Edit, Result)) return Result;
  return EvaluateWhole(State, Text, Plus);
}

}  // namespace Parser
