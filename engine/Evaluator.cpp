// Computing the expression tree, and the whole evaluation of a Calc's text.
#include "engine/EngineInternal.h"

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

TValue Evaluate(TParserState& State, const String& Text) {
  State.Clear();
  detail::TokenizeInto(State, Text);
  detail::TrimNodePool(detail::Scratch().Expected);
  if (State.Tokens)
    State.Root = detail::BuildTreeOver(*State.Tokens, 0, static_cast<int>(State.Tokens->size()) - 1);
  return EvaluateNode(State.Root);
}

}  // namespace Parser
