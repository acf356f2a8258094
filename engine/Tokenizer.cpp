// Cutting a Calc's text into tokens and reading value tokens.
#include "engine/EngineInternal.h"

#include <limits>

namespace Parser {
namespace detail {

namespace {

// The reading of one value token's characters.
template <typename TChar>
const char* ParseValueChars(const TChar* S, int32_t n, TValue& result) {
  int32_t b = 0, e = n;
  const bool signAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  char16_t tag = NumberTag;
  if (e > b && S[e - 1] == u'%') {
    tag = PercentTag;
    --e;
  } else if (e > b && IsCurrency(S[b]) && !(StrictCurrencyFormat && signAfter)) {
    tag = S[b];
    ++b;
  } else if (e > b && IsCurrency(S[e - 1]) && (signAfter || !StrictCurrencyFormat)) {
    tag = S[e - 1];
    --e;
  }
  char16_t suffix = 0;
  if (e > b && (S[e - 1] == u'k' || S[e - 1] == u'M')) {
    suffix = S[e - 1];
    --e;
  }
  static const TChar one = TChar('1');
  if (e == b && !MandatoryNumber) {
    S = &one;
    b = 0;
    e = 1;
  }
  int32_t dot = -1;
  for (int32_t i = b; i < e; ++i)
    if (S[i] == u'.') {
      dot = i;
      break;
    }
  if (dot < 0)
    for (int32_t i = b; i < e; ++i)
      if (S[i] == u',') {
        dot = i;
        break;
      }
  if (e - b - (dot >= 0 ? 1 : 0) > 18) return "Argument is too long";

  // At most 18 digits: they fit a uint64 exactly and 10^k is exact, so one division rounds
  // correctly.
  const char16_t separator = FormatSettings.DecimalSeparator;
  uint64_t digits = 0;
  int fracDigits = 0;
  bool seenSeparator = false;
  if (e == b) return "Invalid argument";
  for (int32_t i = b; i < e; ++i) {
    char16_t c = (i == dot && !StrictDecimalSeparator) ? separator : S[i];
    if (IsDigit(c)) {
      digits = digits * 10 + static_cast<uint64_t>(c - u'0');
      if (seenSeparator) ++fracDigits;
    } else if (c == separator && !seenSeparator) {
      seenSeparator = true;
    } else {
      return "Invalid argument";
    }
  }
  Float x = static_cast<Float>(digits) / Pow10(fracDigits);
  if (suffix == u'M')
    x *= 1000000;
  else if (suffix == u'k')
    x *= 1000;
  result = Value(tag, x);
  return nullptr;
}

}  // namespace

const char* ParseValueInto(const char16_t* S, int32_t n, TValue& result) {
  return ParseValueChars(S, n, result);
}

namespace {

TToken MakeToken(char16_t tag, int32_t Pos, int32_t Len) {
  TToken t;
  t.Pos = Pos;
  t.Len = Len;
  t.Value = Value(tag, 0);
  return t;
}

// A "*" is implied between A and B: a value or ")" before "(", or ")" before a value.
int ImpliedPair(const TToken& a, const TToken& b) {
  char16_t ta = a.Value.Tag, tb = b.Value.Tag;
  if (tb == u'(' && (ta == u')' || IsValueTag(ta))) return 1;
  if (ta == u')' && IsValueTag(tb)) return 2;
  return 0;
}

// What the characters alone tell about the final list, so that it is built once, in place.
struct TShape {
  int64_t Cut = 0;          // tokens cut from the text
  int64_t MissingOpen = 0;  // unmatched ")"
  int64_t MissingClose = 0;  // unmatched "("
  int64_t Implied = 0;      // places for an implied "*"
};

TShape ShapeOf(const char16_t* S, int32_t n, char16_t lineBreak) {
  TShape shape;
  int64_t depth = 0;
  char16_t prev = 0;  // tag class of the previous token: 'v' value, or the operator itself
  for (int32_t p = 0; p < n;) {
    char16_t c = lineBreak && S[p] == lineBreak ? u'+' : S[p];
    char16_t kind;
    if (IsOperator(c)) {
      kind = c;
      ++p;
      if (c == u'(') {
        ++depth;
      } else if (c == u')' && --depth < 0) {
        ++shape.MissingOpen;
        depth = 0;
      }
    } else if (IsValue(c)) {
      kind = u'v';
      while (p < n && IsValue(S[p])) ++p;
    } else {
      ++p;
      continue;
    }
    ++shape.Cut;
    if ((kind == u'(' && (prev == u')' || prev == u'v')) || (prev == u')' && kind == u'v')) ++shape.Implied;
    prev = kind;
  }
  shape.MissingClose = depth;
  return shape;
}

// After a fault the list holds what the step-by-step algorithm had made by then: the cut
// tokens that Keep accepts, none of the inserted ones (the only tokens of length 0).
template <typename TKeep>
void Trim(std::vector<TToken>& list, TKeep keep) {
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Len != 0 && keep(i)) list[out++] = list[i];
  list.resize(out);
}

// Cuts S into List after what it holds, without inserting brackets, and tells Found what the
// checks after the cut raise on: each refused value (its token holds 0), each currency without
// a rate, each unmatched ")", each implied "*" (by the index of the token after it). Returns
// the brackets left open. Positions are moved by Offset.
template <typename TFound>
int64_t CutInto(std::vector<TToken>& list, const char16_t* S, int32_t n, char16_t lineBreak, int32_t offset,
                bool insertStars, TFound& found) {
  int64_t depth = 0;
  for (int32_t p = 0; p < n;) {
    char16_t c = lineBreak && S[p] == lineBreak ? u'+' : S[p];
    TToken t;
    const char* refused = nullptr;
    bool unrated = false;
    if (IsOperator(c)) {
      t = MakeToken(c, p + offset, 1);
      if (c == u'(') {
        ++depth;
      } else if (c == u')' && --depth < 0) {
        found.UnmatchedClose(list.size());
        depth = 0;
      }
      ++p;
    } else if (IsValue(c)) {
      int32_t start = p;
      while (p < n && IsValue(S[p])) ++p;
      t.Pos = start + offset;
      t.Len = p - start;
      TValue v;
      if ((refused = ParseValueInto(S + start, p - start, v)))
        v = Value(NumberTag, 0);
      else
        unrated = IsCurrency(v.Tag) && GetRate(v.Tag) == 0;
      t.Value = v;
    } else {
      ++p;
      continue;
    }
    if (!list.empty()) {
      if (int kind = ImpliedPair(list.back(), t)) {
        if (insertStars) list.push_back(MakeToken(u'*', t.Pos, 0));
        found.Implied(list.size(), kind);
      }
    }
    list.push_back(t);
    if (refused)
      found.Bad(list.size() - 1, refused);
    else if (unrated)
      found.Unrated(list.size() - 1);
  }
  return depth;
}

}  // namespace

void TokenizeInto(TParserState& State, std::u16string_view Text, char16_t lineBreak) {
  TScratch& kept = Scratch();
  kept.Expected = 0;
  if (Text.empty()) return;
  // The list of the evaluation before, emptied: its memory is already faulted in.
  State.Tokens = std::make_unique<std::vector<TToken>>(std::move(kept.SpareTokens));
  kept.SpareTokens = std::vector<TToken>();
  std::vector<TToken>& list = *State.Tokens;
  list.clear();
  if (Text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ECalcError("Argument is too long", 0, 0);
  TokenizeList(list, Text, lineBreak, true);
}

void TokenizeList(std::vector<TToken>& list, std::u16string_view Text, char16_t lineBreak, bool whole) {
  const char16_t* s = Text.data();
  const int32_t n = static_cast<int32_t>(Text.size());

  const TShape shape = ShapeOf(s, n, lineBreak);
  const bool insertBrackets = !DisableUnmatchedBrackets;
  const bool insertStars = !DisableImplicitMultiplication;
  const size_t expected = static_cast<size_t>(shape.Cut + shape.MissingOpen + shape.MissingClose +
                                              (insertStars ? shape.Implied : 0));
  if (whole) {
    Scratch().Expected = expected;
    Reuse(list);
  } else {
    list.clear();
  }
  // Room for the keys that follow a whole evaluation: growing a list of millions of tokens
  // on the first of them would copy it all. Pages of the room not yet used cost no memory.
  list.reserve(whole ? expected + expected / 16 + 64 : expected);
  if (insertBrackets)
    for (int64_t i = 0; i < shape.MissingOpen; ++i) list.push_back(MakeToken(u'(', 0, 0));

  // One pass from the left. The text is conceptually cut from its end, so of several invalid
  // values the rightmost is reported and only the tokens right of it were made.
  struct {
    int64_t BadIndex = -1;
    const char* BadMessage = nullptr;
    int64_t NoRate = -1;
    int64_t FirstUnmatchedClose = -1;
    int64_t LastImplied = -1;
    int LastImpliedKind = 0;
    void Bad(size_t i, const char* message) {
      BadIndex = static_cast<int64_t>(i);
      BadMessage = message;
    }
    void Unrated(size_t i) {
      if (NoRate < 0) NoRate = static_cast<int64_t>(i);
    }
    void UnmatchedClose(size_t i) {
      if (FirstUnmatchedClose < 0) FirstUnmatchedClose = static_cast<int64_t>(i);
    }
    void Implied(size_t i, int kind) {
      LastImplied = static_cast<int64_t>(i);
      LastImpliedKind = kind;
    }
  } found;
  const int64_t depth = CutInto(list, s, n, lineBreak, 0, insertStars, found);
  const int64_t badIndex = found.BadIndex, noRate = found.NoRate,
                firstUnmatchedClose = found.FirstUnmatchedClose;
  const int64_t lastImplied = found.LastImplied;
  const char* const badMessage = found.BadMessage;
  const int lastImpliedKind = found.LastImpliedKind;
  if (insertBrackets)
    for (int64_t i = 0; i < shape.MissingClose; ++i) list.push_back(MakeToken(u')', n, 0));

  if (badIndex >= 0) {
    const TToken bad = list[static_cast<size_t>(badIndex)];
    Trim(list, [&](size_t i) { return static_cast<int64_t>(i) > badIndex; });
    bad.Error(badMessage);
  }
  if (noRate >= 0) {
    const TToken bad = list[static_cast<size_t>(noRate)];
    Trim(list, [](size_t) { return true; });
    bad.Error("Currency rate is not available");
  }
  if (!insertBrackets) {
    if (firstUnmatchedClose >= 0) {
      const TToken bad = list[static_cast<size_t>(firstUnmatchedClose)];
      Trim(list, [](size_t) { return true; });
      bad.Error("Unmatched closing bracket");
    }
    if (depth > 0) {
      int64_t d = 0;
      for (size_t i = list.size(); i-- > 0;) {
        char16_t tag = list[i].Value.Tag;
        if (tag == u')') {
          --d;
        } else if (tag == u'(' && ++d > 0) {
          const TToken bad = list[i];
          Trim(list, [](size_t) { return true; });
          bad.Error("Unmatched opening bracket");
        }
      }
    }
  }
  if (!insertStars && lastImplied >= 0)
    list[static_cast<size_t>(lastImplied)].Error(lastImpliedKind == 1 ? "No operator before bracket"
                                                                      : "No operator after bracket");
}

bool CutTokens(std::vector<TToken>& list, std::u16string_view Text, char16_t lineBreak, int32_t offset,
               std::vector<TBadValue>& bad) {
  struct {
    std::vector<TToken>& List;
    std::vector<TBadValue>& Refused;
    bool Other = false;
    void Bad(size_t i, const char* message) {
      Refused.push_back(TBadValue{List[i].Pos, List[i].Len, message});
    }
    void Unrated(size_t) { Other = true; }
    void UnmatchedClose(size_t) {}
    void Implied(size_t, int) { Other = Other || DisableImplicitMultiplication; }
  } found{list, bad};
  list.clear();
  CutInto(list, Text.data(), static_cast<int32_t>(Text.size()), lineBreak, offset,
          !DisableImplicitMultiplication, found);
  return !found.Other;
}

TScratch& Scratch() {
  static TScratch* kept = new TScratch;  // never destroyed: see TScratch
  return *kept;
}

}  // namespace detail

TValue ParseValue(const String& S) {
  TValue v;
  if (const char* message = detail::ParseValueInto(S.data(), static_cast<int32_t>(S.size()), v))
    detail::Fail(message);
  return v;
}

void Tokenize(const String& Text) { detail::TokenizeInto(ParserState, Text); }

}  // namespace Parser
