#include "cli/EvalSettings.h"

EvalSettings EvalSettings::defaults() {
  EvalSettings s;
  // Read the way the Options dialog reads its rate lines, so both start from the same values.
  const char16_t* defaultRates[] = {u"38.72", u"49.34", u"63.17", u"3.00", u"1.00"};
  for (size_t i = 0; i < s.rates.size(); ++i) Parser::ParseDecimal(defaultRates[i], s.rates[i]);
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
