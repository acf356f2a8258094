// Values, character sets, tokens, errors, the engine state and the process-wide settings.
#include "engine/EngineInternal.h"

#include <algorithm>
#include <cmath>

namespace Parser {

const String OperatorChars = u"+-*/()";
const String ValueChars = u"0123456789.,%kM$\u20AC\u00A3\u00A5\u20BD";
const String TokenChars = OperatorChars + ValueChars;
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
Float Rates[CurrencyCount] = {};
}

char16_t ShownThousandSeparator(char16_t C) {
  return (C == u' ' || C == u'\u00A0' || C == u'\u202F') ? u'\u2009' : C;
}

bool IsOperatorChar(char16_t C) { return detail::IsOperator(C); }
bool IsCurrencySign(char16_t C) { return detail::IsCurrency(C); }
bool IsValueChar(char16_t C) { return detail::IsValue(C); }

bool IsTokenChar(char16_t C) { return IsOperatorChar(C) || IsValueChar(C); }

TValue MakeValue(char16_t Tag, Float X) { return detail::Value(Tag, X); }

TValue NegateValue(const TValue& V) { return MakeValue(V.Tag, -V.Float); }

void SetRate(char16_t Sign, Float Rate) {
  int I = detail::CurrencyIndex(Sign);
  if (I >= 0) Rates[I] = Rate;
}

Float GetRate(char16_t Sign) {
  int I = detail::CurrencyIndex(Sign);
  return I >= 0 ? Rates[I] : 0;
}

TEngineSettings TEngineSettings::Current() {
  TEngineSettings S;
  S.Format = FormatSettings;
  for (std::size_t I = 0; I < InputRuleCount; ++I) S.Rules[I] = *InputRules[I].Flag;
  for (std::size_t I = 0; I < CurrencyCount; ++I) S.Rates[I] = GetRate(CurrencySigns[I]);
  return S;
}

TEngineSettings TEngineSettings::Defaults() {
  TEngineSettings S;
  for (std::size_t I = 0; I < CurrencyCount; ++I) ParseDecimal(DefaultRates[I], S.Rates[I]);
  return S;
}

void TEngineSettings::Apply() const {
  FormatSettings = Format;
  for (std::size_t I = 0; I < InputRuleCount; ++I) *InputRules[I].Flag = Rules[I];
  for (std::size_t I = 0; I < CurrencyCount; ++I) SetRate(CurrencySigns[I], Rates[I]);
}

bool TEngineSettings::operator==(const TEngineSettings& O) const {
  if (Format.DecimalSeparator != O.Format.DecimalSeparator ||
      Format.ThousandSeparator != O.Format.ThousandSeparator || Format.CurrencyFormat != O.Format.CurrencyFormat)
    return false;
  if (!std::equal(Rules, Rules + InputRuleCount, O.Rules)) return false;
  // A NaN rate never equals itself: the text is then evaluated whole.
  for (std::size_t I = 0; I < CurrencyCount; ++I)
    if (!(Rates[I] == O.Rates[I]) || std::signbit(Rates[I]) != std::signbit(O.Rates[I])) return false;
  return true;
}

ECalcError::ECalcError(std::string AMessage, int32_t APos, int32_t ALen)
    : Message(std::move(AMessage)), Pos(APos), Len(ALen) {}

void detail::Fail(const char* Message) { throw ECalcError(Message, 0, 0); }

TToken::TToken(const String& S, int32_t APos, int32_t ALen) : Pos(APos), Len(ALen) {
  if (!S.empty() && IsOperatorChar(S[0])) {
    Value = MakeValue(S[0], 0);
    return;
  }
  try {
    Value = ParseValue(S);
  } catch (const ECalcError& E) {
    Error(E.Message);
  }
}

TToken::TToken(const String& S, int32_t APos)
    : TToken(S, APos, static_cast<int32_t>(S.size())) {}

TToken::TPrecedence TToken::Precedence() const {
  return static_cast<TPrecedence>(detail::Rank(Value.Tag));
}

void TToken::Error(const std::string& Msg) const { throw ECalcError(Msg, Pos, Len); }

TParserState::TParserState() = default;

TParserState::~TParserState() { Clear(); }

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
