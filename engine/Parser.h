// The calculation engine: turns the text of a Calc into one typed value, formats values for
// display and writes back the formula of the last evaluation. Standard C++ only.
// Text is UTF-16; every position and length counts UTF-16 code units.
#pragma once

#include "engine/Float80.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Parser {

// Every result is the x87 80-bit extended real's, on every machine: the native long double
// where it is that format, the software one elsewhere (or wherever VENTREL_SOFT_FLOAT asks).
#if !VENTREL_SOFT_FLOAT && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
using Float = long double;
inline bool IsNan(Float X) { return std::isnan(X); }
inline bool IsInf(Float X) { return std::isinf(X); }
inline bool SignBit(Float X) { return std::signbit(X); }
inline Float Floor(Float X) { return std::floor(X); }
inline Float Ldexp(Float X, int N) { return std::ldexp(X, N); }
// The format's own bits: the mantissa with its integer bit, the sign and the 15-bit exponent.
inline uint64_t MantissaOf(Float X) {
  uint64_t M;
  std::memcpy(&M, &X, sizeof M);
  return M;
}
inline uint16_t SignExponentOf(Float X) {
  uint16_t E;
  std::memcpy(&E, reinterpret_cast<const unsigned char*>(&X) + 8, sizeof E);
  return E;
}
inline Float FloatFromBits(uint16_t SignExponent, uint64_t Mantissa) {
  Float X = 0;
  std::memcpy(&X, &Mantissa, sizeof Mantissa);
  std::memcpy(reinterpret_cast<unsigned char*>(&X) + 8, &SignExponent, sizeof SignExponent);
  return X;
}
#else
using Float = Float80;
inline bool IsNan(Float X) { return X.IsNan(); }
inline bool IsInf(Float X) { return X.IsInf(); }
inline bool SignBit(Float X) { return X.SignBit(); }
inline Float Floor(Float X) { return Float80::Floor(X); }
inline Float Ldexp(Float X, int N) { return Float80::Ldexp(X, N); }
inline uint64_t MantissaOf(Float X) { return X.Mantissa(); }
inline uint16_t SignExponentOf(Float X) { return X.SignExponent(); }
inline Float FloatFromBits(uint16_t SignExponent, uint64_t Mantissa) {
  return Float80::FromBits(SignExponent, Mantissa);
}
#endif
inline bool IsFinite(Float X) { return !IsNan(X) && !IsInf(X); }
static_assert(std::numeric_limits<Float>::digits == 64, "the x87 extended format");

using String = std::u16string;

// Tags of a value. Operator and bracket tokens carry their own character as tag.
constexpr char16_t EmptyTag = 0;
constexpr char16_t NumberTag = u'\u2116';  // "№", never shown
constexpr char16_t PercentTag = u'%';

struct TValue {
  char16_t Tag = EmptyTag;
  Parser::Float Float = 0;  // qualified: the member's name hides the type
};

TValue MakeValue(char16_t Tag, Float X);
TValue NegateValue(const TValue& V);

extern const String OperatorChars;   // "+-*/()"
extern const String ValueChars;      // "0123456789.,%kM$€£¥₽"
extern const String TokenChars;      // OperatorChars + ValueChars
extern const String CurrencySigns;   // "$€£¥₽", also the order of the rate table
extern const String MetricSuffixes;  // "kM"

bool IsOperatorChar(char16_t C);
bool IsValueChar(char16_t C);
bool IsTokenChar(char16_t C);
bool IsCurrencySign(char16_t C);

// Line breaks of a Calc's text: LF, CR, U+2028 and U+2029 each end a line, and a CR directly
// followed by an LF is one break. Typed, pasted and piped text all follow this one rule.
constexpr bool IsLineBreak(char32_t C) { return C == u'\n' || C == u'\r' || C == 0x2028 || C == 0x2029; }
// Code units of the line break that starts at S[I] (2 for CR LF), or 0 when none starts there.
std::size_t LineBreakLength(const char16_t* S, std::size_t N, std::size_t I);
// Text with every line break made one LF.
String NormalizeLineBreaks(const String& Text);

