// Cutting text into tokens and reading value tokens.
#include "EngineTestSupport.h"

#include <QtTest>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <random>

using namespace Parser;
using namespace EngineTest;

namespace {

// The C library's correctly rounded reading where it has one for the x87 format. Elsewhere the
// engine's own reading, checked against the library where it can be, stands in.
Float LibraryReading(const std::string& Text) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  // The #if admits only the x87 80-bit long double, whose 64-bit significand can hold the engine's
  // Float exactly; the library check is also required before from_chars is trusted as the
  // reference.
  if (LibraryReadsExactly()) {
    long double x = 0;
    // from_chars reads the whole text in one call, giving the correctly rounded long double for
    // texts such as "123." or ".5" that readingIsCorrectlyRounded builds.
    std::from_chars(Text.data(), Text.data() + Text.size(), x);
    return x;
  }
#endif
  // On this branch the reference is the engine's own ParseDecimal, so the rounding test compares
  // the engine's two readers with each other.
  Float x = 0;
  ParseDecimal(String(Text.begin(), Text.end()), x);
  return x;
}

}  // namespace

// Qt Test case: each private slot is one test, and each slot ending in _data fills the rows that
// the same-named test reads with QFETCH.
class TokenizerTest : public QObject {
  Q_OBJECT

 private slots:
  // Rules, rates and FormatSettings changed by an earlier test would otherwise carry into the next
  // one.
  void init() { ResetEngine(); }
  // Leaves the engine in its reset state once the last test has run.
  void cleanupTestCase() { ResetEngine(); }

  void tokensCarryTheirSpans_data();
  void tokensCarryTheirSpans();
  void valueTokenReading_data();
  void valueTokenReading();
  void faultsNameTheirSpan_data();
  void faultsNameTheirSpan();
  void tokensMadeBeforeAFaultStay_data();
  void tokensMadeBeforeAFaultStay();
  void emptyAndTokenlessTexts();
  void onePassMatchesTheStepByStepCut();
  void readingIsCorrectlyRounded();
  void readingIgnoresTheCLocale();
  void decimalTextReading_data();
  void decimalTextReading();
  void lineBreaksFollowOneRule_data();
  void lineBreaksFollowOneRule();
  void spaceLikeThousandSeparatorsShowAsThinSpace();
  void characterTestsMatchTheSets();
};

// Each token dumps as value@pos/len. Zero-length tokens are the ones the tokenizer adds: "2(3)"
// gets "*@1/0" at the bracket's position, and ")(" gets an opening bracket at 0 and a closing one
// at 2, the text's end. Characters outside the token sets are skipped: "x" in "5 x 2", "K" in
// "1K", the line break in "1\n$2", and the space that splits "1 000" into two values.
void TokenizerTest::tokensCarryTheirSpans_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("tokens");
  QTest::newRow("12+3") << "12+3" << "12@0/2 +@2/1 3@3/1";
  QTest::newRow("1 000") << "1 000" << "1@0/1 0@2/3";
  QTest::newRow("5 x 2") << "5 x 2" << "5@0/1 2@4/1";
  QTest::newRow("2(3)") << "2(3)" << "2@0/1 *@1/0 (@1/1 3@2/1 )@3/1";
  QTest::newRow("(1)2") << "(1)2" << "(@0/1 1@1/1 )@2/1 *@3/0 2@3/1";
  QTest::newRow(")(") << ")(" << "(@0/0 )@0/1 *@1/0 (@1/1 )@2/0";
  QTest::newRow("(1+2") << "(1+2" << "(@0/1 1@1/1 +@2/1 2@3/1 )@4/0";
  QTest::newRow("1+2)") << "1+2)" << "(@0/0 1@0/1 +@1/1 2@2/1 )@3/1";
  QTest::newRow("1)+2)") << "1)+2)" << "(@0/0 (@0/0 1@0/1 )@1/1 +@2/1 2@3/1 )@4/1";
  QTest::newRow("5 k") << "5 k" << "5@0/1 1000@2/1";
  QTest::newRow("1K") << "1K" << "1@0/1";
  QTest::newRow("2(3)(4)5") << "2(3)(4)5"
                            << "2@0/1 *@1/0 (@1/1 3@2/1 )@3/1 *@4/0 (@4/1 4@5/1 )@6/1 *@7/0 5@7/1";
  QTest::newRow("lines joined") << "1\n$2" << "1@0/1 $2@2/2";
}

