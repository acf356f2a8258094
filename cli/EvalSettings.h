// The settings of one evaluation by ventrel-eval, and what the command line and the batch
// requests take them from: rule names, currency signs, rates.
#pragma once

#include "engine/Parser.h"

#include <array>
#include <string>

// Everything one evaluation depends on: the engine's settings and the display settings that
// FormatValue takes. Defaults are the Options dialog's.
struct EvalSettings {
  int decimals = -1;
  char16_t currency = u'A';
  char16_t metric = u'N';
  Parser::TEngineSettings engine;

  static EvalSettings defaults();
  // Writes the engine's process-wide settings.
  void apply() const;
};

// The engine's input rules, in the order of Parser::InputRules.
struct InputRule {
  const char* name;    // as in the batch interface
  std::string option;  // the command-line switch: the name in lower case, words joined by "-"
};
const std::array<InputRule, Parser::InputRuleCount>& inputRules();

// Index of a currency sign in Parser::CurrencySigns, or -1.
int currencyIndex(char16_t sign);

// A result currency: one of the signs, or 'A' for automatic.
bool isResultCurrency(char16_t c);

// A rate as the rates editor takes it: a decimal number written with "." (Parser::ParseDecimal),
// never negative; 0 makes the currency unavailable.
bool parseRate(const std::u16string& text, Parser::Float& rate);
