#include "cli/EvalSettings.h"

EvalSettings EvalSettings::defaults() {
  EvalSettings s;
  for (size_t i = 0; i < s.rates.size(); ++i) Parser::ParseDecimal(Parser::DefaultRates[i], s.rates[i]);
  return s;
}

void EvalSettings::apply() const {
  Parser::FormatSettings = format;
  for (size_t i = 0; i < rates.size(); ++i) Parser::SetRate(Parser::CurrencySigns[i], rates[i]);
  const auto& all = inputRules();
  for (size_t i = 0; i < all.size(); ++i) *all[i].flag = rules[i];
}

const std::array<InputRule, EvalSettings::RuleCount>& inputRules() {
  static const std::array<InputRule, EvalSettings::RuleCount> rules = {{
      {"BothArgumentsRequired", "both-arguments-required", &Parser::BothArgumentsRequired},
      {"DisableUnmatchedBrackets", "disable-unmatched-brackets",
       &Parser::DisableUnmatchedBrackets},
      {"DisableImplicitMultiplication", "disable-implicit-multiplication",
       &Parser::DisableImplicitMultiplication},
      {"MandatoryNumber", "mandatory-number", &Parser::MandatoryNumber},
      {"StrictDecimalSeparator", "strict-decimal-separator", &Parser::StrictDecimalSeparator},
      {"StrictCurrencyFormat", "strict-currency-format", &Parser::StrictCurrencyFormat},
  }};
  return rules;
}

int currencyIndex(char16_t sign) {
  const auto i = Parser::CurrencySigns.find(sign);
  return i == Parser::String::npos ? -1 : int(i);
}

bool isResultCurrency(char16_t c) { return c == u'A' || currencyIndex(c) >= 0; }
