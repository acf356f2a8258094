// A long flat sum or chain read straight from the UTF-8 bytes of ventrel-eval's input: a column of
// a million amounts is summed without a UTF-16 copy or a token list.
#pragma once

#include "engine/Parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Parser {

// The value Evaluate gives for the Calc text made from the UTF-8 bytes of Data (every line break
// a "+", one at the very end only ending the last line), when that text is a long flat sum or
// chain: lines of one amount each, "-" before an amount, blank lines, values joined by "+" and
// "-", or by "*" and "/" alone. With Formula, also what FormulaText(ParserState, true) would
// then give, in UTF-8. False for anything else and on any fault; the caller then evaluates the
// text in full, which gives the value or the error with its span. Leaves ParserState alone.
bool EvaluateFlatText(const char* Data, std::size_t Size, TValue& Result, std::string* Formula = nullptr);

namespace detail {
// From this many tokens Evaluate folds a flat chain without building its tree; a tree that
// small costs nothing worth a second way of evaluating.
constexpr std::size_t FlatChainTokens = 1024;
}  // namespace detail

}  // namespace Parser
