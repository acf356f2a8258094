// Helpers shared by the engine's own files; not part of the public surface.
#pragma once

#include "engine/Parser.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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
    case u'*':
    case u'/': return 2;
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

// A Calc is a sum of terms: the token ranges between the "+" outside brackets, every line break
// outside brackets among them. The tree of such a list is a left fold of "+" over the terms'
// own trees, so an edit changes the terms it touched and the sums from there on, nothing
// before.
struct TTerm {
  // The value's Float bytes come first: where a Float takes 16 bytes, a
  // term loads as one 16-byte word, which the sum over a million terms does without stalls.
  static constexpr std::size_t FloatBytes = 10;
  unsigned char Bytes[FloatBytes] = {};
  char16_t Tag = 0;   // the value's, or one of the tags below
  int32_t First = 0;  // its first token; it ends before the "+" in front of the next term

  Float X() const {
    Float V;
    if constexpr (sizeof(TTerm) == sizeof(Float) && FloatBytes < sizeof(Float))
      std::memcpy(static_cast<void*>(&V), this,
                  sizeof V);  // the bytes after the Float are ignored by its format
    else
      std::memcpy(static_cast<void*>(&V), Bytes, FloatBytes);
    return V;
  }
  TValue Get() const { return Value(Tag, X()); }
  void Set(const TValue& V) {
    std::memcpy(Bytes, &V.Float, FloatBytes);
    Tag = V.Tag;
  }
};
// Where term I of M ends: at the "+" in front of the next term, or at the end of the tokens
// (TokenCount, less the brackets around them all).
inline size_t TermEnd(const TTerm* Terms, size_t M, size_t I, size_t TokenCount) {
  return I + 1 < M ? static_cast<size_t>(Terms[I + 1].First) - 1 : TokenCount;
}
// A term of one value token is that value: no tree to build.
inline bool IsLoneValue(const std::vector<TToken>& Tokens, size_t First, size_t End) {
  return End == First + 1 && IsValueTag(Tokens[First].Value.Tag);
}
constexpr char16_t NullTerm = u'\uFFFD';     // no tokens but brackets: no tree
constexpr char16_t FaultTerm = u'\uFFFE';    // evaluating it raises; done again to raise it
constexpr char16_t UnknownTerm = u'\uFFFF';  // not evaluated yet

// A value token the tokenizer refuses, where it stands and why.
struct TBadValue {
  int32_t Pos = 0;
  int32_t Len = 0;
  const char* Message = nullptr;
};

struct TTermChain {
  bool Active = false;
  char16_t LineBreak = 0;
  size_t Length = 0;  // of the text the tokens were cut from
  TEngineSettings Settings;
  std::vector<TTerm> Terms;
  // Totals[C], C >= 1: the sum of the first C * TotalStride terms, while C * TotalStride <= Folded.
  std::vector<TTokenValue> Totals;
  size_t Folded = 0;  // terms summed without a fault
  uint64_t EditsTakenIn = 0;  // for tests: evaluations that went the short way
  std::vector<TToken> Lines;      // the tokens of the text an edit touched
  std::vector<int32_t> Starts;    // where the terms an edit cut again start
  // The brackets the tokenizer adds: "(" at the start for each ")" that closes nothing, ")" at
  // the end for each "(" still open; the tokens hold them there.
  int64_t OpenedAtStart = 0;
  int64_t ClosedAtEnd = 0;
  // Brackets around all the rest, as a "(" typed at the top leaves them: the terms are those
  // inside, which the tree of the whole is made of all the same.
  int64_t Wrap = 0;
  // The values the tokenizer refuses, in text order. While there are any, the text's
  // evaluation fails on the last one and State.Tokens holds what that leaves; the whole list,
  // which the terms are cut from, is then Full.
  std::vector<TBadValue> Bad;
  std::vector<TToken> Full;
  std::vector<TBadValue> NewBad;  // those of the text an edit touched
  std::vector<TTerm> Recut;       // the terms of an edit that cut them all again
};
constexpr size_t TotalStride = 64;

// Writes the formula of a term chain, as the tree of the whole would write it.
void WriteTermChain(String& Out, const TParserState& State, bool ShowImplied, size_t Limit);
// The tree of the tokens [First, End) of the list, or null.
TNode* TermTree(const std::vector<TToken>& Tokens, size_t First, size_t End);

// Raises an error without a span; callers with a token re-raise it on that token.
[[noreturn]] void Fail(const char* Message);

// Reads one value token's characters. Returns null on success, else the error message.
const char* ParseValueInto(const char16_t* S, int32_t N, TValue& Result);

// lineBreak, when not 0, is a code unit that stands for "+" (a host's line break).
void TokenizeInto(TParserState& State, std::u16string_view Text, char16_t LineBreak = 0);
// Cuts Text into List (emptied first) as TokenizeList does, every position moved by Offset, but
// inserts no bracket and raises nothing: the values it refuses go to Bad, their tokens holding
// 0. False when it meets a fault of another kind: a currency without a rate, or an implied "*"
// that the rules refuse.
bool CutTokens(std::vector<TToken>& List, std::u16string_view Text, char16_t LineBreak, int32_t Offset,
               std::vector<TBadValue>& Bad);
// Forgets the evaluation before and fills State.Tokens from Text: how a whole evaluation starts.
void TokenizeAnew(TParserState& State, std::u16string_view Text, char16_t LineBreak);
// The same into List, which it empties first; Whole says the text is a whole evaluation's
// (the scratch buffers are sized after it). Text is at most INT32_MAX code units.
void TokenizeList(std::vector<TToken>& List, std::u16string_view Text, char16_t LineBreak, bool Whole);
TNode* BuildTreeOver(const std::vector<TToken>& Tokens, int First, int Last);
// The value of State.Tokens, which a tokenizing has just filled, as Evaluate computes it.
TValue EvaluateTokens(TParserState& State);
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

// log10(X) rounded to the nearest integer, for 1e-18 <= X < 1e18; exact.
int RoundedLog10(Float X);

// X > 0, finite: its first Count significant decimal digits, rounded to nearest with ties to
// even, and the power of ten of the first one. Exact for every value, denormals included.
void SignificantDigits(Float X, int Count, std::string& Digits, int& Exp10);
// Digits (no leading zeros; none for zero) times 10^Exp10, correctly rounded.
Float DecimalToFloat(bool Negative, const std::string& Digits, int Exp10);

// Appends X >= 0 with at most N fraction digits (halves away from zero, trailing zeros
// dropped), grouping the integer digits with Thousand unless it is 0. Integer parts of more
// than 18 digits are written in scientific form.
void AppendFixed(String& Out, Float X, int N, char16_t Thousand);
void AppendScientific(String& Out, Float X);

}  // namespace detail
}  // namespace Parser