// A calculation fault with the span of text it concerns. Messages are ASCII.
class ECalcError : public std::exception {
 public:
  ECalcError(std::string Message, int32_t Pos = 0, int32_t Len = 0);
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
  int32_t Pos = 0;
  int32_t Len = 0;
};

// A token's value as the token keeps it: Tag and the Float's 10 significant bytes, without the
// padding a Float carries in memory. A Calc of a million lines has two million tokens,
// so this takes a token from 48 bytes to 20. Converts to and from TValue.
class TTokenValue {
 public:
  TTokenValue() = default;
  TTokenValue(const TValue& V) : Tag(V.Tag) { std::memcpy(m_float, &V.Float, FloatBytes); }
  operator TValue() const {
    TValue V;
    V.Tag = Tag;
    std::memcpy(static_cast<void*>(&V.Float), m_float, FloatBytes);
    return V;
  }

  char16_t Tag = EmptyTag;

 private:
  // The x87 extended format uses 10 of its 16 bytes, the software one likewise, so a token has
  // one size everywhere.
  static constexpr std::size_t FloatBytes = 10;
  unsigned char m_float[FloatBytes] = {};
};

class TToken {
 public:
  enum class TPrecedence { prAddition, prSubtraction, prMultiplication, prValue };

  TToken() = default;
  TToken(const String& S, int32_t Pos, int32_t Len);
  TToken(const String& S, int32_t Pos);
  TPrecedence Precedence() const;
  [[noreturn]] void Error(const std::string& Msg) const;

  int32_t Pos = 0;
  int32_t Len = 0;
  TTokenValue Value;
};

// One node of the expression tree. Token points into ParserState.Tokens (not owned);
// Left and Right are owned. Destroying a node frees its subtrees without recursion.
class TNode {
 public:
  TNode(const TToken* AToken, TNode* ALeft, TNode* ARight);
  ~TNode();
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  // A tree has a node per token, so nodes come from a pool that keeps its memory for reuse.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P) noexcept;

  const TToken* Token = nullptr;
  TNode* Left = nullptr;
  TNode* Right = nullptr;
};

namespace detail {
struct TTermChain;
}

struct TParserState {
  TParserState();
  ~TParserState();
  TParserState(const TParserState&) = delete;
  TParserState& operator=(const TParserState&) = delete;
  void Clear();  // frees Root, then Tokens, and forgets the terms

  std::unique_ptr<std::vector<TToken>> Tokens;  // none until the first non-empty Evaluate
  TNode* Root = nullptr;                        // owned
  // A long flat chain (values joined by "+" and "-" alone, as plain lines are, or by "*" and
  // "/" alone) is evaluated from its tokens and has no tree: a node per token would cost more
  // than the tokens themselves.
  bool FlatChain = false;
  // Set by Evaluate with a TTextEdit when what it learnt (the tokens, the value of each term
  // between the "+" that lie outside brackets, the running sum) can serve the next edit of the
  // same text; 0 otherwise. Never the same for two evaluations in a run.
  uint64_t Stamp = 0;
  // Those terms, while Stamp is set; FormulaText writes them in place of a tree.
  std::unique_ptr<detail::TTermChain> Chain;
};

extern TParserState ParserState;

// Process-wide settings, written by the Options dialog.
struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';  // 0 = none
  uint8_t CurrencyFormat = 0;         // only bit 0 counts: set = sign after the amount
};
extern TFormatSettings FormatSettings;

extern bool StrictDecimalSeparator;
extern bool StrictCurrencyFormat;
extern bool MandatoryNumber;
extern bool BothArgumentsRequired;
extern bool DisableUnmatchedBrackets;
extern bool DisableImplicitMultiplication;

