// Display text of results and the formula text of the last evaluation.
#include "engine/EngineInternal.h"

#include <cmath>

namespace Parser {

namespace {

const char16_t HairSpace = u'\u200A';
const char16_t MinusSign = u'\u2212';

int AutomaticDecimals(Float X, bool PlainNumber, char16_t Prefix) {
  if (X == 0) return 0;
  if (!PlainNumber) return Prefix == u'M' ? 8 : Prefix == u'k' ? 5 : 2;
  long N = std::lrint(std::log(X) / std::log(10.0L)) + 1;  // ties to even
  if (N >= 10) return 0;
  if (N >= 1) return static_cast<int>(10 - N);
  if (N >= -3) return 9;
  return static_cast<int>(6 - N);
}

bool IsWhole(Float X) { return X == std::floor(X); }

}  // namespace

String FormatValue(const TValue& Value, int Decimals, char16_t Currency, char16_t Metric) {
  if (Value.Tag == EmptyTag) return String();
  Float X = Value.Float > 0 ? Value.Float : -Value.Float;
  bool Negative = Value.Float < 0;

  char16_t Prefix = Metric;
  if (Metric == u'A') {
    if (X >= 1000000 && IsWhole(X / 1000000))
      Prefix = u'M';
    else if (X >= 1000 && IsWhole(X / 1000))
      Prefix = u'k';
    else
      Prefix = u'N';
  }
  if (Prefix == u'M')
    X /= 1000000;
  else if (Prefix == u'k')
    X /= 1000;
  if (X < 1e-18L) X = 0;
  if (!(X <= 999999999999999999.0L)) detail::Fail("Result value is too large");

  const bool Money = IsCurrencySign(Value.Tag);
  const bool Percent = Value.Tag == PercentTag;
  if (Decimals == -1) Decimals = AutomaticDecimals(X, !Money && !Percent, Prefix);

  char16_t Target = Value.Tag;
  if (Money) {
    if (IsCurrencySign(Currency)) Target = Currency;
    if (Target != Value.Tag) {
      Float TargetRate = GetRate(Target);
      if (TargetRate == 0) detail::Fail("Target currency rate is not available");
      X = (GetRate(Value.Tag) * X) / TargetRate;
      // A negative rate flips the sign; the true minus sign shows it rather than a hyphen.
      if (X < 0) {
        X = -X;
        Negative = !Negative;
      }
      if (!std::isfinite(X)) detail::Fail("Result value is too large");
    }
  }
  const bool SignAfter = (FormatSettings.CurrencyFormat & 1) != 0;

  String Out;
  if (X > 0 && Negative) {
    Out += MinusSign;
    Out += HairSpace;
  }
  if (Money && !SignAfter) {
    Out += Target;
    Out += HairSpace;
  }
  detail::AppendFixed(Out, X, Decimals, FormatSettings.ThousandSeparator);
  if (Prefix != u'N') {
    Out += HairSpace;
    Out += Prefix;
  }
  if (Percent) {
    Out += HairSpace;
    Out += u'%';
  } else if (Money && SignAfter) {
    Out += HairSpace;
    Out += Target;
  }
  return Out;
}

void detail::AppendTokenText(String& Out, const TValue& Value) {
  if (Value.Tag == EmptyTag) return;
  if (IsOperatorChar(Value.Tag)) {
    Out += Value.Tag;
    return;
  }
  const bool Money = IsCurrencySign(Value.Tag);
  const bool SignAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  if (Money && !SignAfter) Out += Value.Tag;
  Float X = Value.Float;
  if (std::isnan(X)) {
    Out += u"NAN";
  } else {
    if (X < 0) {
      Out += u'-';
      X = -X;
    }
    if (std::isinf(X))
      Out += u"INF";
    else
      AppendFixed(Out, X, 18, 0);
  }
  if (Value.Tag == PercentTag)
    Out += u'%';
  else if (Money && SignAfter)
    Out += Value.Tag;
}

String TokenText(const TValue& Value) {
  String Out;
  detail::AppendTokenText(Out, Value);
  return Out;
}

String FormulaText(const TParserState& State, bool ShowImplied) {
  String Out;
  if (!State.Root) return Out;
  // In-order walk with an explicit stack: each item writes a node, its token or one character.
  struct TItem {
    const TNode* Node;
    char16_t Char;  // 0: visit Node; 1: write Node's token; else write this character
  };
  std::vector<TItem> Stack{{State.Root, 0}};
  while (!Stack.empty()) {
    TItem Item = Stack.back();
    Stack.pop_back();
    if (Item.Char == 1) {
      detail::AppendTokenText(Out, Item.Node->Token->Value);
      continue;
    }
    if (Item.Char != 0) {
      Out += Item.Char;
      continue;
    }
    const TNode* N = Item.Node;
    const char16_t Op = N->Token->Value.Tag;
    const auto Prec = N->Token->Precedence();
    const bool MulDiv = Op == u'*' || Op == u'/';
    // Pushed in reverse: right side, token, left side.
    if (N->Right) {
      if (N->Right->Token->Precedence() > Prec) {
        Stack.push_back({N->Right, 0});
      } else {
        Stack.push_back({nullptr, u')'});
        Stack.push_back({N->Right, 0});
        Stack.push_back({nullptr, u'('});
      }
    } else if (ShowImplied && (MulDiv || Op == u'+' || Op == u'-')) {
      Stack.push_back({nullptr, MulDiv ? u'1' : u'0'});
    }
    Stack.push_back({N, 1});
    if (N->Left) {
      if (N->Left->Token->Precedence() < Prec) {
        Stack.push_back({nullptr, u')'});
        Stack.push_back({N->Left, 0});
        Stack.push_back({nullptr, u'('});
      } else {
        Stack.push_back({N->Left, 0});
      }
    } else if (ShowImplied && (MulDiv || Op == u'+')) {
      Stack.push_back({nullptr, MulDiv ? u'1' : u'0'});
    }
  }
  return Out;
}

}  // namespace Parser
