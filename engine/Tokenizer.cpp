// Cutting a Calc's text into tokens and reading value tokens.
#include "engine/EngineInternal.h"

#include <limits>

namespace Parser {
namespace detail {

namespace {

// The reading of one value token's characters.
template <typename TChar>
const char* ParseValueChars(const TChar* S, int32_t N, TValue& Result) {
  int32_t B = 0, E = N;
  const bool SignAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  char16_t Tag = NumberTag;
  if (E > B && S[E - 1] == u'%') {
    Tag = PercentTag;
    --E;
  } else if (E > B && IsCurrency(S[B]) && !(StrictCurrencyFormat && SignAfter)) {
    Tag = S[B];
    ++B;
  } else if (E > B && IsCurrency(S[E - 1]) && (SignAfter || !StrictCurrencyFormat)) {
    Tag = S[E - 1];
    --E;
  }
  char16_t Suffix = 0;
  if (E > B && (S[E - 1] == u'k' || S[E - 1] == u'M')) {
    Suffix = S[E - 1];
    --E;
  }
  static const TChar One = TChar('1');
  if (E == B && !MandatoryNumber) {
    S = &One;
    B = 0;
    E = 1;
  }
  int32_t Dot = -1;
  for (int32_t I = B; I < E; ++I)
    if (S[I] == u'.') {
      Dot = I;
      break;
    }
  if (Dot < 0)
    for (int32_t I = B; I < E; ++I)
      if (S[I] == u',') {
        Dot = I;
        break;
      }
  if (E - B - (Dot >= 0 ? 1 : 0) > 18) return "Argument is too long";

  // At most 18 digits: they fit a uint64 exactly and 10^k is exact, so one division rounds
  // correctly.
  const char16_t Separator = FormatSettings.DecimalSeparator;
  uint64_t Digits = 0;
  int FracDigits = 0;
  bool SeenSeparator = false;
  if (E == B) return "Invalid argument";
  for (int32_t I = B; I < E; ++I) {
    char16_t C = (I == Dot && !StrictDecimalSeparator) ? Separator : S[I];
    if (IsDigit(C)) {
      Digits = Digits * 10 + static_cast<uint64_t>(C - u'0');
      if (SeenSeparator) ++FracDigits;
    } else if (C == Separator && !SeenSeparator) {
      SeenSeparator = true;
    } else {
      return "Invalid argument";
    }
  }
  Float X = static_cast<Float>(Digits) / Pow10(FracDigits);
  if (Suffix == u'M')
    X *= 1000000;
  else if (Suffix == u'k')
    X *= 1000;
  Result = Value(Tag, X);
  return nullptr;
}

}  // namespace

const char* ParseValueInto(const char16_t* S, int32_t N, TValue& Result) {
  return ParseValueChars(S, N, Result);
}

namespace {

TToken MakeToken(char16_t Tag, int32_t Pos, int32_t Len) {
  TToken T;
  T.Pos = Pos;
  T.Len = Len;
  T.Value = Value(Tag, 0);
  return T;
}

// A "*" is implied between A and B: a value or ")" before "(", or ")" before a value.
int ImpliedPair(const TToken& A, const TToken& B) {
  char16_t TA = A.Value.Tag, TB = B.Value.Tag;
  if (TB == u'(' && (TA == u')' || IsValueTag(TA))) return 1;
  if (TA == u')' && IsValueTag(TB)) return 2;
  return 0;
}

// What the characters alone tell about the final list, so that it is built once, in place.
struct TShape {
  int64_t Cut = 0;          // tokens cut from the text
  int64_t MissingOpen = 0;  // unmatched ")"
  int64_t MissingClose = 0;  // unmatched "("
  int64_t Implied = 0;      // places for an implied "*"
};

TShape ShapeOf(const char16_t* S, int32_t N, char16_t Plus) {
  TShape Shape;
  int64_t Depth = 0;
  char16_t Prev = 0;  // tag class of the previous token: 'v' value, or the operator itself
  for (int32_t P = 0; P < N;) {
    char16_t C = Plus && S[P] == Plus ? u'+' : S[P];
    char16_t Kind;
    if (IsOperator(C)) {
      Kind = C;
      ++P;
      if (C == u'(') {
        ++Depth;
      } else if (C == u')' && --Depth < 0) {
        ++Shape.MissingOpen;
        Depth = 0;
      }
    } else if (IsValue(C)) {
      Kind = u'v';
      while (P < N && IsValue(S[P])) ++P;
    } else {
      ++P;
      continue;
    }
    ++Shape.Cut;
    if ((Kind == u'(' && (Prev == u')' || Prev == u'v')) || (Prev == u')' && Kind == u'v'))
      ++Shape.Implied;
    Prev = Kind;
  }
  Shape.MissingClose = Depth;
  return Shape;
}

// After a fault the list holds what the step-by-step algorithm had made by then: the cut
// tokens that Keep accepts, none of the inserted ones (the only tokens of length 0).
template <typename TKeep>
void Trim(std::vector<TToken>& List, TKeep Keep) {
  size_t Out = 0;
  for (size_t I = 0; I < List.size(); ++I)
    if (List[I].Len != 0 && Keep(I)) List[Out++] = List[I];
  List.resize(Out);
}

// Cuts S into List after what it holds, without inserting brackets, and tells Found what the
// checks after the cut raise on: each refused value (its token holds 0), each currency without
// a rate, each unmatched ")", each implied "*" (by the index of the token after it). Returns
// the brackets left open. Positions are moved by Offset.
template <typename TFound>
int64_t CutInto(std::vector<TToken>& List, const char16_t* S, int32_t N, char16_t Plus, int32_t Offset,
                bool InsertStars, TFound& Found) {
  int64_t Depth = 0;
  for (int32_t P = 0; P < N;) {
    char16_t C = Plus && S[P] == Plus ? u'+' : S[P];
    TToken T;
    const char* Refused = nullptr;
    bool Unrated = false;
    if (IsOperator(C)) {
      T = MakeToken(C, P + Offset, 1);
      if (C == u'(') {
        ++Depth;
      } else if (C == u')' && --Depth < 0) {
        Found.UnmatchedClose(List.size());
        Depth = 0;
      }
      ++P;
    } else if (IsValue(C)) {
      int32_t Start = P;
      while (P < N && IsValue(S[P])) ++P;
      T.Pos = Start + Offset;
      T.Len = P - Start;
      TValue V;
      if ((Refused = ParseValueInto(S + Start, P - Start, V)))
        V = Value(NumberTag, 0);
      else
        Unrated = IsCurrency(V.Tag) && GetRate(V.Tag) == 0;
      T.Value = V;
    } else {
      ++P;
      continue;
    }
    if (!List.empty()) {
      if (int Kind = ImpliedPair(List.back(), T)) {
        if (InsertStars) List.push_back(MakeToken(u'*', T.Pos, 0));
        Found.Implied(List.size(), Kind);
      }
    }
    List.push_back(T);
    if (Refused) Found.Bad(List.size() - 1, Refused);
    else if (Unrated) Found.Unrated(List.size() - 1);
  }
  return Depth;
}

}  // namespace

void TokenizeInto(TParserState& State, std::u16string_view Text, char16_t Plus) {
  TScratch& Kept = Scratch();
  Kept.Expected = 0;
  if (Text.empty()) return;
  // The list of the evaluation before, emptied: its memory is already faulted in.
  State.Tokens = std::make_unique<std::vector<TToken>>(std::move(Kept.SpareTokens));
  Kept.SpareTokens = std::vector<TToken>();
  std::vector<TToken>& List = *State.Tokens;
  List.clear();
  if (Text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ECalcError("Argument is too long", 0, 0);
  TokenizeList(List, Text, Plus, true);
}

void TokenizeList(std::vector<TToken>& List, std::u16string_view Text, char16_t Plus, bool Whole) {
  const char16_t* S = Text.data();
  const int32_t N = static_cast<int32_t>(Text.size());

  const TShape Shape = ShapeOf(S, N, Plus);
  const bool InsertBrackets = !DisableUnmatchedBrackets;
  const bool InsertStars = !DisableImplicitMultiplication;
  const size_t Expected = static_cast<size_t>(Shape.Cut + Shape.MissingOpen + Shape.MissingClose +
                                              (InsertStars ? Shape.Implied : 0));
  if (Whole) {
    Scratch().Expected = Expected;
    Reuse(List);
  } else {
    List.clear();
  }
  // Room for the keys that follow a whole evaluation: growing a list of millions of tokens
  // on the first of them would copy it all. Pages of the room not yet used cost no memory.
  List.reserve(Whole ? Expected + Expected / 16 + 64 : Expected);
  if (InsertBrackets)
    for (int64_t I = 0; I < Shape.MissingOpen; ++I) List.push_back(MakeToken(u'(', 0, 0));

  // One pass from the left. The text is conceptually cut from its end, so of several invalid
  // values the rightmost is reported and only the tokens right of it were made.
  struct {
    int64_t BadIndex = -1;
    const char* BadMessage = nullptr;
    int64_t NoRate = -1;
    int64_t FirstUnmatchedClose = -1;
    int64_t LastImplied = -1;
    int LastImpliedKind = 0;
    void Bad(size_t I, const char* Message) {
      BadIndex = static_cast<int64_t>(I);
      BadMessage = Message;
    }
    void Unrated(size_t I) {
      if (NoRate < 0) NoRate = static_cast<int64_t>(I);
    }
    void UnmatchedClose(size_t I) {
      if (FirstUnmatchedClose < 0) FirstUnmatchedClose = static_cast<int64_t>(I);
    }
    void Implied(size_t I, int Kind) {
      LastImplied = static_cast<int64_t>(I);
      LastImpliedKind = Kind;
    }
  } Found;
  const int64_t Depth = CutInto(List, S, N, Plus, 0, InsertStars, Found);
  const int64_t BadIndex = Found.BadIndex, NoRate = Found.NoRate, FirstUnmatchedClose = Found.FirstUnmatchedClose;
  const int64_t LastImplied = Found.LastImplied;
  const char* const BadMessage = Found.BadMessage;
  const int LastImpliedKind = Found.LastImpliedKind;
  if (InsertBrackets)
    for (int64_t I = 0; I < Shape.MissingClose; ++I) List.push_back(MakeToken(u')', N, 0));

  if (BadIndex >= 0) {
    const TToken Bad = List[static_cast<size_t>(BadIndex)];
    Trim(List, [&](size_t I) { return static_cast<int64_t>(I) > BadIndex; });
    Bad.Error(BadMessage);
  }
  if (NoRate >= 0) {
    const TToken Bad = List[static_cast<size_t>(NoRate)];
    Trim(List, [](size_t) { return true; });
    Bad.Error("Currency rate is not available");
  }
  if (!InsertBrackets) {
    if (FirstUnmatchedClose >= 0) {
      const TToken Bad = List[static_cast<size_t>(FirstUnmatchedClose)];
      Trim(List, [](size_t) { return true; });
      Bad.Error("Unmatched closing bracket");
    }
    if (Depth > 0) {
      int64_t D = 0;
      for (size_t I = List.size(); I-- > 0;) {
        char16_t Tag = List[I].Value.Tag;
        if (Tag == u')') {
          --D;
        } else if (Tag == u'(' && ++D > 0) {
          const TToken Bad = List[I];
          Trim(List, [](size_t) { return true; });
          Bad.Error("Unmatched opening bracket");
        }
      }
    }
  }
  if (!InsertStars && LastImplied >= 0)
    List[static_cast<size_t>(LastImplied)].Error(
        LastImpliedKind == 1 ? "No operator before bracket" : "No operator after bracket");
}

bool CutTokens(std::vector<TToken>& List, std::u16string_view Text, char16_t Plus, int32_t Offset,
               std::vector<TBadValue>& Bad) {
  struct {
    std::vector<TToken>& List;
    std::vector<TBadValue>& Refused;
    bool Other = false;
    void Bad(size_t I, const char* Message) {
      Refused.push_back(TBadValue{List[I].Pos, List[I].Len, Message});
    }
    void Unrated(size_t) { Other = true; }
    void UnmatchedClose(size_t) {}
    void Implied(size_t, int) { Other = Other || DisableImplicitMultiplication; }
  } Found{List, Bad};
  List.clear();
  CutInto(List, Text.data(), static_cast<int32_t>(Text.size()), Plus, Offset, !DisableImplicitMultiplication, Found);
  return !Found.Other;
}

TScratch& Scratch() {
  static TScratch* Kept = new TScratch;  // never destroyed: see TScratch
  return *Kept;
}

}  // namespace detail

TValue ParseValue(const String& S) {
  TValue V;
  if (const char* Message =
          detail::ParseValueInto(S.data(), static_cast<int32_t>(S.size()), V))
    detail::Fail(Message);
  return V;
}

void Tokenize(const String& Text) { detail::TokenizeInto(ParserState, Text); }

}  // namespace Parser
