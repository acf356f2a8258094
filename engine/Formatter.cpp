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

int detail::RoundedLog10(Float x) {
  int m = -18;
  for (const auto& t : HalfPowers) {
    if (x < FloatFromBits(static_cast<uint16_t>(t[0]), t[1])) break;
    ++m;
  }
  return m;
}

namespace {

int AutomaticDecimals(Float x, bool plainNumber, char16_t prefix) {
  if (x == 0) return 0;
  if (!plainNumber) return prefix == u'M' ? 8 : prefix == u'k' ? 5 : 2;
  const int n = detail::RoundedLog10(x) + 1;
  if (n >= 10) return 0;
  if (n >= 1) return static_cast<int>(10 - n);
  if (n >= -3) return 9;
  return static_cast<int>(6 - n);
}

bool IsWhole(Float x) { return x == Floor(x); }

}  // namespace

String FormatValue(const TValue& value, int decimals, char16_t currency, char16_t metric) {
  if (value.Tag == EmptyTag) return String();
  Float x = value.Float > 0 ? value.Float : -value.Float;
  bool negative = value.Float < 0;

  char16_t prefix = metric;
  if (metric == u'A') {
    if (x >= 1000000 && IsWhole(x / 1000000))
      prefix = u'M';
    else if (x >= 1000 && IsWhole(x / 1000))
      prefix = u'k';
    else
      prefix = u'N';
  }
  if (prefix == u'M')
    x /= 1000000;
  else if (prefix == u'k')
    x /= 1000;
  // The extended real nearest to 1e-18.
  if (x < FloatFromBits(0x3FC3, 0x9392EE8E921D5D07ULL)) x = 0;
  if (!(x <= Float(999999999999999999ull))) detail::Fail("Result value is too large");

  const bool money = detail::IsCurrency(value.Tag);
  const bool percent = value.Tag == PercentTag;
  if (decimals == -1) decimals = AutomaticDecimals(x, !money && !percent, prefix);

  char16_t target = value.Tag;
  if (money) {
    if (detail::IsCurrency(currency)) target = currency;
    if (target != value.Tag) {
      Float targetRate = GetRate(target);
      if (targetRate == 0) detail::Fail("Target currency rate is not available");
      x = (GetRate(value.Tag) * x) / targetRate;
      // A negative rate flips the sign; the true minus sign shows it rather than a hyphen.
      if (x < 0) {
        x = -x;
        negative = !negative;
      }
      if (!IsFinite(x)) detail::Fail("Result value is too large");
    }
  }
  const bool signAfter = (FormatSettings.CurrencyFormat & 1) != 0;

  String out;
  if (x > 0 && negative) {
    out += MinusSign;
    out += HairSpace;
  }
  if (money && !signAfter) {
    out += target;
    out += HairSpace;
  }
  detail::AppendFixed(out, x, decimals, FormatSettings.ThousandSeparator);
  if (prefix != u'N') {
    out += HairSpace;
    out += prefix;
  }
  if (percent) {
    out += HairSpace;
    out += u'%';
  } else if (money && signAfter) {
    out += HairSpace;
    out += target;
  }
  return out;
}

void detail::AppendTokenText(String& out, const TValue& value) {
  if (value.Tag == EmptyTag) return;
  if (detail::IsOperator(value.Tag)) {
    out += value.Tag;
    return;
  }
  const bool money = detail::IsCurrency(value.Tag);
  const bool signAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  if (money && !signAfter) out += value.Tag;
  Float x = value.Float;
  if (IsNan(x)) {
    out += u"NAN";
  } else {
    if (x < 0) {
      out += u'-';
      x = -x;
    }
    if (IsInf(x))
      out += u"INF";
    else
      AppendFixed(out, x, 18, 0);
  }
  if (value.Tag == PercentTag)
    out += u'%';
  else if (money && signAfter)
    out += value.Tag;
}

String TokenText(const TValue& value) {
  String out;
  detail::AppendTokenText(out, value);
  return out;
}

namespace {

// The formula writer walks trees as deep as a Calc is long, so it keeps its own stack: one
// entry per pending node, the step packed into the low bits of the node's address.
class TFormulaWriter {
 public:
  TFormulaWriter(String& out, bool ShowImplied, size_t limit)
      : m_out(out),
        m_showImplied(ShowImplied),
        m_limit(limit),
        m_stack(detail::Reuse(detail::Scratch().FormulaPending)) {}

  // Writes the text in order, so it can stop once Limit characters are there.
  void Write(const TNode* root) {
    Push(root, Begin);
    while (!m_stack.empty() && m_out.size() < m_limit) {
      const uintptr_t entry = m_stack.back();
      m_stack.pop_back();
      const TNode* n = reinterpret_cast<const TNode*>(entry & ~uintptr_t{3});
      switch (entry & 3) {
        case Begin: DescendLeft(n); break;
        case AfterLeft: WriteRest(n); break;
        default: m_out += u')'; break;
      }
    }
  }

 private:
  enum : uintptr_t { Begin = 0, AfterLeft = 1, CloseBracket = 2 };

  void Push(const TNode* n, uintptr_t step) { m_stack.push_back(reinterpret_cast<uintptr_t>(n) | step); }

