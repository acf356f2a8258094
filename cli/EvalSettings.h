#pragma once

#include "engine/Parser.h"

#include <array>

// Everything one evaluation depends on: the engine's settings and the display settings that
// FormatValue takes. Defaults are the Options dialog's.
struct EvalSettings {
  static constexpr int RuleCount = 6;

  int decimals = -1;
  char16_t currency = u'A';
  char16_t metric = u'N';
  Parser::TFormatSettings format;
  std::array<Parser::Float, 5> rates{};  // in the order of Parser::CurrencySigns
  std::array<bool, RuleCount> rules{};   // in the order of inputRules()

  static EvalSettings defaults();
  // Writes the engine's process-wide settings.
  void apply() const;
};

struct InputRule {
  const char* name;    // as in the batch interface
  const char* option;  // the command-line switch
  bool* flag;
};
const std::array<InputRule, EvalSettings::RuleCount>& inputRules();

// Index of a currency sign in Parser::CurrencySigns, or -1.
int currencyIndex(char16_t sign);

// A result currency: one of the signs, or 'A' for automatic.
bool isResultCurrency(char16_t c);
