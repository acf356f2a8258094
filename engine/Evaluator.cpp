// Computing the expression tree, and the whole evaluation of a Calc's text.
#include "engine/EngineInternal.h"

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
  // Trees can be as deep as a Calc is long, so the walk keeps its own stack.
  struct TFrame {
    const TNode* Node;
    int Stage;  // 0: left operand next, 1: right operand next, 2: apply
  };
  std::vector<TFrame> Frames{{Node, 0}};
  std::vector<TValue> Values;
  while (!Frames.empty()) {
    const size_t Top = Frames.size() - 1;
    const TNode* N = Frames[Top].Node;
    const TToken* T = N->Token;
    const char16_t Op = T->Value.Tag;
    if (!IsArithmetic(Op)) {
      if (N->Left || N->Right) T->Error("Missing operator between values");
      Values.push_back(T->Value);
      Frames.pop_back();
      continue;
    }
    if (Frames[Top].Stage == 0) {
      Frames[Top].Stage = 1;
      if (N->Left) {
        Frames.push_back({N->Left, 0});
        continue;
      }
      if (Op != u'-' && BothArgumentsRequired) T->Error("Missing argument");
      Values.push_back(TValue());
    }
    if (Frames[Top].Stage == 1) {
      Frames[Top].Stage = 2;
      if (N->Right) {
        Frames.push_back({N->Right, 0});
        continue;
      }
      if (BothArgumentsRequired) T->Error("Missing argument");
      Values.push_back(TValue());
    }
    TValue R = Values.back();
    Values.pop_back();
    TValue L = Values.back();
    Values.pop_back();
    try {
      Values.push_back(Apply(Op, L, R));
    } catch (const ECalcError& E) {
      T->Error(E.Message);
    }
    Frames.pop_back();
  }
  return Values.back();
}

TValue Evaluate(TParserState& State, const String& Text) {
  State.Clear();
  detail::TokenizeInto(State, Text);
  if (State.Tokens)
    State.Root = detail::BuildTreeOver(*State.Tokens, 0, static_cast<int>(State.Tokens->size()) - 1);
  return EvaluateNode(State.Root);
}

}  // namespace Parser