// A rate of 1 for "$" keeps the "$2" row from failing the rate check.
void TokenizerTest::tokensCarryTheirSpans() {
  QFETCH(QString, text);
  QFETCH(QString, tokens);
  SetRate(u'$', 1);
  Tokenize(U16(text));
  QCOMPARE(DumpTokens(), tokens);
}

// An empty tag expects a fault whose message is in "value"; "№" is the tag of a plain number. The
// rule letters change which texts pass: with "m" a lone sign or suffix fails, with "d" only the
// configured decimal separator is accepted, and with "c" the currency sign must sit on the side
// set by currencyFormat (1 accepts "5$", 0 accepts "$5").
void TokenizerTest::valueTokenReading_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<int>("currencyFormat");
  QTest::addColumn<QString>("decimalSeparator");
  QTest::addColumn<QString>("tag");  // empty: fails with the message in "value"
  QTest::addColumn<QString>("value");

  QTest::newRow("$ alone") << "$" << "" << 0 << "." << "$" << "1";
  QTest::newRow("k alone") << "k" << "" << 0 << "." << "№" << "1000";
  QTest::newRow("% alone") << "%" << "" << 0 << "." << "%" << "1";
  QTest::newRow("k$ sign after") << "k$" << "" << 1 << "." << "$" << "1000";
  QTest::newRow("$ mandatory") << "$" << "m" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("k mandatory") << "k" << "m" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("% mandatory") << "%" << "m" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("5k%") << "5k%" << "" << 0 << "." << "%" << "5000";
  QTest::newRow("5%k") << "5%k" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("%5") << "%5" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("5k$") << "5k$" << "" << 0 << "." << "$" << "5000";
  QTest::newRow("5$k") << "5$k" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("1,5") << "1,5" << "" << 0 << "." << "№" << "1.5";
  QTest::newRow("1.5") << "1.5" << "" << 0 << "." << "№" << "1.5";
  QTest::newRow("1,234") << "1,234" << "" << 0 << "." << "№" << "1.234";
  QTest::newRow("1,234.5") << "1,234.5" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("strict 1,5") << "1,5" << "d" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("strict 1.5") << "1.5" << "d" << 0 << "." << "№" << "1.5";
  QTest::newRow("comma 1.5") << "1.5" << "" << 0 << "," << "№" << "1.5";
  QTest::newRow("comma strict 1.5") << "1.5" << "d" << 0 << "," << "" << "Invalid argument";
  QTest::newRow("comma strict 1,5") << "1,5" << "d" << 0 << "," << "№" << "1.5";
  QTest::newRow("$5") << "$5" << "" << 0 << "." << "$" << "5";
  QTest::newRow("5$") << "5$" << "" << 0 << "." << "$" << "5";
  QTest::newRow("$5$") << "$5$" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("strict after 5$") << "5$" << "c" << 1 << "." << "$" << "5";
  QTest::newRow("strict after $5") << "$5" << "c" << 1 << "." << "" << "Invalid argument";
  QTest::newRow("strict before $5") << "$5" << "c" << 0 << "." << "$" << "5";
  QTest::newRow("strict before 5$") << "5$" << "c" << 0 << "." << "" << "Invalid argument";
  // The limit is 18 digits. "12345678901234567.8" still passes with its separator, yet the
  // 21-character "1.2.3.4.5.6.7.8.9.0.1" reports its length before its extra separators.
  QTest::newRow("18 digits") << "123456789012345678" << "" << 0 << "." << "№"
                             << "123456789012345678";
  QTest::newRow("19 digits") << "1234567890123456789" << "" << 0 << "." << ""
                             << "Argument is too long";
  QTest::newRow("18 digits and separator") << "12345678901234567.8" << "" << 0 << "." << "№"
                                           << "12345678901234567.8";
  QTest::newRow("too long beats invalid") << "1.2.3.4.5.6.7.8.9.0.1" << "" << 0 << "." << ""
                                          << "Argument is too long";
  QTest::newRow("1k") << "1k" << "" << 0 << "." << "№" << "1000";
  QTest::newRow("2.5M") << "2.5M" << "" << 0 << "." << "№" << "2500000";
  QTest::newRow("5.") << "5." << "" << 0 << "." << "№" << "5";
  QTest::newRow(".5") << ".5" << "" << 0 << "." << "№" << "0.5";
  QTest::newRow("lone separator") << "." << "" << 0 << "." << "№" << "0";
  QTest::newRow("two separators") << "1.2.3" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("two suffixes") << "5kk" << "" << 0 << "." << "" << "Invalid argument";
  QTest::newRow("smallest") << ".000000000000000001" << "" << 0 << "." << "№" << "1e-18";
  QTest::newRow("largest") << "999999999999999999M" << "" << 0 << "." << "№"
                           << "999999999999999999e6";
}

