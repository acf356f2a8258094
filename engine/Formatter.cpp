// Display text of results and the formula text of the last evaluation.
#include "engine/EngineInternal.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace Parser {

namespace {

const char16_t HairSpace = u'\u200A';
const char16_t MinusSign = u'\u2212';

// The smallest extended reals at or above 10^(J - 1/2), J from -17 to 18: log10(X) rounds to J
// or more from there. Compared exactly, so that no machine's logarithm decides at the edge.
const uint64_t HalfPowers[36][2] = {
    {0x3FC4, 0xE955BC72DC3114E0ULL}, {0x3FC8, 0x91D595C7C99EAD0CULL}, {0x3FCB, 0xB64AFB39BC06584FULL},
    {0x3FCE, 0xE3DDBA082B07EE63ULL}, {0x3FD2, 0x8E6A94451AE4F4FEULL}, {0x3FD5, 0xB2053956619E323DULL},
    {0x3FD8, 0xDE8687ABFA05BECCULL}, {0x3FDC, 0x8B1414CB7C439740ULL}, {0x3FDF, 0xADD919FE5B547D10ULL},
    {0x3FE2, 0xD94F607DF2299C54ULL}, {0x3FE6, 0x87D19C4EB75A01B4ULL}, {0x3FE9, 0xA9C6036265308221ULL},
    {0x3FEC, 0xD437843AFE7CA2AAULL}, {0x3FF0, 0x84A2B2A4DF0DE5AAULL}, {0x3FF3, 0xA5CB5F4E16D15F15ULL},
    {0x3FF6, 0xCF3E37219C85B6DAULL}, {0x3FFA, 0x8186E27501D39248ULL}, {0x3FFD, 0xA1E89B12424876DAULL},
    {0x4000, 0xCA62C1D6D2DA9491ULL}, {0x4003, 0xFCFB724C879139B5ULL}, {0x4007, 0x9E1D276FD4BAC411ULL},
    {0x400A, 0xC5A4714BC9E97515ULL}, {0x400D, 0xF70D8D9EBC63D25AULL}, {0x4011, 0x9A68788335BE6379ULL},
    {0x4014, 0xC10296A4032DFC57ULL}, {0x4017, 0xF1433C4D03F97B6CULL}, {0x401B, 0x96CA05B0227BED24ULL},
    {0x401E, 0xBC7C871C2B1AE86DULL}, {0x4021, 0xEB9BA8E335E1A288ULL}, {0x4025, 0x9341498E01AD0595ULL},
    {0x4028, 0xB8119BF1821846FAULL}, {0x402B, 0xE61602EDE29E58B9ULL}, {0x402F, 0x8FCDC1D4ADA2F774ULL},
    {0x4032, 0xB3C13249D90BB550ULL}, {0x4035, 0xE0B17EDC4F4EA2A4ULL}, {0x4039, 0x8C6EEF49B19125A7ULL}};

}  // namespace

int detail::RoundedLog10(Float X) {
  int M = -18;
  for (const auto& T : HalfPowers) {
    if (X < FloatFromBits(static_cast<uint16_t>(T[0]), T[1])) break;
    ++M;
  }
  return M;
}

namespace {

int AutomaticDecimals(Float X, bool PlainNumber, char16_t Prefix) {
  if (X == 0) return 0;
  if (!PlainNumber) return Prefix == u'M' ? 8 : Prefix == u'k' ? 5 : 2;
  const int N = detail::RoundedLog10(X) + 1;
  if (N >= 10) return 0;
  if (N >= 1) return static_cast<int>(10 - N);
  if (N >= -3) return 9;
  return static_cast<int>(6 - N);
}

bool IsWhole(Float X) { return X == Floor(X); }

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
  // The extended real nearest to 1e-18.
  if (X < FloatFromBits(0x3FC3, 0x9392EE8E921D5D07ULL)) X = 0;
  if (!(X <= Float(999999999999999999ull))) detail::Fail("Result value is too large");

