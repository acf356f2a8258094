// Typed arithmetic on values: numbers, percentages and money in five currencies.
#include "engine/EngineInternal.h"

namespace Parser {

namespace {

// Empty marks a missing operand: each operation below returns the other operand when one side is
// empty, except that subtraction negates a lone right operand and division fails on an empty left
// one.
enum class TKind { Empty, Number, Percent, Money };

// Empty and percent tags are tested first, any currency tag counts as money, and every other tag
// falls through to Number.
TKind KindOf(const TValue& v) {
  if (v.Tag == EmptyTag) return TKind::Empty;
  if (v.Tag == PercentTag) return TKind::Percent;
  if (detail::IsCurrency(v.Tag)) return TKind::Money;
  return TKind::Number;
}

// Every step is checked: finite operands that give an infinite result overflowed, and a NaN
// means the operation had no defined result.
Float Checked(Float right) {
  // Every Add, Sub, Mul and Div result passes through here, so an overflow or undefined result
  // anywhere in a chain stops the calculation with an error instead of spreading.
  if (IsNan(right)) detail::Fail("Invalid floating point operation");
  if (IsInf(right)) detail::Fail("Floating point overflow");
  return right;
}

Float Add(Float a, Float b) { return Checked(a + b); }
Float Sub(Float a, Float b) { return Checked(a - b); }
Float Mul(Float a, Float b) { return Checked(a * b); }
// A zero divisor is sorted out before dividing: 0/0 or NaN/0 reports an invalid operation, any
// other numerator a division by zero.
Float Div(Float a, Float b) {
  if (b == 0) {
    if (a == 0 || IsNan(a)) detail::Fail("Invalid floating point operation");
    detail::Fail("Division by zero");
  }
  return Checked(a / b);
}

// An amount in currency C expressed in currency D.
Float Convert(Float left, char16_t c, char16_t d) { return Div(Mul(GetRate(c), left), GetRate(d)); }

}  // namespace

// The message is built from kind, so InvalidOperation("money") throws "Invalid money operation";
// because it always throws, each switch case below ends at its call.
void InvalidOperation(const std::string& kind) { throw ECalcError("Invalid " + kind + " operation", 0, 0); }

// A percentage on the right scales the left operand: 200 + 10% = 200 * (10/100 + 1) = 220. Money
// plus money converts the left amount into the right's currency, and the sum carries the right's
// tag.
TValue AddValues(const TValue& left, const TValue& right) {
  TKind kl = KindOf(left), kr = KindOf(right);
  if (kl == TKind::Empty) return right;
  if (kr == TKind::Empty) return left;
  const Float l = left.Float, r = right.Float;
  switch (kl) {
    case TKind::Number:
      if (kr == TKind::Number) return detail::Value(NumberTag, Add(l, r));
      if (kr == TKind::Percent) return detail::Value(NumberTag, Mul(Add(Div(r, 100), 1), l));
      InvalidOperation("money");
    case TKind::Percent:
      if (kr == TKind::Percent) return detail::Value(PercentTag, Add(l, r));
      InvalidOperation("percentage");
    default:  // money
      if (kr == TKind::Percent) return detail::Value(left.Tag, Mul(Add(Div(r, 100), 1), l));
      if (kr == TKind::Money) return detail::Value(right.Tag, Add(Convert(l, left.Tag, right.Tag), r));
      InvalidOperation("money");
  }
}

// Mirrors AddValues: 200 - 10% = 200 * (1 - 10/100) = 180, and money minus money is taken in the
// right operand's currency.
TValue SubtractValues(const TValue& left, const TValue& right) {
  TKind kl = KindOf(left), kr = KindOf(right);
  if (kl == TKind::Empty) return NegateValue(right);
  if (kr == TKind::Empty) return left;
  const Float l = left.Float, r = right.Float;
  switch (kl) {
    case TKind::Number:
      if (kr == TKind::Number) return detail::Value(NumberTag, Sub(l, r));
      if (kr == TKind::Percent) return detail::Value(NumberTag, Mul(Sub(1, Div(r, 100)), l));
      InvalidOperation("money");
    case TKind::Percent:
      if (kr == TKind::Percent) return detail::Value(PercentTag, Sub(l, r));
      InvalidOperation("percentage");
    default:  // money
      if (kr == TKind::Percent) return detail::Value(left.Tag, Mul(Sub(1, Div(r, 100)), l));
      if (kr == TKind::Money) return detail::Value(right.Tag, Sub(Convert(l, left.Tag, right.Tag), r));
      InvalidOperation("money");
  }
}

// A percentage takes a share: 50% * 30 = 0.5 * 30 = 15, and 50% * 50% = 25 tagged as a percentage.
// A number or percentage times money keeps the money's currency; money times money fails.
TValue MultiplyValues(const TValue& left, const TValue& right) {
  TKind kl = KindOf(left), kr = KindOf(right);
  if (kl == TKind::Empty) return right;
  if (kr == TKind::Empty) return left;
  const Float l = left.Float, r = right.Float;
  switch (kl) {
    case TKind::Number:
      if (kr == TKind::Number) return detail::Value(NumberTag, Mul(l, r));
      if (kr == TKind::Percent) return detail::Value(NumberTag, Div(Mul(l, r), 100));
      return detail::Value(right.Tag, Mul(l, r));
    case TKind::Percent:
      if (kr == TKind::Number) return detail::Value(NumberTag, Mul(Div(l, 100), r));
      if (kr == TKind::Percent) return detail::Value(PercentTag, Mul(Div(l, 100), r));
      return detail::Value(right.Tag, Mul(Div(l, 100), r));
    default:  // money
      if (kr == TKind::Number) return detail::Value(left.Tag, Mul(l, r));
      if (kr == TKind::Percent) return detail::Value(left.Tag, Div(Mul(l, r), 100));
      InvalidOperation("money");
  }
}

// 30 / 50% = (30 / 50) * 100 = 60, a plain number; a percentage over a percentage also gives a
// plain number.
TValue DivideValues(const TValue& left, const TValue& right) {
  TKind kl = KindOf(left), kr = KindOf(right);
  if (kl == TKind::Empty) detail::Fail("Missing argument");
  if (kr == TKind::Empty) return left;
  const Float l = left.Float, r = right.Float;
  switch (kl) {
    case TKind::Number:
      if (kr == TKind::Number) return detail::Value(NumberTag, Div(l, r));
      if (kr == TKind::Percent) return detail::Value(NumberTag, Mul(Div(l, r), 100));
      InvalidOperation("money");
    case TKind::Percent:
      if (kr == TKind::Number) return detail::Value(PercentTag, Div(l, r));
      if (kr == TKind::Percent) return detail::Value(NumberTag, Div(l, r));
      InvalidOperation("money");
    default:  // money
      if (kr == TKind::Number) return detail::Value(left.Tag, Div(l, r));
      if (kr == TKind::Percent) return detail::Value(left.Tag, Mul(Div(l, r), 100));
      // Both amounts are scaled by their own currency's rate before dividing, so the result is a
      // plain ratio that does not depend on either currency.
      return detail::Value(NumberTag, Div(Mul(GetRate(left.Tag), l), Mul(GetRate(right.Tag), r)));
  }
}

}  // namespace Parser