void TokenizerTest::valueTokenReading() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  QFETCH(int, currencyFormat);
  QFETCH(QString, decimalSeparator);
  QFETCH(QString, tag);
  QFETCH(QString, value);
  SetRules(rules);
  FormatSettings.CurrencyFormat = static_cast<uint8_t>(currencyFormat);
  // Only the first character of the column is used, so "," and "." each set a one-character
  // separator.
  FormatSettings.DecimalSeparator = decimalSeparator.at(0).unicode();
  if (tag.isEmpty()) {
    try {
      ParseValue(U16(text));
      QFAIL("no error");
    } catch (const ECalcError& e) {
      QCOMPARE(QString::fromStdString(e.Message), value);
    }
    return;
  }
  TValue v = ParseValue(U16(text));
  QCOMPARE(QString(QChar(v.Tag)), tag);
  // Decimal reads the expected text the same way, so rows like "1e-18" compare exactly.
  QVERIFY(v.Float == Decimal(value));
}

// Shows which fault wins when several apply. "1.2.3+$4$+5" reports 6/3 because values are cut from
// the right. Value faults come before rate faults ("€1+2..3"). Rates are checked from the left, so
// £ at rate 1 passes and €3 at 5/2 is named. Rate faults come before bracket faults, and bracket
// faults before implicit-multiplication faults. In "2(3)45" the right-to-left pass names the value
// 45 at 4/2.
void TokenizerTest::faultsNameTheirSpan_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("pos");
  QTest::addColumn<int>("len");
  QTest::newRow("rightmost invalid value") << "1.2.3+$4$+5" << "" << "Invalid argument" << 6 << 3;
  QTest::newRow("whole token span") << "x 12345678901234567890k$ y" << "" << "Argument is too long" << 2
                                    << 22;
  QTest::newRow("invalid before rate") << "€1+2..3" << "" << "Invalid argument" << 3 << 4;
  QTest::newRow("first missing rate") << "1+£2+€3+¥4+€5" << "" << "Currency rate is not available" << 5 << 2;
  QTest::newRow("rate before brackets") << "((€10)))" << "u" << "Currency rate is not available" << 2 << 3;
  QTest::newRow("first unmatched )") << "1)+2)" << "u" << "Unmatched closing bracket" << 1 << 1;
  QTest::newRow("last unmatched (") << "((1+(2" << "u" << "Unmatched opening bracket" << 4 << 1;
  QTest::newRow("closing before opening") << "(1))+(" << "u" << "Unmatched closing bracket" << 3 << 1;
  QTest::newRow("no operator before") << "2(3)" << "i" << "No operator before bracket" << 1 << 1;
  QTest::newRow(")( before") << "(1)(2)" << "i" << "No operator before bracket" << 3 << 1;
  QTest::newRow("no operator after") << "(1)2" << "i" << "No operator after bracket" << 3 << 1;
  QTest::newRow("rightmost pair") << "2(3)45" << "i" << "No operator after bracket" << 4 << 2;
  QTest::newRow("brackets before implicit") << "2(3" << "iu" << "Unmatched opening bracket" << 1 << 1;
}

void TokenizerTest::faultsNameTheirSpan() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  QFETCH(QString, message);
  QFETCH(int, pos);
  QFETCH(int, len);
  SetRules(rules);
  // Only "£" has a rate, so the "€" and "¥" tokens fail the rate check.
  SetRate(u'\u00A3', 1);
  try {
    Evaluate(ParserState, U16(text));
    QFAIL("no error");
  } catch (const ECalcError& e) {
    QCOMPARE(QString::fromStdString(e.Message), message);
    QCOMPARE(e.Pos, pos);
    QCOMPARE(e.Len, len);
  }
  // A fault must not leave a parse tree from an earlier evaluation.
  QVERIFY(!ParserState.Root);
}

