// Folding a flat chain straight from the bytes of a file.
#include "engine/FlatText.h"

#include "engine/EngineInternal.h"

namespace Parser {

namespace {

enum TByteClass : unsigned char { Skipped, Digit, Dot, OtherValue, Operator, Break, Other };

// From the engine's own character sets, so that the two readings cannot drift apart.
struct TByteClasses {
  TByteClass Of[256];
  TByteClasses() {
    for (int C = 0; C < 256; ++C) {
      if (C >= 0x80) Of[C] = Other;  // non-ASCII: the full path decodes it
      else if (C >= '0' && C <= '9') Of[C] = Digit;
      else if (C == '.') Of[C] = Dot;
      else if (detail::IsValue(char16_t(C))) Of[C] = OtherValue;
      else if (C == '(' || C == ')') Of[C] = Other;
      else if (detail::IsOperator(char16_t(C))) Of[C] = Operator;
      else if (C == '\n' || C == '\r') Of[C] = Break;
      else Of[C] = Skipped;
    }
  }
};
const TByteClasses Classes;

// A value kept as a tag and a Float of its own: a TValue copied a million times goes through
// memory, and each copy waits for the store before it.
struct TScalar {
  char16_t Tag = EmptyTag;
  Float X = 0;
};

// L = Operation(L, R). When Op is "+" or "-", two numbers are added or subtracted here, without
// the call; anything else, an overflow included, is left to the engine's operation.
template <char16_t Op>
inline void Fold(TScalar& L, const TScalar& R, TValue (*Operation)(const TValue&, const TValue&)) {
  if ((Op == u'+' || Op == u'-') && L.Tag == NumberTag && R.Tag == NumberTag) {
    const Float X = Op == u'-' ? L.X - R.X : L.X + R.X;
    if (IsFinite(X)) {
      L.X = X;
      return;
    }
  }
  const TValue V = Operation(detail::Value(L.Tag, L.X), detail::Value(R.Tag, R.X));
  L.Tag = V.Tag;
  L.X = V.Float;
}

}  // namespace

bool EvaluateFlatText(const char* Data, std::size_t Size, TValue& Result) {
  if (Size > size_t(std::numeric_limits<int32_t>::max())) return false;
  const auto* P = reinterpret_cast<const unsigned char*>(Data);
  const unsigned char* End = P + Size;
  // The break at the very end only ends the last line.
  if (End > P && End[-1] == '\n') {
    --End;
    if (End > P && End[-1] == '\r') --End;
  } else if (End > P && End[-1] == '\r') {
    --End;
  }
  // Digits with at most one "." read here as ParseValueInto reads them; any other value token
  // is handed to it.
  const bool DotSeparates = !StrictDecimalSeparator || FormatSettings.DecimalSeparator == u'.';
  Float Scale[19];
  for (int K = 0; K < 19; ++K) Scale[K] = detail::Pow10(K);

  size_t Values = 0;
  int Rank = -1;  // of the chain's operators: 0 for "+" and "-", 2 for "*" and "/"
  char16_t Op = 0;  // the operator before the next value
  TScalar Total, Run;
  bool Plus = false;  // a "+" waits for the run of "-" after it to be folded
  try {
    for (;;) {
      while (P < End && Classes.Of[*P] == Skipped) ++P;
      if (P == End) break;
      const TByteClass Class = Classes.Of[*P];
      if (Class == Operator || Class == Break) {
        if (Op != 0 || Values == 0) return false;  // two operators in a row, or one first
        Op = Class == Break ? u'+' : char16_t(*P);
        const int OpRank = detail::Rank(Op) == 2 ? 2 : 0;
        if (Rank >= 0 && OpRank != Rank) return false;
        Rank = OpRank;
        if (*P == '\r' && P + 1 < End && P[1] == '\n') ++P;  // the LF of a CR LF is skipped anyway
        ++P;
        continue;
      }
      if (Class == Other || (Values > 0 && Op == 0)) return false;  // brackets, or two values

      const unsigned char* Start = P;
      uint64_t Digits = 0;
      int Count = 0, Fraction = 0;
      bool SeenDot = false, Plain = DotSeparates;
      for (; P < End; ++P) {
        const unsigned D = unsigned(*P) - '0';
        if (D < 10) {
          Digits = Digits * 10 + D;
          ++Count;
          Fraction += SeenDot;
        } else if (*P == '.' && !SeenDot) {
          SeenDot = true;
        } else if (Classes.Of[*P] == Digit || Classes.Of[*P] == Dot ||
                   Classes.Of[*P] == OtherValue) {
          Plain = false;
        } else {
          break;
        }
      }
      TScalar V;
      if (Plain && Count > 0 && Count <= 18) {
        V.Tag = NumberTag;
        V.X = static_cast<Float>(Digits) / Scale[Fraction];
      } else {
        TValue Read;
        if (detail::ParseAsciiValueInto(reinterpret_cast<const char*>(Start), int32_t(P - Start), Read) ||
            (detail::IsCurrency(Read.Tag) && GetRate(Read.Tag) == 0))
          return false;
        V.Tag = Read.Tag;
        V.X = Read.Float;
      }

      ++Values;
      if (Op == 0) {
        Total = V;
      } else if (Rank == 2) {
        Fold<0>(Total, V, Op == u'*' ? MultiplyValues : DivideValues);
      } else if (Op == u'-') {
        // "-" binds tighter than "+": a run of them is folded before it is added.
        Fold<u'-'>(Plus ? Run : Total, V, SubtractValues);
      } else {
        if (Plus) Fold<u'+'>(Total, Run, AddValues);
        Plus = true;
        Run = V;
      }
      Op = 0;
    }
    // A shorter chain is evaluated as a tree, which this fold does not stand for.
    if (Op != 0 || Values == 0 || 2 * Values - 1 < detail::FlatChainTokens) return false;
    if (Plus) Fold<u'+'>(Total, Run, AddValues);
  } catch (const ECalcError&) {
    return false;
  }
  Result = detail::Value(Total.Tag, Total.X);
  return true;
}

}  // namespace Parser
