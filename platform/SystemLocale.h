#pragma once

#include "engine/Parser.h"

// The user's current locale number settings (LC_ALL, LC_NUMERIC, LC_MONETARY, LANG), read
// afresh on every call without touching the process's locale:
// - DecimalSeparator: the locale's decimal point;
// - ThousandSeparator: its digit grouping character, 0 when it has none; a space, no-break
//   space or narrow no-break space becomes U+2009 (thin space);
// - CurrencyFormat: its positive currency format, 0 sign before the amount, 1 sign after,
//   2 sign before with a space, 3 sign after with a space.
// A category that cannot be read gives ".", "," and 0 respectively.
Parser::TFormatSettings SystemFormatSettings();
