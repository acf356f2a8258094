// A long chain of values read straight from ASCII input, for ventrel-eval: a column of a million
// amounts is summed without a UTF-16 copy or a token list.
#pragma once

#include "engine/Parser.h"

#include <cstddef>
#include <cstdint>

namespace Parser {

// The value Evaluate gives for the Calc text made from Data (every line break LF, CR or CR LF a
// "+", one at the very end only ending the last line), when that text is ASCII and a long flat
// chain: values joined by "+" and "-" alone or by "*" and "/" alone, as the evaluation folds
// them without a tree. False for anything else and on any fault; the caller then evaluates the
// text in full, which gives the value or the error with its span. Leaves ParserState alone.
bool EvaluateFlatText(const char* Data, std::size_t Size, TValue& Result);

namespace detail {
// From this many tokens Evaluate folds a flat chain without building its tree; a tree that
// small costs nothing worth a second way of evaluating.
constexpr std::size_t FlatChainTokens = 1024;
// ParseValueInto for a value token of ASCII bytes.
const char* ParseAsciiValueInto(const char* S, int32_t N, TValue& Result);
}  // namespace detail

}  // namespace Parser