// Values are cut from right to left, so a value fault keeps only the tokens to its right ("-@6/1
// (@7/1 4@8/1"), and a fault in the last value keeps none. A rate fault keeps the whole cut but
// before any bracket is added. An implicit-multiplication fault comes after the closing bracket is
// added at 3/0 but before any "*" is inserted.
void TokenizerTest::tokensMadeBeforeAFaultStay_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("tokens");
  QTest::newRow("right of the invalid value") << "1+2..3-(4" << "" << "-@6/1 (@7/1 4@8/1";
  QTest::newRow("invalid last value") << "1+2..3" << "" << "";
  QTest::newRow("rate: all, unbalanced") << "(€1" << "" << "(@0/1 €1@1/2";
  QTest::newRow("implicit: balanced, no stars") << "2(3" << "i" << "2@0/1 (@1/1 3@2/1 )@3/0";
}

void TokenizerTest::tokensMadeBeforeAFaultStay() {
  QFETCH(QString, text);
  QFETCH(QString, rules);
  QFETCH(QString, tokens);
  SetRules(rules);
  QVERIFY_THROWS_EXCEPTION(ECalcError, Evaluate(ParserState, U16(text)));
  QCOMPARE(DumpTokens(), tokens);
  QVERIFY(!ParserState.Root);
  // The next evaluation starts afresh.
  QVERIFY(Evaluate(ParserState, u"2+2").Float == 4);
  QCOMPARE(DumpTokens(), QStringLiteral("2@0/1 +@1/1 2@2/1"));
}

void TokenizerTest::emptyAndTokenlessTexts() {
  Evaluate(ParserState, u"1");
  TValue v = Evaluate(ParserState, u"");
  QCOMPARE(v.Tag, EmptyTag);
  // An empty text leaves no token list at all.
  QVERIFY(!ParserState.Tokens);
  QVERIFY(!ParserState.Root);
  QVERIFY(FormulaText(ParserState, true).empty());
  QVERIFY(FormatValue(v, -1, u'A', u'N').empty());

  v = Evaluate(ParserState, u"abc");
  QCOMPARE(v.Tag, EmptyTag);
  // A text with no token characters gets a list, but an empty one, and still yields EmptyTag.
  QVERIFY(ParserState.Tokens);
  QVERIFY(ParserState.Tokens->empty());
  QVERIFY(!ParserState.Root);
}

namespace {

// The tokenizer's steps one after another, cutting from the end and inserting into the list:
// the reference for the one-pass version. Returns the error as "message@pos/len", or "".
QString StepByStepTokens(const String& Text, std::vector<TToken>& list) {
  // Cuts from the last character to the first. An operator character becomes a one-character
  // token. A run of value characters becomes one token, and p then jumps to the run's start so the
  // loop continues before it.
  list.clear();
  try {
    for (int p = static_cast<int>(Text.size()) - 1; p >= 0; --p) {
      const char16_t c = Text[static_cast<size_t>(p)];
      if (IsOperatorChar(c)) {
        list.insert(list.begin(), TToken(String(1, c), p, 1));
      } else if (IsValueChar(c)) {
        int start = p;
        while (start > 0 && IsValueChar(Text[static_cast<size_t>(start - 1)])) --start;
        list.insert(
            list.begin(),
            TToken(Text.substr(static_cast<size_t>(start), static_cast<size_t>(p - start + 1)), start));
        p = start;
      }
    }
    // Runs only after the whole cut and goes from the left, so the leftmost token with a zero rate
    // is the one reported.
    for (const TToken& t : list)
      if (IsCurrencySign(t.Value.Tag) && GetRate(t.Value.Tag) == 0) t.Error("Currency rate is not available");
    // Added brackets have length 0: opening ones at 0, closing ones at the text's end.
    TToken open(u"(", 0, 0), close(u")", static_cast<int32_t>(Text.size()), 0);
    int depth = 0, missing = 0;
    // Goes left to right. Each ")" that drives the depth below zero lacks a partner, so it is
    // counted and the depth is reset to 0 so the next one is counted too. For ")(" this gives one
    // missing "(".
    for (const TToken& t : list) {
      depth += t.Value.Tag == u'(' ? 1 : t.Value.Tag == u')' ? -1 : 0;
      if (depth < 0) {
        if (DisableUnmatchedBrackets) t.Error("Unmatched closing bracket");
        ++missing;
        depth = 0;
      }
    }
    list.insert(list.begin(), static_cast<size_t>(missing), open);
    depth = missing = 0;
    // Goes right to left over the list with the added openings, counting each "(" that lacks a
    // partner. For "(1+2" the "(" at 0 pushes the depth to 1, so one ")" is appended at 4.
    for (size_t i = list.size(); i-- > 0;) {
      depth += list[i].Value.Tag == u'(' ? 1 : list[i].Value.Tag == u')' ? -1 : 0;
      if (depth > 0) {
        if (DisableUnmatchedBrackets) list[i].Error("Unmatched opening bracket");
        ++missing;
        depth = 0;
      }
    }
    list.insert(list.end(), static_cast<size_t>(missing), close);
    auto isValue = [](const TToken& t) { return !IsOperatorChar(t.Value.Tag); };
    // Walks the pairs from right to left, so an insertion at i+1 never shifts a pair still to be
    // checked. a and b are copies, so they stay valid after the insert. A "*" goes between a value
    // or ")" and a following "(", and between ")" and a following value. It takes b's position
    // with length 0, and any fault names b, so the rightmost fault is reported.
    for (int i = static_cast<int>(list.size()) - 2; i >= 0; --i) {
      const TToken a = list[static_cast<size_t>(i)], b = list[static_cast<size_t>(i) + 1];
      const bool before = b.Value.Tag == u'(' && (isValue(a) || a.Value.Tag == u')');
      const bool after = !before && a.Value.Tag == u')' && isValue(b);
      if (!before && !after) continue;
      if (DisableImplicitMultiplication)
        b.Error(before ? "No operator before bracket" : "No operator after bracket");
      list.insert(list.begin() + i + 1, TToken(u"*", b.Pos, 0));
    }
  } catch (const ECalcError& e) {
    return QStringLiteral("%1@%2/%3").arg(QString::fromStdString(e.Message)).arg(e.Pos).arg(e.Len);
  }
  return QString();
}

}  // namespace