  const bool Money = detail::IsCurrency(Value.Tag);
  const bool Percent = Value.Tag == PercentTag;
  if (Decimals == -1) Decimals = AutomaticDecimals(X, !Money && !Percent, Prefix);

  char16_t Target = Value.Tag;
  if (Money) {
    if (detail::IsCurrency(Currency)) Target = Currency;
    if (Target != Value.Tag) {
      Float TargetRate = GetRate(Target);
      if (TargetRate == 0) detail::Fail("Target currency rate is not available");
      X = (GetRate(Value.Tag) * X) / TargetRate;
      // A negative rate flips the sign; the true minus sign shows it rather than a hyphen.
      if (X < 0) {
        X = -X;
        Negative = !Negative;
      }
      if (!IsFinite(X)) detail::Fail("Result value is too large");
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
  if (detail::IsOperator(Value.Tag)) {
    Out += Value.Tag;
    return;
  }
  const bool Money = detail::IsCurrency(Value.Tag);
  const bool SignAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  if (Money && !SignAfter) Out += Value.Tag;
  Float X = Value.Float;
  if (IsNan(X)) {
    Out += u"NAN";
  } else {
    if (X < 0) {
      Out += u'-';
      X = -X;
    }
    if (IsInf(X))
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

namespace {

// The formula writer walks trees as deep as a Calc is long, so it keeps its own stack: one
// entry per pending node, the step packed into the low bits of the node's address.
class TFormulaWriter {
 public:
  TFormulaWriter(String& Out, bool ShowImplied, size_t Limit)
      : m_out(Out),
        m_showImplied(ShowImplied),
        m_limit(Limit),
        m_stack(detail::Reuse(detail::Scratch().FormulaPending)) {}

  // Writes the text in order, so it can stop once Limit characters are there.
  void Write(const TNode* Root) {
    Push(Root, Begin);
    while (!m_stack.empty() && m_out.size() < m_limit) {
      const uintptr_t Entry = m_stack.back();
      m_stack.pop_back();
      const TNode* N = reinterpret_cast<const TNode*>(Entry & ~uintptr_t{3});
      switch (Entry & 3) {
        case Begin: DescendLeft(N); break;
        case AfterLeft: WriteRest(N); break;
        default: m_out += u')'; break;
      }
    }
  }

 private:
  enum : uintptr_t { Begin = 0, AfterLeft = 1, CloseBracket = 2 };

  void Push(const TNode* N, uintptr_t Step) {
    m_stack.push_back(reinterpret_cast<uintptr_t>(N) | Step);
  }

  static bool IsMulDiv(char16_t Op) { return Op == u'*' || Op == u'/'; }

  static bool BracketsLeft(const TNode* N) {
    return detail::Rank(N->Left->Token->Value.Tag) < detail::Rank(N->Token->Value.Tag);
  }

  // A left subtree's text comes first, so the whole left spine is opened at once.
  void DescendLeft(const TNode* N) {
    for (;;) {
      Push(N, AfterLeft);
      if (!N->Left) {
        const char16_t Op = N->Token->Value.Tag;
        if (m_showImplied && (IsMulDiv(Op) || Op == u'+')) m_out += IsMulDiv(Op) ? u'1' : u'0';
        return;
      }
      if (BracketsLeft(N)) m_out += u'(';
      N = N->Left;
    }
  }

  void WriteRest(const TNode* N) {
    if (N->Left && BracketsLeft(N)) m_out += u')';
    detail::AppendTokenText(m_out, N->Token->Value);
    const TNode* R = N->Right;
    if (!R) {
      const char16_t Op = N->Token->Value.Tag;
      if (m_showImplied && (IsMulDiv(Op) || Op == u'+' || Op == u'-'))
        m_out += IsMulDiv(Op) ? u'1' : u'0';
      return;
    }
    const bool Bracketed = !(detail::Rank(R->Token->Value.Tag) > detail::Rank(N->Token->Value.Tag));
    if (Bracketed) m_out += u'(';
    if (!R->Left && !R->Right && !detail::IsOperator(R->Token->Value.Tag)) {
      detail::AppendTokenText(m_out, R->Token->Value);  // a leaf value: no need to stack it
      if (Bracketed) m_out += u')';
      return;
    }
    if (Bracketed) Push(nullptr, CloseBracket);
    Push(R, Begin);
  }

  String& m_out;
  const bool m_showImplied;
  const size_t m_limit;
  std::vector<uintptr_t>& m_stack;
};

// A flat chain needs no brackets and implies nothing: its formula is its tokens in order.
void WriteFlatChain(String& Out, const std::vector<TToken>& Tokens, size_t Limit) {
  for (size_t I = 0; I < Tokens.size() && Out.size() < Limit; ++I)
    detail::AppendTokenText(Out, Tokens[I].Value);
}

}  // namespace

// Each term is written as the right operand of its "+" (the first as the left one of the first
// "+"), so brackets and implied zeros come out as the tree of the whole would write them.
void detail::WriteTermChain(String& Out, const TParserState& State, bool ShowImplied, size_t Limit) {
  const std::vector<TToken>& Tokens = *State.Tokens;
  const std::vector<TTerm>& Terms = State.Chain->Terms;
  const size_t M = Terms.size();
  for (size_t I = 0; I < M && Out.size() < Limit; ++I) {
    if (I > 0) Out += u'+';
    const size_t First = static_cast<size_t>(Terms[I].First);
    const size_t End = detail::TermEnd(Terms.data(), M, I, Tokens.size() - static_cast<size_t>(State.Chain->Wrap));
    if (detail::IsLoneValue(Tokens, First, End)) {
      detail::AppendTokenText(Out, Tokens[First].Value);
      continue;
    }
    std::unique_ptr<TNode> Tree(detail::TermTree(Tokens, First, End));
    if (!Tree) {
      if (ShowImplied && M > 1) Out += u'0';
      continue;
    }
    const bool Bracketed = I > 0 && detail::Rank(Tree->Token->Value.Tag) == 0;
    if (Bracketed) Out += u'(';
    TFormulaWriter(Out, ShowImplied, Limit).Write(Tree.get());
    if (Bracketed) Out += u')';
  }
}

namespace {
bool HasFormula(const TParserState& State) {
  // A chain whose text holds a refused value has no formula, as the whole evaluation has none.
  return State.Root || (State.Tokens && (State.FlatChain || (State.Stamp && State.Chain && State.Chain->Active &&
                                                             State.Chain->Bad.empty())));
}
void WriteFormula(String& Out, const TParserState& State, bool ShowImplied, size_t Limit) {
  if (State.Root) TFormulaWriter(Out, ShowImplied, Limit).Write(State.Root);
  else if (State.FlatChain) WriteFlatChain(Out, *State.Tokens, Limit);
  else detail::WriteTermChain(Out, State, ShowImplied, Limit);
}
}  // namespace

String FormulaText(const TParserState& State, bool ShowImplied) {
  String Out;
  if (!HasFormula(State)) return Out;
  if (State.Tokens) {
    // Roughly the text's own length; reserved room that stays unused costs nothing.
    size_t Estimate = 16;
    for (const TToken& T : *State.Tokens) Estimate += static_cast<size_t>(T.Len) + 2;
    Out.reserve(Estimate);
  }
  WriteFormula(Out, State, ShowImplied, Out.max_size());
  return Out;
}

String FormulaText(const TParserState& State, bool ShowImplied, size_t MaxLength) {
  String Out;
  if (!HasFormula(State) || MaxLength == 0) return Out;
  Out.reserve(MaxLength + 64);  // the last token may run past the limit before it is cut
  WriteFormula(Out, State, ShowImplied, MaxLength);
  if (Out.size() > MaxLength) Out.resize(MaxLength);
  return Out;
}

}  // namespace Parser