  static bool IsMulDiv(char16_t op) { return op == u'*' || op == u'/'; }

  static bool BracketsLeft(const TNode* n) {
    return detail::Rank(n->Left->Token->Value.Tag) < detail::Rank(n->Token->Value.Tag);
  }

  // A left subtree's text comes first, so the whole left spine is opened at once.
  void DescendLeft(const TNode* n) {
    for (;;) {
      Push(n, AfterLeft);
      if (!n->Left) {
        const char16_t op = n->Token->Value.Tag;
        if (m_showImplied && (IsMulDiv(op) || op == u'+')) m_out += IsMulDiv(op) ? u'1' : u'0';
        return;
      }
      if (BracketsLeft(n)) m_out += u'(';
      n = n->Left;
    }
  }

  void WriteRest(const TNode* n) {
    if (n->Left && BracketsLeft(n)) m_out += u')';
    detail::AppendTokenText(m_out, n->Token->Value);
    const TNode* r = n->Right;
    if (!r) {
      const char16_t op = n->Token->Value.Tag;
      if (m_showImplied && (IsMulDiv(op) || op == u'+' || op == u'-')) m_out += IsMulDiv(op) ? u'1' : u'0';
      return;
    }
    const bool bracketed = !(detail::Rank(r->Token->Value.Tag) > detail::Rank(n->Token->Value.Tag));
    if (bracketed) m_out += u'(';
    if (!r->Left && !r->Right && !detail::IsOperator(r->Token->Value.Tag)) {
      detail::AppendTokenText(m_out, r->Token->Value);  // a leaf value: no need to stack it
      if (bracketed) m_out += u')';
      return;
    }
    if (bracketed) Push(nullptr, CloseBracket);
    Push(r, Begin);
  }

  String& m_out;
  const bool m_showImplied;
  const size_t m_limit;
  std::vector<uintptr_t>& m_stack;
};

// A flat chain needs no brackets and implies nothing: its formula is its tokens in order.
void WriteFlatChain(String& out, const std::vector<TToken>& tokens, size_t limit) {
  for (size_t i = 0; i < tokens.size() && out.size() < limit; ++i)
    detail::AppendTokenText(out, tokens[i].Value);
}

}  // namespace

// Each term is written as the right operand of its "+" (the first as the left one of the first
// "+"), so brackets and implied zeros come out as the tree of the whole would write them.
void detail::WriteTermChain(String& out, const TParserState& State, bool ShowImplied, size_t limit) {
  const std::vector<TToken>& tokens = *State.Tokens;
  const std::vector<TTerm>& terms = State.Chain->Terms;
  const size_t m = terms.size();
  for (size_t i = 0; i < m && out.size() < limit; ++i) {
    if (i > 0) out += u'+';
    const size_t first = static_cast<size_t>(terms[i].First);
    const size_t end =
        detail::TermEnd(terms.data(), m, i, tokens.size() - static_cast<size_t>(State.Chain->Wrap));
    if (detail::IsLoneValue(tokens, first, end)) {
      detail::AppendTokenText(out, tokens[first].Value);
      continue;
    }
    std::unique_ptr<TNode> tree(detail::TermTree(tokens, first, end));
    if (!tree) {
      if (ShowImplied && m > 1) out += u'0';
      continue;
    }
    const bool bracketed = i > 0 && detail::Rank(tree->Token->Value.Tag) == 0;
    if (bracketed) out += u'(';
    TFormulaWriter(out, ShowImplied, limit).Write(tree.get());
    if (bracketed) out += u')';
  }
}

namespace {
bool HasFormula(const TParserState& State) {
  // A chain whose text holds a refused value has no formula, as the whole evaluation has none.
  return State.Root ||
         (State.Tokens && (State.FlatChain ||
                           (State.Stamp && State.Chain && State.Chain->Active && State.Chain->Bad.empty())));
}
void WriteFormula(String& out, const TParserState& State, bool ShowImplied, size_t limit) {
  if (State.Root)
    TFormulaWriter(out, ShowImplied, limit).Write(State.Root);
  else if (State.FlatChain)
    WriteFlatChain(out, *State.Tokens, limit);
  else
    detail::WriteTermChain(out, State, ShowImplied, limit);
}
}  // namespace

String FormulaText(const TParserState& State, bool ShowImplied) {
  String out;
  if (!HasFormula(State)) return out;
  if (State.Tokens) {
    // Roughly the text's own length; reserved room that stays unused costs nothing.
    size_t estimate = 16;
    for (const TToken& t : *State.Tokens) estimate += static_cast<size_t>(t.Len) + 2;
    out.reserve(estimate);
  }
  WriteFormula(out, State, ShowImplied, out.max_size());
  return out;
}

String FormulaText(const TParserState& State, bool ShowImplied, size_t maxLength) {
  String out;
  if (!HasFormula(State) || maxLength == 0) return out;
  out.reserve(maxLength + 64);  // the last token may run past the limit before it is cut
  WriteFormula(out, State, ShowImplied, maxLength);
  if (out.size() > maxLength) out.resize(maxLength);
  return out;
}

}  // namespace Parser
