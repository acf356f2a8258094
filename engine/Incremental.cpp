// Evaluating a Calc again after an edit, from what the evaluation before learnt: the tokens,
// the value of every term and the running sum. Only the lines the edit touched are cut again,
// and the sum is taken again from the first term that changed. A Calc whose brackets span
// lines, or whose text has a fault the tokenizer reports, is evaluated whole.
#include "engine/EngineInternal.h"

#include <algorithm>
#include <cmath>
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

bool IsBreakPlus(const TToken& T, std::u16string_view Text, char16_t Plus) {
  return T.Value.Tag == u'+' && T.Len == 1 && Text[static_cast<size_t>(T.Pos)] == Plus;
}

// The indexes where the terms of Tokens start, into Starts (emptied); false when a bracket was
// inserted by the tokenizer or a line break stands inside brackets, which would make a term of
// several lines.
bool FindTerms(const std::vector<TToken>& Tokens, std::u16string_view Text, char16_t Plus,
               std::vector<int32_t>& Starts) {
  int64_t Depth = 0;
  Starts.clear();
  Starts.push_back(0);
  for (size_t I = 0; I < Tokens.size(); ++I) {
    const TToken& T = Tokens[I];
    switch (T.Value.Tag) {
      case u'(':
        if (T.Len == 0) return false;
        ++Depth;
        break;
      case u')':
        if (T.Len == 0 || --Depth < 0) return false;
        break;
      case u'+':
        if (Depth == 0) Starts.push_back(static_cast<int32_t>(I) + 1);
        else if (IsBreakPlus(T, Text, Plus)) return false;
        break;
      default: break;
    }
  }
  return Depth == 0;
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
        if (J > I && std::isfinite(Sum)) {
          X = Sum;
          I = J - 1;
          continue;
        }
      }
      TTerm& T = Terms[I];
      const size_t End = detail::TermEnd(Terms, M, I, Tokens.size());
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

// Evaluates the whole text, and learns its terms when it is a sum of lines.
TValue EvaluateWhole(TParserState& State, std::u16string_view Text, char16_t Plus) {
  detail::TokenizeAnew(State, Text, Plus);
  if (!IsChainable(Text, Plus) || !State.Tokens) return detail::EvaluateTokens(State);
  if (!State.Chain) State.Chain = std::make_unique<TTermChain>();
  TTermChain& C = *State.Chain;
  const std::vector<TToken>& Tokens = *State.Tokens;
  std::vector<int32_t>& Starts = detail::Reuse(C.Starts);
  if (!FindTerms(Tokens, Text, Plus, Starts)) return detail::EvaluateTokens(State);
  std::vector<TTerm>& Terms = detail::Reuse(C.Terms);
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
  return Fold(C, Tokens, 0);
}

// Takes the edit into the learnt tokens and terms and sums again; false, with State untouched,
// when it cannot.
bool EvaluateEdit(TParserState& State, std::u16string_view Text, char16_t Plus, const TTextEdit& Edit, TValue& Result) {
  if (!State.Chain || !State.Chain->Active || !State.Tokens || Edit.Since == 0 || Edit.Since != State.Stamp)
    return false;
  TTermChain& C = *State.Chain;
  const size_t N = Text.size();
  if (Plus != C.Plus || !IsChainable(Text, Plus) || Edit.Pos > C.Length || Edit.Removed > C.Length - Edit.Pos ||
      N != C.Length - Edit.Removed + Edit.Inserted || Edit.Pos + Edit.Inserted > N ||
      !(TEngineSettings::Current() == C.Settings))
    return false;

  // The lines the edit touched, in the new text: no token crosses a line break, and no "*" is
  // implied across one, so they are cut as a text of their own.
  size_t From = Edit.Pos;
  while (From > 0 && Text[From - 1] != Plus) --From;
  size_t To = Edit.Pos + Edit.Inserted;
  while (To < N && Text[To] != Plus) ++To;
  std::vector<TToken>& Lines = C.Lines;
  try {
    detail::TokenizeList(Lines, Text.substr(From, To - From), Plus, false);
  } catch (const ECalcError&) {
    return false;  // the whole text reports it, with the tokens it leaves
  }
  for (TToken& T : Lines) T.Pos += static_cast<int32_t>(From);
  std::vector<int32_t>& Starts = C.Starts;
  if (!FindTerms(Lines, Text, Plus, Starts)) return false;

  // Their tokens and terms before the edit: tokens are in text order, and a term starts right
  // after each line break.
  std::vector<TToken>& Tokens = *State.Tokens;
  const size_t OldTo = To - Edit.Inserted + Edit.Removed;
  const auto ByPos = [](const TToken& T, size_t P) { return static_cast<size_t>(T.Pos) < P; };
  const size_t TokenFrom = static_cast<size_t>(std::lower_bound(Tokens.begin(), Tokens.end(), From, ByPos) - Tokens.begin());
  const size_t TokenTo = static_cast<size_t>(
      std::lower_bound(Tokens.begin() + static_cast<ptrdiff_t>(TokenFrom), Tokens.end(), OldTo, ByPos) - Tokens.begin());
  const auto TermBegin = std::lower_bound(C.Terms.begin(), C.Terms.end(), TokenFrom,
                                          [](const TTerm& T, size_t I) { return static_cast<size_t>(T.First) < I; });
  const auto TermEnd = std::upper_bound(TermBegin, C.Terms.end(), TokenTo,
                                        [](size_t I, const TTerm& T) { return I < static_cast<size_t>(T.First); });
  if (TermBegin == C.Terms.end() || static_cast<size_t>(TermBegin->First) != TokenFrom) return false;
  if (Tokens.size() - (TokenTo - TokenFrom) + Lines.size() > MaxLength) return false;

  // Tokens: the lines' new ones in place of the old, those after them moved.
  const int32_t Shift = static_cast<int32_t>(Edit.Inserted) - static_cast<int32_t>(Edit.Removed);
  Splice(Tokens, TokenFrom, TokenTo, Lines.size(), Shift != 0, [Shift](TToken& T) { T.Pos += Shift; });
  std::copy(Lines.begin(), Lines.end(), Tokens.begin() + static_cast<ptrdiff_t>(TokenFrom));
  // A key touches a line or two; what a long paste took is not kept for them.
  if (Lines.capacity() > 65536) std::vector<TToken>().swap(Lines);

  // Terms likewise; their values are found as the sum reaches them.
  const size_t TermFrom = static_cast<size_t>(TermBegin - C.Terms.begin());
  const size_t TermTo = static_cast<size_t>(TermEnd - C.Terms.begin());
  const int32_t Grow = static_cast<int32_t>(Lines.size()) - static_cast<int32_t>(TokenTo - TokenFrom);
  Splice(C.Terms, TermFrom, TermTo, Starts.size(), Grow != 0, [Grow](TTerm& T) { T.First += Grow; });
  for (size_t I = 0; I < Starts.size(); ++I) {
    TTerm& T = C.Terms[TermFrom + I];
    T.First = static_cast<int32_t>(TokenFrom) + Starts[I];
    T.Tag = detail::UnknownTerm;
  }

  C.Length = N;
  ++C.EditsTakenIn;
  detail::Scratch().Expected = Tokens.size();
  State.Stamp = NextStamp();
  Result = Fold(C, Tokens, TermFrom);
  return true;
}

}  // namespace

TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t Plus, const TTextEdit& Edit) {
  TValue Result;
  if (EvaluateEdit(State, Text, Plus, Edit, Result)) return Result;
  return EvaluateWhole(State, Text, Plus);
}

}  // namespace Parser
