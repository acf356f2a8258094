// Typed arithmetic on values: numbers, percentages and money in five currencies.
#include "engine/EngineInternal.h"

namespace Parser {

namespace {

enum class TKind { Empty, Number, Percent, Money };

TKind KindOf(const TValue& V) {
  if (V.Tag == EmptyTag) return TKind::Empty;
  if (V.Tag == PercentTag) return TKind::Percent;
  if (detail::IsCurrency(V.Tag)) return TKind::Money;
  return TKind::Number;
}

// Every step is checked: finite operands that give an infinite result overflowed, and a NaN
// means the operation had no defined result.
Float Checked(Float R) {
  if (IsNan(R)) detail::Fail("Invalid floating point operation");
  if (IsInf(R)) detail::Fail("Floating point overflow");
  return R;
}

Float Add(Float A, Float B) { return Checked(A + B); }
Float Sub(Float A, Float B) { return Checked(A - B); }
Float Mul(Float A, Float B) { return Checked(A * B); }
Float Div(Float A, Float B) {
  if (B == 0) {
    if (A == 0 || IsNan(A)) detail::Fail("Invalid floating point operation");
    detail::Fail("Division by zero");
  }
  return Checked(A / B);
}

// An amount in currency C expressed in currency D.
Float Convert(Float L, char16_t C, char16_t D) { return Div(Mul(GetRate(C), L), GetRate(D)); }

}  // namespace

void InvalidOperation(const std::string& Kind) {
  throw ECalcError("Invalid " + Kind + " operation", 0, 0);
}

TValue AddValues(const TValue& L, const TValue& R) {
  TKind KL = KindOf(L), KR = KindOf(R);
  if (KL == TKind::Empty) return R;
  if (KR == TKind::Empty) return L;
  const Float l = L.Float, r = R.Float;
  switch (KL) {
    case TKind::Number:
      if (KR == TKind::Number) return detail::Value(NumberTag, Add(l, r));
      if (KR == TKind::Percent) return detail::Value(NumberTag, Mul(Add(Div(r, 100), 1), l));
      InvalidOperation("money");
    case TKind::Percent:
      if (KR == TKind::Percent) return detail::Value(PercentTag, Add(l, r));
      InvalidOperation("percentage");
    default:  // money
      if (KR == TKind::Percent) return detail::Value(L.Tag, Mul(Add(Div(r, 100), 1), l));
      if (KR == TKind::Money) return detail::Value(R.Tag, Add(Convert(l, L.Tag, R.Tag), r));
      InvalidOperation("money");
  }
}

TValue SubtractValues(const TValue& L, const TValue& R) {
  TKind KL = KindOf(L), KR = KindOf(R);
  if (KL == TKind::Empty) return NegateValue(R);
  if (KR == TKind::Empty) return L;
  const Float l = L.Float, r = R.Float;
  switch (KL) {
    case TKind::Number:
      if (KR == TKind::Number) return detail::Value(NumberTag, Sub(l, r));
      if (KR == TKind::Percent) return detail::Value(NumberTag, Mul(Sub(1, Div(r, 100)), l));
      InvalidOperation("money");
    case TKind::Percent:
      if (KR == TKind::Percent) return detail::Value(PercentTag, Sub(l, r));
      InvalidOperation("percentage");
    default:  // money
      if (KR == TKind::Percent) return detail::Value(L.Tag, Mul(Sub(1, Div(r, 100)), l));
      if (KR == TKind::Money) return detail::Value(R.Tag, Sub(Convert(l, L.Tag, R.Tag), r));
      InvalidOperation("money");
  }
}

TValue MultiplyValues(const TValue& L, const TValue& R) {
  TKind KL = KindOf(L), KR = KindOf(R);
  if (KL == TKind::Empty) return R;
  if (KR == TKind::Empty) return L;
  const Float l = L.Float, r = R.Float;
  switch (KL) {
    case TKind::Number:
      if (KR == TKind::Number) return detail::Value(NumberTag, Mul(l, r));
      if (KR == TKind::Percent) return detail::Value(NumberTag, Div(Mul(l, r), 100));
      return detail::Value(R.Tag, Mul(l, r));
    case TKind::Percent:
      if (KR == TKind::Number) return detail::Value(NumberTag, Mul(Div(l, 100), r));
      if (KR == TKind::Percent) return detail::Value(PercentTag, Mul(Div(l, 100), r));
      return detail::Value(R.Tag, Mul(Div(l, 100), r));
    default:  // money
      if (KR == TKind::Number) return detail::Value(L.Tag, Mul(l, r));
      if (KR == TKind::Percent) return detail::Value(L.Tag, Div(Mul(l, r), 100));
      InvalidOperation("money");
  }
}

TValue DivideValues(const TValue& L, const TValue& R) {
  TKind KL = KindOf(L), KR = KindOf(R);
  if (KL == TKind::Empty) detail::Fail("Missing argument");
  if (KR == TKind::Empty) return L;
  const Float l = L.Float, r = R.Float;
  switch (KL) {
    case TKind::Number:
      if (KR == TKind::Number) return detail::Value(NumberTag, Div(l, r));
      if (KR == TKind::Percent) return detail::Value(NumberTag, Mul(Div(l, r), 100));
      InvalidOperation("money");
    case TKind::Percent:
      if (KR == TKind::Number) return detail::Value(PercentTag, Div(l, r));
      if (KR == TKind::Percent) return detail::Value(NumberTag, Div(l, r));
      InvalidOperation("money");
    default:  // money
      if (KR == TKind::Number) return detail::Value(L.Tag, Div(l, r));
      if (KR == TKind::Percent) return detail::Value(L.Tag, Mul(Div(l, r), 100));
      return detail::Value(NumberTag, Div(Mul(GetRate(L.Tag), l), Mul(GetRate(R.Tag), r)));
  }
}

}  // namespace Parser