// The input rules by name, in the order the Options dialog lists them; the names are also
// those of ventrel-eval's batch requests.
struct TInputRule {
  const char* Name;
  bool* Flag;
};
constexpr std::size_t InputRuleCount = 6;
extern const TInputRule InputRules[InputRuleCount];

// One currency per sign of CurrencySigns.
constexpr std::size_t CurrencyCount = 5;

// The rates every run starts with, as the rates editor shows them, in the order of
// CurrencySigns.
extern const char16_t* const DefaultRates[CurrencyCount];
// A thousand separator as it is drawn: a space, no-break space or narrow no-break space
// becomes a thin space (U+2009), so that a grouped number never breaks or looks gappy.
char16_t ShownThousandSeparator(char16_t C);

void SetRate(char16_t Sign, Float Rate);
Float GetRate(char16_t Sign);

// The process-wide settings above as one value: what a token list and its values depend on.
struct TEngineSettings {
  TFormatSettings Format;
  bool Rules[InputRuleCount] = {};  // in the order of InputRules
  Float Rates[CurrencyCount] = {};  // in the order of CurrencySigns

  static TEngineSettings Current();  // the settings in force
  // Every rule off, the format of TFormatSettings and the rates every run starts with.
  static TEngineSettings Defaults();
  void Apply() const;  // makes these the settings in force
  bool operator==(const TEngineSettings& O) const;
};

// What changed in a host's text since an evaluation of it: the Pos code units before the
// change and all those after it are as they were; Removed code units at Pos became Inserted.
struct TTextEdit {
  uint64_t Since = 0;  // the Stamp that evaluation left in the state; 0 when there is none
  size_t Pos = 0;
  size_t Removed = 0;
  size_t Inserted = 0;
};

// Public operations.
TValue Evaluate(TParserState& State, const String& Text);
// The same over a host's own text, in which each lineBreak code unit (its line break) acts as "+":
// positions are the host's, and the text is not copied.
TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t LineBreak);
// The same after an edit: when State still holds the evaluation Edit.Since of this text under
// the same settings, only the lines the edit touched are read again and the sum is taken
// again from the first term that changed. Every result, error, token and formula is the one
// the evaluation above gives. lineBreak must not be a token character.
TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t LineBreak, const TTextEdit& Edit);
String FormatValue(const TValue& Value, int Decimals, char16_t Currency, char16_t Metric);
String FormulaText(const TParserState& State, bool ShowImplied);
// The first MaxLength characters of the formula, or all of it when it is shorter; costs what
// those characters cost, not what the whole formula would.
String FormulaText(const TParserState& State, bool ShowImplied, std::size_t MaxLength);
// Frees ParserState and the buffers kept for the next evaluation, which are as large as the
// longest Calc evaluated lately: for when that Calc is gone.
void ReleaseMemory();

// Stages, public for tests and tools.
void Tokenize(const String& Text);  // fills ParserState.Tokens
TValue ParseValue(const String& S);
TNode* BuildTree(int First, int Last);  // over ParserState.Tokens
TValue EvaluateNode(const TNode* Node);
String TokenText(const TValue& Value);
TValue AddValues(const TValue& L, const TValue& R);
TValue SubtractValues(const TValue& L, const TValue& R);
TValue MultiplyValues(const TValue& L, const TValue& R);
TValue DivideValues(const TValue& L, const TValue& R);
[[noreturn]] void InvalidOperation(const std::string& Kind);

// Reads a decimal number written with "." (optional sign, optional exponent, blanks at either
// end allowed), correctly rounded, independent of the C locale. False when the text does not
// convert. Used for rates.
bool ParseDecimal(const String& Text, Float& Result);
// X as C's "%.*Le" writes it with Precision digits after the point, rounded to nearest (ties to
// even), the same on every machine.
std::string ScientificText(Float X, int Precision);

}  // namespace Parser