void TokenizerTest::onePassMatchesTheStepByStepCut() {
  // sizeof gives 16 code units including the terminator, so texts draw from the 15 characters
  // before it.
  static const char16_t alphabet[] = u"12.,$\u20ACk%()+-* x";
  // The fixed seed makes every run test the same 20000 texts.
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    String text;
    const int length = static_cast<int>(random() % 14);
    for (int c = 0; c < length; ++c) text += alphabet[random() % (sizeof alphabet / 2 - 1)];
    // Bit 0 switches on the unmatched-bracket faults, bit 1 the implicit-multiplication faults,
    // and bit 2 gives "€" a rate of 1 instead of 0.
    const unsigned rules = random();
    DisableUnmatchedBrackets = rules & 1;
    DisableImplicitMultiplication = rules & 2;
    SetRate(u'$', 1);
    SetRate(u'\u20AC', (rules & 4) ? 1 : 0);

    std::vector<TToken> expected;
    const QString expectedError = StepByStepTokens(text, expected);
    QString error;
    // Clearing first keeps tokens from the last text out of the dump when Tokenize throws partway.
    ParserState.Clear();
    try {
      Tokenize(text);
    } catch (const ECalcError& e) {
      error = QStringLiteral("%1@%2/%3").arg(QString::fromStdString(e.Message)).arg(e.Pos).arg(e.Len);
    }
    const QString got = DumpTokens();
    ParserState.Clear();
    // The reference list is put in ParserState so both lists go through the same DumpTokens. An
    // empty text must dump as "none", the form of the absent list seen in emptyAndTokenlessTexts.
    ParserState.Tokens = std::make_unique<std::vector<TToken>>(expected);
    const QString want = text.empty() ? QStringLiteral("none") : DumpTokens();
    if (error != expectedError || got != want)
      QFAIL(qPrintable(QString::fromStdU16String(text) + QStringLiteral(" | ") + error + QStringLiteral(" ") +
                       got + QStringLiteral(" | ") + expectedError + QStringLiteral(" ") + want));
  }
  ParserState.Clear();
}

// Every reading of up to 18 digits must equal the correctly rounded conversion.
void TokenizerTest::readingIsCorrectlyRounded() {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // From 1 to 18 digits, with the point inserted anywhere including either end, e.g. "123"
    // becomes "123." or ".123".
    int digits = 1 + static_cast<int>(random() % 18);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    text.insert(random() % (text.size() + 1), 1, '.');
    const Float expected = LibraryReading(text);
    TValue v = ParseValue(String(text.begin(), text.end()));
    if (v.Float != expected) QFAIL(qPrintable(QString::fromStdString(text)));
  }
}

