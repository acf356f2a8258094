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
  long double X = 0;
  const char Text[] = "38.72";
  std::from_chars(Text, Text + 5, X);
  return X == 38.72L;
#else
  return false;
#endif
}

// Every test row starts from the engine's start-up settings.
inline void ResetEngine() { Parser::TEngineSettings().Apply(); }

// The rates a run starts with: $ 38.72, € 49.34, £ 63.17, ¥ 3.00, ₽ 1.00.
inline void SetUsualRates() {
  const Parser::TEngineSettings Usual = Parser::TEngineSettings::Defaults();
  for (size_t I = 0; I < Parser::CurrencyCount; ++I) Parser::SetRate(Parser::CurrencySigns[I], Usual.Rates[I]);
}

// Test tables write U+200A as "·" and U+2212 as "−" so that expectations stay readable.
inline Parser::String U16(const QString& S) {
  QString T = S;
  T.replace(QChar(0x00B7), QChar(0x200A));
  return T.toStdU16String();
}

inline QString Q(const Parser::String& S) {
  QString T = QString::fromStdU16String(S);
  T.replace(QChar(0x200A), QChar(0x00B7));
  return T;
}

inline Parser::Float Decimal(const QString& S) {
  Parser::Float X = 0;
  Parser::ParseDecimal(S.toStdU16String(), X);
  return X;
}

// "12@0/2 +@2/1 3@3/1": token text, position and length.
inline QString DumpTokens() {
  QStringList Parts;
  if (!Parser::ParserState.Tokens) return QStringLiteral("none");
  for (const Parser::TToken& T : *Parser::ParserState.Tokens)
    Parts << QStringLiteral("%1@%2/%3").arg(Q(Parser::TokenText(T.Value))).arg(T.Pos).arg(T.Len);
  return Parts.join(QLatin1Char(' '));
}

// "[- [* 2 _] 3]": a node with its two subtrees, "_" for an absent child, a bare leaf for a
// node without children. Recursive: only for the small trees of the tables.
inline QString DumpTree(const Parser::TNode* N) {
  if (!N) return QStringLiteral("_");
  QString T = Q(Parser::TokenText(N->Token->Value));
  if (!N->Left && !N->Right) return T;
  return QStringLiteral("[%1 %2 %3]").arg(T, DumpTree(N->Left), DumpTree(N->Right));
}


// Rules named by letters in table columns, in the order of Parser::InputRules:
// b BothArgumentsRequired, u DisableUnmatchedBrackets, i DisableImplicitMultiplication,
// m MandatoryNumber, d StrictDecimalSeparator, c StrictCurrencyFormat.
inline void SetRules(const QString& Letters) {
  static const char RuleLetters[Parser::InputRuleCount + 1] = "buimdc";
  for (size_t I = 0; I < Parser::InputRuleCount; ++I)
    *Parser::InputRules[I].Flag = Letters.contains(QLatin1Char(RuleLetters[I]));
}

}  // namespace EngineTest
