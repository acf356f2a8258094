// Values, character sets, tokens, errors, the engine state and the process-wide settings.
#include "engine/EngineInternal.h"

#include <algorithm>
#include <cmath>

namespace Parser {

const String OperatorChars = u"+-*/()";
const String ValueChars = u"0123456789.,%kM$\u20AC\u00A3\u00A5\u20BD";
const String TokenChars = OperatorChars + ValueChars;
// The order of these signs sets the order of TEngineSettings::Rates and of DefaultRates: Current,
// Defaults and Apply pair Rates[i] with CurrencySigns[i].
const String CurrencySigns = u"$\u20AC\u00A3\u00A5\u20BD";
const String MetricSuffixes = u"kM";

TParserState ParserState;
TFormatSettings FormatSettings;

bool StrictDecimalSeparator = false;
bool StrictCurrencyFormat = false;
bool MandatoryNumber = false;
bool BothArgumentsRequired = false;
bool DisableUnmatchedBrackets = false;
bool DisableImplicitMultiplication = false;

// Current copies each flag into Rules[i] and Apply writes Rules[i] back through the same entry, so
// this array's order is the order of TEngineSettings::Rules.
const TInputRule InputRules[InputRuleCount] = {
    {"BothArgumentsRequired", &BothArgumentsRequired},
    {"DisableUnmatchedBrackets", &DisableUnmatchedBrackets},
    {"DisableImplicitMultiplication", &DisableImplicitMultiplication},
    {"MandatoryNumber", &MandatoryNumber},
    {"StrictDecimalSeparator", &StrictDecimalSeparator},
    {"StrictCurrencyFormat", &StrictCurrencyFormat},
};

const char16_t* const DefaultRates[CurrencyCount] = {u"38.72", u"49.34", u"63.17", u"3.00", u"1.00"};

namespace {
// Zero until SetRate or TEngineSettings::Apply stores a rate.
Float Rates[CurrencyCount] = {};
}

// Space, no-break space and narrow no-break space are all shown as a thin space (U+2009); any
// other separator is shown as it is.
char16_t ShownThousandSeparator(char16_t c) {
  return (c == u' ' || c == u'\u00A0' || c == u'\u202F') ? u'\u2009' : c;
}

bool IsOperatorChar(char16_t c) { return detail::IsOperator(c); }
bool IsCurrencySign(char16_t c) { return detail::IsCurrency(c); }
bool IsValueChar(char16_t c) { return detail::IsValue(c); }

bool IsTokenChar(char16_t c) { return IsOperatorChar(c) || IsValueChar(c); }

TValue MakeValue(char16_t tag, Float x) { return detail::Value(tag, x); }

TValue NegateValue(const TValue& v) { return MakeValue(v.Tag, -v.Float); }

// A sign that CurrencyIndex does not know is ignored here, and GetRate gives 0 for it.
void SetRate(char16_t sign, Float rate) {
  int i = detail::CurrencyIndex(sign);
  if (i >= 0) Rates[i] = rate;
}

Float GetRate(char16_t sign) {
  int i = detail::CurrencyIndex(sign);
  return i >= 0 ? Rates[i] : 0;
}

TEngineSettings TEngineSettings::Current() {
  TEngineSettings s;
  s.Format = FormatSettings;
  for (std::size_t i = 0; i < InputRuleCount; ++i) s.Rules[i] = *InputRules[i].Flag;
  for (std::size_t i = 0; i < CurrencyCount; ++i) s.Rates[i] = GetRate(CurrencySigns[i]);
  return s;
}

// Only the rates differ from a default-built TEngineSettings: Format and Rules keep their member
// defaults.
TEngineSettings TEngineSettings::Defaults() {
  TEngineSettings s;
  for (std::size_t i = 0; i < CurrencyCount; ++i) ParseDecimal(DefaultRates[i], s.Rates[i]);
  return s;
}

void TEngineSettings::Apply() const {
  FormatSettings = Format;
  for (std::size_t i = 0; i < InputRuleCount; ++i) *InputRules[i].Flag = Rules[i];
  for (std::size_t i = 0; i < CurrencyCount; ++i) SetRate(CurrencySigns[i], Rates[i]);
}

// Format is compared by these three fields only. Rates also compare sign bits, so a rate of 0 and
// one of -0 make the settings differ.
bool TEngineSettings::operator==(const TEngineSettings& o) const {
  if (Format.DecimalSeparator != o.Format.DecimalSeparator ||
      Format.ThousandSeparator != o.Format.ThousandSeparator ||
      Format.CurrencyFormat != o.Format.CurrencyFormat)
    return false;
  if (!std::equal(Rules, Rules + InputRuleCount, o.Rules)) return false;
  // A NaN rate never equals itself: the text is then evaluated whole.
  for (std::size_t i = 0; i < CurrencyCount; ++i)
    if (!(Rates[i] == o.Rates[i]) || SignBit(Rates[i]) != SignBit(o.Rates[i])) return false;
  return true;
}

ECalcError::ECalcError(std::string aMessage, int32_t aPos, int32_t aLen)
    : Message(std::move(aMessage)), Pos(aPos), Len(aLen) {}

void detail::Fail(const char* message) { throw ECalcError(message, 0, 0); }

// Text starting with an operator character becomes that operator, tagged with its first character,
// and the rest is not read. Any other text goes to ParseValue, and its ECalcError is thrown again
// with this token's Pos and Len.
TToken::TToken(const String& S, int32_t aPos, int32_t aLen) : Pos(aPos), Len(aLen) {
  if (!S.empty() && IsOperatorChar(S[0])) {
    Value = MakeValue(S[0], 0);
    return;
  }
  try {
    Value = ParseValue(S);
  } catch (const ECalcError& e) {
    Error(e.Message);
  }
}

// The token spans the whole text, so Len is S.size().
TToken::TToken(const String& S, int32_t aPos) : TToken(S, aPos, static_cast<int32_t>(S.size())) {}

TToken::TPrecedence TToken::Precedence() const { return static_cast<TPrecedence>(detail::Rank(Value.Tag)); }

void TToken::Error(const std::string& Msg) const { throw ECalcError(Msg, Pos, Len); }

TParserState::TParserState() = default;

TParserState::~TParserState() { Clear(); }

// Root and Tokens are reset after being freed, so the destructor can call Clear again after an
// earlier call.
void TParserState::Clear() {
  delete Root;
  Root = nullptr;
  FlatChain = false;
  Stamp = 0;
  if (Chain) Chain->Active = false;  // its buffers stay for the next evaluation
  if (Tokens) {
    detail::Scratch().SpareTokens = std::move(*Tokens);  // the next evaluation reuses it
    Tokens.reset();
  }
}

}  // namespace Parser
