// Computing the expression tree, and the whole evaluation of a Calc's text.
#include "engine/EngineInternal.h"
#include "engine/FlatText.h"

#include <cstdint>

namespace Parser {

namespace {

TValue Apply(char16_t op, const TValue& l, const TValue& r) {
  switch (op) {
    case u'+': return AddValues(l, r);
    case u'-': return SubtractValues(l, r);
    case u'*': return MultiplyValues(l, r);
    default: return DivideValues(l, r);
  }
}

bool IsArithmetic(char16_t tag) { return tag == u'+' || tag == u'-' || tag == u'*' || tag == u'/'; }

// Values joined by operators of one rank alone: "+" and "-", as a Calc of plain lines is, or
// "*" and "/".
bool IsFlatChain(const std::vector<TToken>& tokens) {
  if (tokens.size() < detail::FlatChainTokens || tokens.size() % 2 == 0) return false;
  const bool product = detail::Rank(tokens[1].Value.Tag) == 2;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const char16_t tag = tokens[i].Value.Tag;
    if (i % 2 == 0) {
      if (!detail::IsValueTag(tag)) return false;
    } else if (product ? (tag != u'*' && tag != u'/') : (tag != u'+' && tag != u'-')) {
      return false;
    }
  }
  return true;
}

// What the tree of such a chain gives, in the same order of operations. "*" and "/" share a
// rank: the tree folds them from the left. "-" binds tighter than "+", so each run of "-" is
// folded first and then added to the total.
TValue EvaluateFlatChain(const std::vector<TToken>& tokens) {
  auto step = [](const TToken& op, const TValue& l, const TValue& r) {
    try {
      return Apply(op.Value.Tag, l, r);
    } catch (const ECalcError& e) {
      op.Error(e.Message);
    }
  };
  TValue total = tokens[0].Value;
  if (detail::Rank(tokens[1].Value.Tag) == 2) {
    for (size_t i = 1; i < tokens.size(); i += 2) total = step(tokens[i], total, tokens[i + 1].Value);
    return total;
  }
  TValue run;
  const TToken* plus = nullptr;  // the "+" before the current run of "-"
  for (size_t i = 1; i < tokens.size(); i += 2) {
    const TToken& op = tokens[i];
    const TValue next = tokens[i + 1].Value;
    if (op.Value.Tag == u'-') {
      if (plus)
        run = step(op, run, next);
      else
        total = step(op, total, next);
      continue;
    }
    if (plus) total = step(*plus, total, run);
    plus = &op;
    run = next;
  }
  if (plus) total = step(*plus, total, run);
  return total;
}

}  // namespace

TValue EvaluateNode(const TNode* Node) {
  if (!Node) return TValue();
  // Trees can be as deep as a Calc is long, so the walk keeps its own stack: one entry per
  // pending operator, its next step packed into the low bits of the node's address.
  enum : uintptr_t { LeftNext = 0, RightNext = 1, ApplyNext = 2 };
  std::vector<uintptr_t>& pending = detail::Reuse(detail::Scratch().EvalPending);
  std::vector<TValue>& values = detail::Reuse(detail::Scratch().EvalValues);
  pending.push_back(reinterpret_cast<uintptr_t>(Node) | LeftNext);
  while (!pending.empty()) {
    uintptr_t& entry = pending.back();
    const TNode* n = reinterpret_cast<const TNode*>(entry & ~uintptr_t{3});
    const uintptr_t step = entry & 3;
    const TToken* t = n->Token;
    const char16_t op = t->Value.Tag;
    if (!IsArithmetic(op)) {
      if (n->Left || n->Right) t->Error("Missing operator between values");
      values.push_back(t->Value);
      pending.pop_back();
      continue;
    }
    if (step == LeftNext) {
      entry = reinterpret_cast<uintptr_t>(n) | RightNext;
      if (n->Left) {
        pending.push_back(reinterpret_cast<uintptr_t>(n->Left) | LeftNext);
        continue;
      }
      if (op != u'-' && BothArgumentsRequired) t->Error("Missing argument");
      values.push_back(TValue());
    }
    if (step <= RightNext) {
      pending.back() = reinterpret_cast<uintptr_t>(n) | ApplyNext;
      if (n->Right) {
        pending.push_back(reinterpret_cast<uintptr_t>(n->Right) | LeftNext);
        continue;
      }
      if (BothArgumentsRequired) t->Error("Missing argument");
      values.push_back(TValue());
    }
    const TValue r = values.back();
    values.pop_back();
    const TValue l = values.back();
    values.pop_back();
    try {
      values.push_back(Apply(op, l, r));
    } catch (const ECalcError& e) {
      t->Error(e.Message);
    }
    pending.pop_back();
  }
  return values.back();
}

TValue Evaluate(TParserState& State, const String& Text) { return Evaluate(State, Text, 0); }

void detail::TokenizeAnew(TParserState& State, std::u16string_view Text, char16_t lineBreak) {
  State.Clear();
  TokenizeInto(State, Text, lineBreak);
  TrimNodePool(Scratch().Expected);
}

TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t lineBreak) {
  detail::TokenizeAnew(State, Text, lineBreak);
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