void TokenizerTest::readingIgnoresTheCLocale() {
  // Copied because the pointer setlocale returns may be overwritten by the next setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // German uses a decimal comma, so any reader that follows the C locale would misread "1.5" and
  // "38.72".
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("de_DE.UTF-8 is not installed");
  SetRate(u'$', 1);
  const Float read = ParseValue(u"1.5").Float;
  Float rate = 0;
  const bool rateRead = ParseDecimal(u"38.72", rate);
  const String shown = FormatValue(Evaluate(ParserState, u"1234.5$"), -1, u'A', u'N');
  // The locale is restored before the checks, since a failing QVERIFY returns at once and would
  // leave it changed.
  std::setlocale(LC_ALL, saved.c_str());
  QVERIFY(read == 1.5L);
  QVERIFY(rateRead);
  QVERIFY(rate == 38.72L);
  QCOMPARE(Q(shown), QStringLiteral("$·1,234.5"));
}

void TokenizerTest::decimalTextReading_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("expected");  // compared with the library reading of it
  // The reader accepts blanks around the number, a sign, an exponent and many digits; it rejects a
  // comma, an empty text, "inf", hex, a bare exponent and a value out of range.
  QTest::newRow("plain") << "38.72" << true << "38.72";
  QTest::newRow("blanks and sign") << "  -1.5e3\t" << true << "-1500";
  QTest::newRow("plus") << "+.5" << true << "0.5";
  QTest::newRow("many digits") << "0.1000000000000000000000000000000000000001" << true
                               << "0.1000000000000000000000000000000000000001";
  QTest::newRow("comma") << "1,5" << false << "";
  QTest::newRow("empty") << "  " << false << "";
  QTest::newRow("inf") << "inf" << false << "";
  QTest::newRow("hex") << "0x10" << false << "";
  QTest::newRow("dangling exponent") << "1e" << false << "";
  QTest::newRow("out of range") << "1e99999" << false << "";
}

void TokenizerTest::decimalTextReading() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(QString, expected);
  Float x = 7;
  QCOMPARE(ParseDecimal(text.toStdU16String(), x), ok);
  if (!ok) return;
  const std::string e = expected.toStdString();
  QVERIFY(x == LibraryReading(e));
}

void TokenizerTest::lineBreaksFollowOneRule_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("normalized");

  // CR LF counts as one break and a lone CR as one, so "\r\r\n" gives two and "\n\r" gives two.
  // U+2028 and U+2029 become "\n", and other controls such as "\v" and "\f" are left as they are.
  QTest::newRow("LF") << "5\n3" << "5\n3";
  QTest::newRow("CR LF is one break") << "5\r\n3" << "5\n3";
  QTest::newRow("lone CR") << "5\r3" << "5\n3";
  QTest::newRow("CR CR LF") << "5\r\r\n3" << "5\n\n3";
  QTest::newRow("LF CR") << "5\n\r3" << "5\n\n3";
  QTest::newRow("line separator") << QString::fromUtf16(u"5\u20283") << "5\n3";
  QTest::newRow("paragraph separator") << QString::fromUtf16(u"5\u2029") << "5\n";
  QTest::newRow("other controls stay") << "5\v3\f" << "5\v3\f";
}

void TokenizerTest::lineBreaksFollowOneRule() {
  QFETCH(QString, text);
  QFETCH(QString, normalized);
  QCOMPARE(QString::fromStdU16String(NormalizeLineBreaks(text.toStdU16String())), normalized);
}

void TokenizerTest::spaceLikeThousandSeparatorsShowAsThinSpace() {
  // Space, no-break space and narrow no-break space all show as thin space U+2009. Comma, point,
  // apostrophe, the thin space itself and 0 come back unchanged.
  for (char16_t c : {u' ', u'\u00A0', u'\u202F'}) QCOMPARE(ShownThousandSeparator(c), u'\u2009');
  for (char16_t c : {u',', u'.', u'\'', u'\u2009', char16_t(0)}) QCOMPARE(ShownThousandSeparator(c), c);
}

// The character tests are bit tricks; the sets are the plain truth.
void TokenizerTest::characterTestsMatchTheSets() {
  // Checks all 65536 UTF-16 code units, comparing each fast test with a plain search of its set
  // string.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const char16_t c = static_cast<char16_t>(u);
    QCOMPARE(IsValueChar(c), ValueChars.find(c) != String::npos);
    QCOMPARE(IsOperatorChar(c), OperatorChars.find(c) != String::npos);
    QCOMPARE(IsTokenChar(c), TokenChars.find(c) != String::npos);
    QCOMPARE(IsCurrencySign(c), CurrencySigns.find(c) != String::npos);
  }
}

// Builds main without a QApplication. The moc file is included because the Q_OBJECT class is
// declared in this .cpp.
QTEST_APPLESS_MAIN(TokenizerTest)
#include "TokenizerTest.moc"
