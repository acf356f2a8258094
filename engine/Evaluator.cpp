// Computing the expression tree, and the whole evaluation of a Calc's text.
#include "engine/EngineInternal.h"
#include "engine/FlatText.h"

#include <cstdint>

namespace Parser {

namespace {

TValue Apply(char16_t Op, const TValue& L, const TValue& R) {
  switch (Op) {
    case u'+': return AddValues(L, R);
    case u'-': return SubtractValues(L, R);
    case u'*': return MultiplyValues(L, R);
    default: return DivideValues(L, R);
  }
}

bool IsArithmetic(char16_t Tag) {
  return Tag == u'+' || Tag == u'-' || Tag == u'*' || Tag == u'/';
}

// Values joined by operators of one rank alone: "+" and "-", as a Calc of plain lines is, or
// "*" and "/".
bool IsFlatChain(const std::vector<TToken>& Tokens) {
  if (Tokens.size() < detail::FlatChainTokens || Tokens.size() % 2 == 0) return false;
  const bool Product = detail::Rank(Tokens[1].Value.Tag) == 2;
  for (size_t I = 0; I < Tokens.size(); ++I) {
    const char16_t Tag = Tokens[I].Value.Tag;
    if (I % 2 == 0) {
      if (!detail::IsValueTag(Tag)) return false;
    } else if (Product ? (Tag != u'*' && Tag != u'/') : (Tag != u'+' && Tag != u'-')) {
      return false;
    }
  }
  return true;
}

// What the tree of such a chain gives, in the same order of operations. "*" and "/" share a
// rank: the tree folds them from the left. "-" binds tighter than "+", so each run of "-" is
// folded first and then added to the total.
TValue EvaluateFlatChain(const std::vector<TToken>& Tokens) {
  auto Step = [](const TToken& Op, const TValue& L, const TValue& R) {
    try {
      return Apply(Op.Value.Tag, L, R);
    } catch (const ECalcError& E) {
      Op.Error(E.Message);
    }
  };
  TValue Total = Tokens[0].Value;
  if (detail::Rank(Tokens[1].Value.Tag) == 2) {
    for (size_t I = 1; I < Tokens.size(); I += 2) Total = Step(Tokens[I], Total, Tokens[I + 1].Value);
    return Total;
  }
  TValue Run;
  const TToken* Plus = nullptr;  // the "+" before the current run of "-"
  for (size_t I = 1; I < Tokens.size(); I += 2) {
    const TToken& Op = Tokens[I];
    const TValue Next = Tokens[I + 1].Value;
    if (Op.Value.Tag == u'-') {
      if (Plus) Run = Step(Op, Run, Next);
      else Total = Step(Op, Total, Next);
      continue;
    }
    if (Plus) Total = Step(*Plus, Total, Run);
    Plus = &Op;
    Run = Next;
  }
  if (Plus) Total = Step(*Plus, Total, Run);
  return Total;
}

}  // namespace

TValue EvaluateNode(const TNode* Node) {
  if (!Node) return TValue();
  // Trees can be as deep as a Calc is long, so the walk keeps its own stack: one entry per
  // pending operator, its next step packed into the low bits of the node's address.
  enum : uintptr_t { LeftNext = 0, RightNext = 1, ApplyNext = 2 };
  std::vector<uintptr_t>& Pending = detail::Reuse(detail::Scratch().EvalPending);
  std::vector<TValue>& Values = detail::Reuse(detail::Scratch().EvalValues);
  Pending.push_back(reinterpret_cast<uintptr_t>(Node) | LeftNext);
  while (!Pending.empty()) {
    uintptr_t& Entry = Pending.back();
    const TNode* N = reinterpret_cast<const TNode*>(Entry & ~uintptr_t{3});
    const uintptr_t Step = Entry & 3;
    const TToken* T = N->Token;
    const char16_t Op = T->Value.Tag;
    if (!IsArithmetic(Op)) {
      if (N->Left || N->Right) T->Error("Missing operator between values");
      Values.push_back(T->Value);
      Pending.pop_back();
      continue;
    }
    if (Step == LeftNext) {
      Entry = reinterpret_cast<uintptr_t>(N) | RightNext;
      if (N->Left) {
        Pending.push_back(reinterpret_cast<uintptr_t>(N->Left) | LeftNext);
        continue;
      }
      if (Op != u'-' && BothArgumentsRequired) T->Error("Missing argument");
      Values.push_back(TValue());
    }
    if (Step <= RightNext) {
      Pending.back() = reinterpret_cast<uintptr_t>(N) | ApplyNext;
      if (N->Right) {
        Pending.push_back(reinterpret_cast<uintptr_t>(N->Right) | LeftNext);
        continue;
      }
      if (BothArgumentsRequired) T->Error("Missing argument");
      Values.push_back(TValue());
    }
    const TValue R = Values.back();
    Values.pop_back();
    const TValue L = Values.back();
    Values.pop_back();
    try {
      Values.push_back(Apply(Op, L, R));
    } catch (const ECalcError& E) {
      T->Error(E.Message);
    }
    Pending.pop_back();
  }
  return Values.back();
}

TValue Evaluate(TParserState& State, const String& Text) { return Evaluate(State, Text, 0); }

void detail::TokenizeAnew(TParserState& State, std::u16string_view Text, char16_t Plus) {
  State.Clear();
  TokenizeInto(State, Text, Plus);
  TrimNodePool(Scratch().Expected);
}

TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t Plus) {
  detail::TokenizeAnew(State, Text, Plus);
  return detail::EvaluateTokens(State);
}

TValue detail::EvaluateTokens(TParserState& State) {
  if (State.Tokens && IsFlatChain(*State.Tokens)) {
    State.FlatChain = true;
    return EvaluateFlatChain(*State.Tokens);
  }
  if (State.Tokens)
    State.Root = detail::BuildTreeOver(*State.Tokens, 0, static_cast<int>(State.Tokens->size()) - 1);
  return EvaluateNode(State.Root);
}

void ReleaseMemory() {
  ParserState.Clear();
  ParserState.Chain.reset();
  detail::Scratch() = detail::TScratch();
  detail::TrimNodePool(0);
}

}  // namespace Parser
