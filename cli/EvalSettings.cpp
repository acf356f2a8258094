/*
 * Starts evaluation settings from the engine's defaults and writes them into the engine's
 * process-wide state. Also derives what the command line and batch requests check against: switch
 * names from the input rules' names, positions of currency signs, and valid rates.
 */
#include "cli/EvalSettings.h"

EvalSettings EvalSettings::defaults() {
  EvalSettings s;
  s.engine = Parser::TEngineSettings::Defaults();
  return s;
}

void EvalSettings::apply() const { engine.Apply(); }

const std::array<InputRule, Parser::InputRuleCount>& inputRules() {
  // Built once, on the first call. Each upper-case letter is lowered, and every one after the
  // first gets a "-" in front, so a name like "AbCd" becomes the switch "ab-cd".
  static const std::array<InputRule, Parser::InputRuleCount> rules = [] {
    std::array<InputRule, Parser::InputRuleCount> all{};
    for (size_t i = 0; i < all.size(); ++i) {
      const char* name = Parser::InputRules[i].Name;
      std::string option;
      for (const char* c = name; *c; ++c) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        if (upper && c != name) option += '-';
        option += upper ? char(*c - 'A' + 'a') : *c;
      }
      all[i] = {name, option};
    }
    return all;
  }();
  return rules;
}

int currencyIndex(char16_t sign) {
  const auto i = Parser::CurrencySigns.find(sign);
  return i == Parser::String::npos ? -1 : int(i);
}

bool isResultCurrency(char16_t c) { return c == u'A' || currencyIndex(c) >= 0; }

bool parseRate(const std::u16string& text, Parser::Float& rate) {
  Parser::Float value = 0;
  // A negative value is refused, and on any failure rate keeps its old value.
  if (!Parser::ParseDecimal(text, value) || value < 0) return false;
  rate = value;
  return true;
}
