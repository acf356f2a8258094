// Helpers shared by the engine's own files; not part of the public surface.
#pragma once

#include "engine/Parser.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Parser {
namespace detail {

inline bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

inline int CurrencyIndex(char16_t C) {
  switch (C) {
    case u'$': return 0;
    case u'\u20AC': return 1;
    case u'\u00A3': return 2;
    case u'\u00A5': return 3;
    case u'\u20BD': return 4;
    default: return -1;
  }
}

// Inline twins of the public character tests, for the per-character loops.
inline bool IsOperator(char16_t C) {
  return C == u'+' || C == u'-' || C == u'*' || C == u'/' || C == u'(' || C == u')';
}
inline bool IsCurrency(char16_t C) { return CurrencyIndex(C) >= 0; }
inline bool IsValue(char16_t C) {
  // ASCII value characters as bits: digits . , % $ and k, M.
  constexpr uint64_t Low = (uint64_t{0x3FF} << '0') | (uint64_t{1} << '.') | (uint64_t{1} << ',') |
                           (uint64_t{1} << '%') | (uint64_t{1} << '$');
  constexpr uint64_t High = (uint64_t{1} << ('k' - 64)) | (uint64_t{1} << ('M' - 64));
  if (C < 64) return (Low >> C) & 1;
  if (C < 128) return (High >> (C - 64)) & 1;
  return C == u'\u20AC' || C == u'\u00A3' || C == u'\u00A5' || C == u'\u20BD';
}
inline TValue Value(char16_t Tag, Float X) {
  TValue V;
  V.Tag = Tag;
  V.Float = X;
  return V;
}
inline int Rank(char16_t Tag) {
  switch (Tag) {
    case u'+': return 0;
    case u'-': return 1;
    case u'*': case u'/': return 2;
    default: return 3;
  }
}

// A value token is one whose tag is not an operator or bracket; the empty tag never occurs
// on a token.
inline bool IsValueTag(char16_t Tag) { return !IsOperator(Tag); }

// The buffers of one evaluation that grow with the Calc. They are kept from one evaluation to
// the next: taken afresh on every key press, tens of megabytes would be faulted in page by page
// each time. Never destroyed, as ParserState's destructor may still use them at exit.
struct TScratch {
  std::vector<TToken> SpareTokens;  // the token list of the evaluation before, emptied
  std::vector<uintptr_t> EvalPending;
  std::vector<TValue> EvalValues;
  std::vector<uintptr_t> FormulaPending;
  std::vector<TNode*> FreePending;
  std::vector<std::pair<TNode*, int>> TreeStack;
  std::vector<size_t> TreeLevels;
  size_t Expected = 0;  // tokens of the current evaluation
};
TScratch& Scratch();

// Gives back the node pool's blocks when no tree is alive and they were grown for a text much
// longer than one of Needed tokens.
void TrimNodePool(size_t Needed);

// An emptied buffer; one grown for a text much longer than the current one is given back.
template <typename T>
std::vector<T>& Reuse(std::vector<T>& V) {
  V.clear();
  if (V.capacity() > 4 * Scratch().Expected + 65536) std::vector<T>().swap(V);
  return V;
}

// Raises an error without a span; callers with a token re-raise it on that token.
[[noreturn]] void Fail(const char* Message);

// Reads one value token's characters. Returns null on success, else the error message.
const char* ParseValueInto(const char16_t* S, int32_t N, TValue& Result);

// Plus, when not 0, is a code unit that stands for "+" (a host's line break).
void TokenizeInto(TParserState& State, std::u16string_view Text, char16_t Plus = 0);
TNode* BuildTreeOver(const std::vector<TToken>& Tokens, int First, int Last);
void AppendTokenText(String& Out, const TValue& Value);

// Exact powers of ten: 10^k for k <= 27 fits the 64-bit mantissa.
Float Pow10(int K);

// X (0 <= X < 1e18) rounded to 18 significant digits, halves away from zero: X ~ Q * 10^E
// with Q <= 10^18 and E <= 0.
struct TDecimal {
  uint64_t Q = 0;
  int E = 0;
};
TDecimal RoundTo18Digits(Float X);

// Appends X >= 0 with at most N fraction digits (halves away from zero, trailing zeros
// dropped), grouping the integer digits with Thousand unless it is 0. Integer parts of more
// than 18 digits are written in scientific form.
void AppendFixed(String& Out, Float X, int N, char16_t Thousand);
void AppendScientific(String& Out, Float X);

}  // namespace detail
}  // namespace Parser
