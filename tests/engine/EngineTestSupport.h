// Shared helpers of the engine tests: settings reset, text conversion, token and tree dumps.
#pragma once

#include "engine/Parser.h"

#include <cfloat>
#include <charconv>

#include <QString>
#include <QStringList>

namespace EngineTest {

// Whether the C library reads long double correctly rounded in the x87 format, so that it can
// serve as the reference: MinGW's reads in double precision, and other machines have another
// format. The compiler reads a literal exactly, which is what the probe compares with.
inline bool LibraryReadsExactly() {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  long double x = 0;
  const char text[] = "38.72";
  std::from_chars(text, text + 5, x);
  return x == 38.72L;
#else
  return false;
#endif
}

// Every test row starts from the engine's start-up settings.
inline void ResetEngine() { Parser::TEngineSettings().Apply(); }

// The rates a run starts with: $ 38.72, € 49.34, £ 63.17, ¥ 3.00, ₽ 1.00.
inline void SetUsualRates() {
  const Parser::TEngineSettings usual = Parser::TEngineSettings::Defaults();
  for (size_t i = 0; i < Parser::CurrencyCount; ++i)
    Parser::SetRate(Parser::CurrencySigns[i], usual.Rates[i]);
}

// Test tables write U+200A as "·" and U+2212 as "−" so that expectations stay readable.
inline Parser::String U16(const QString& S) {
  QString t = S;
  t.replace(QChar(0x00B7), QChar(0x200A));
  return t.toStdU16String();
}

inline QString Q(const Parser::String& S) {
  QString t = QString::fromStdU16String(S);
  t.replace(QChar(0x200A), QChar(0x00B7));
  return t;
}

inline Parser::Float Decimal(const QString& S) {
  Parser::Float x = 0;
  Parser::ParseDecimal(S.toStdU16String(), x);
  return x;
}

// "12@0/2 +@2/1 3@3/1": token text, position and length.
inline QString DumpTokens() {
  QStringList parts;
  if (!Parser::ParserState.Tokens) return QStringLiteral("none");
  for (const Parser::TToken& t : *Parser::ParserState.Tokens)
    parts << QStringLiteral("%1@%2/%3").arg(Q(Parser::TokenText(t.Value))).arg(t.Pos).arg(t.Len);
  return parts.join(QLatin1Char(' '));
}

// "[- [* 2 _] 3]": a node with its two subtrees, "_" for an absent child, a bare leaf for a
// node without children. Recursive: only for the small trees of the tables.
inline QString DumpTree(const Parser::TNode* n) {
  if (!n) return QStringLiteral("_");
  QString t = Q(Parser::TokenText(n->Token->Value));
  if (!n->Left && !n->Right) return t;
  return QStringLiteral("[%1 %2 %3]").arg(t, DumpTree(n->Left), DumpTree(n->Right));
}

// Rules named by letters in table columns, in the order of Parser::InputRules:
// b BothArgumentsRequired, u DisableUnmatchedBrackets, i DisableImplicitMultiplication,
// m MandatoryNumber, d StrictDecimalSeparator, c StrictCurrencyFormat.
inline void SetRules(const QString& letters) {
  static const char ruleLetters[Parser::InputRuleCount + 1] = "buimdc";
  for (size_t i = 0; i < Parser::InputRuleCount; ++i)
    *Parser::InputRules[i].Flag = letters.contains(QLatin1Char(ruleLetters[i]));
}

}  // namespace EngineTest
