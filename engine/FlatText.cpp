// Folding a flat sum or chain straight from the UTF-8 bytes of a file.
#include "engine/FlatText.h"

#include "engine/EngineInternal.h"

namespace Parser {

namespace {

enum class TByte : unsigned char {
  Skipped,
  Digit,
  Dot,
  Comma,
  Percent,
  Metric,
  Dollar,
  Plus,
  Minus,
  Times,
  Break,
  Lead,
  Other
};

// The engine's character sets by byte: value characters by their part in a value token,
// operators, line breaks; a byte of no token is skipped, as the tokenizer skips it.
struct TByteClasses {
  TByte Of[256];
  TByteClasses() {
    for (int c = 0; c < 256; ++c) {
      if (c >= 0x80)
        Of[c] = (c == 0xC2 || c == 0xE2) ? TByte::Lead : TByte::Other;  // see SequenceAt
      else if (c >= '0' && c <= '9')
        Of[c] = TByte::Digit;
      else if (c == '.')
        Of[c] = TByte::Dot;
      else if (c == ',')
        Of[c] = TByte::Comma;
      else if (c == '%')
        Of[c] = TByte::Percent;
      else if (c == 'k' || c == 'M')
        Of[c] = TByte::Metric;
      else if (c == '$')
        Of[c] = TByte::Dollar;
      else if (c == '+')
        Of[c] = TByte::Plus;
      else if (c == '-')
        Of[c] = TByte::Minus;
      else if (c == '*' || c == '/')
        Of[c] = TByte::Times;
      else if (detail::IsOperator(char16_t(c)))
        Of[c] = TByte::Other;  // brackets
      else if (IsLineBreak(char16_t(c)))
        Of[c] = TByte::Break;
      else
        Of[c] = TByte::Skipped;
    }
  }
};
const TByteClasses Classes;

// The non-ASCII characters read here: the currency signs other than "$" and the two line
// breaks above ASCII. Any other one leaves the text to the evaluation, which also checks that
// it is UTF-8 at all. Returns the character's unit and sets Length, or returns 0.
inline char16_t SequenceAt(const unsigned char* p, const unsigned char* end, int& length) {
  if (p[0] == 0xC2) {
    if (end - p < 2 || (p[1] != 0xA3 && p[1] != 0xA5)) return 0;
    length = 2;
    return char16_t(p[1]);  // U+00A3, U+00A5
  }
  if (end - p < 3) return 0;
  length = 3;
  if (p[1] == 0x82 && p[2] == 0xAC) return u'\u20AC';
  if (p[1] == 0x82 && p[2] == 0xBD) return u'\u20BD';
  if (p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) return char16_t(0x2000 + (p[2] - 0x80));
  return 0;
}

void AppendUtf8(std::string& out, char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate, as the output writes it
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// A value kept as a tag and a Float of its own: a TValue copied a million times goes through
// memory, and each copy waits for the store before it.
struct TScalar {
  char16_t Tag = EmptyTag;
  Float X = 0;
};

// The settings a reading depends on, read once.
struct TRules {
  char16_t Separator = FormatSettings.DecimalSeparator;
  bool StrictSeparator = StrictDecimalSeparator;
  bool StrictCurrency = StrictCurrencyFormat;
  bool SignAfter = (FormatSettings.CurrencyFormat & 1) != 0;
  bool Mandatory = MandatoryNumber;
  bool BothRequired = BothArgumentsRequired;
  Float Rates[CurrencyCount];
  TRules() {
    for (size_t i = 0; i < CurrencyCount; ++i) Rates[i] = GetRate(CurrencySigns[i]);
  }
};

// L = Operation(L, R). Two numbers, or two amounts in one currency, are added or subtracted
// here, without the call, in the engine's own steps; anything else, an overflow included, is
// left to the engine's operation.
template <char16_t Op>
inline void Fold(TScalar& l, const TScalar& r, const TRules& rules,
                 TValue (*operation)(const TValue&, const TValue&)) {
  if (l.Tag == r.Tag) {
    Float x = l.X;
    if (l.Tag != NumberTag) {
      const int c = detail::CurrencyIndex(l.Tag);
      // The conversion runs within one currency too; a percentage has none.
      if (c >= 0) x = (rules.Rates[c] * x) / rules.Rates[c];
    }
    x = Op == u'-' ? x - r.X : x + r.X;
    if (l.Tag != EmptyTag && IsFinite(x)) {
      l.X = x;
      return;
    }
  }
  const TValue v = operation(detail::Value(l.Tag, l.X), detail::Value(r.Tag, r.X));
  l.Tag = v.Tag;
  l.X = v.Float;
}

// L = L * R or L / R: two numbers here, as the engine's operation computes them; anything else,
// a division by zero or an overflow included, is left to the operation.
inline void FoldProduct(TScalar& l, const TScalar& r, char16_t op) {
  if (l.Tag == NumberTag && r.Tag == NumberTag && (op == u'*' || r.X != 0)) {
    const Float x = op == u'*' ? l.X * r.X : l.X / r.X;
    if (IsFinite(x)) {
      l.X = x;
      return;
    }
  }
  const TValue v =
      (op == u'*' ? MultiplyValues : DivideValues)(detail::Value(l.Tag, l.X), detail::Value(r.Tag, r.X));
  l.Tag = v.Tag;
  l.X = v.Float;
}

// Reads one value token as ParseValueInto reads it; false for a token it does not convert or
// whose currency has no rate. Digits and Fraction are its digits when the value is exactly
// Digits / 10^Fraction, else Fraction is -1.
class TValueReader {
 public:
  explicit TValueReader(const TRules& rules)
      : m_rules(rules),
        m_dotSeparates(rules.StrictSeparator ? rules.Separator == u'.' : !detail::IsDigit(rules.Separator)),
        m_commaSeparates(rules.StrictSeparator ? rules.Separator == u','
                                               : !detail::IsDigit(rules.Separator)) {
    for (int k = 0; k < 19; ++k) m_scale[k] = detail::Pow10(k);
  }

  bool DotSeparates() const { return m_dotSeparates; }
  bool CommaSeparates() const { return m_commaSeparates; }

  // P points at a value character; moves it past the token.
  bool Read(const unsigned char*& p, const unsigned char* end, TScalar& v, uint64_t& digits,
            int& fraction) const {
    const unsigned char* const start = p;
    char16_t lead = 0;
    int length = 1;
    if (*p == '$') {
      lead = u'$';
      ++p;
    } else if (Classes.Of[*p] == TByte::Lead) {
      lead = SequenceAt(p, end, length);
      if (!detail::IsCurrency(lead)) return false;
      p += length;
    }
    const unsigned char* const first = p;
    const unsigned char* sep = nullptr;  // the last "." or ","
    unsigned separators = 0;
    digits = 0;
    for (; p < end; ++p) {
      const unsigned d = unsigned(*p) - '0';
      if (d < 10) {
        digits = digits * 10 + d;
      } else if (*p == '.' || *p == ',') {
        ++separators;
        sep = p;
      } else {
        break;
      }
    }
    const unsigned char* const last = p;  // the number part ends here
    char16_t suffix = 0, tail = 0;
    if (p < end && Classes.Of[*p] == TByte::Metric) suffix = char16_t(*p++);
    if (p < end) {
      const TByte c = Classes.Of[*p];
      if (c == TByte::Percent || c == TByte::Dollar) {
        tail = char16_t(*p++);
      } else if (c == TByte::Lead) {
        int n = 0;
        const char16_t s = SequenceAt(p, end, n);
        if (s && detail::IsCurrency(s)) {
          tail = s;
          p += n;
        }
      }
    }
    // Too long, whatever the digits are; the check comes before the digits are read.
    if (int(last - first) - (separators ? 1 : 0) > 18) return false;
    // Anything else still in the token: the plain reading of its text decides.
    if ((p < end && IsValueAt(p, end)) || (lead && tail)) return ReadOdd(start, p, end, v, fraction);

    // The kind, by the reading's order of rules.
    char16_t tag = NumberTag;
    if (tail == u'%') {
      tag = PercentTag;
    } else if (lead && !(m_rules.StrictCurrency && m_rules.SignAfter)) {
      tag = lead;
    } else if (tail && (m_rules.SignAfter || !m_rules.StrictCurrency)) {
      tag = tail;
    } else if (lead || tail) {
      return false;  // a sign the rules refuse stays in the text
    }
    fraction = 0;
    if (first == last) {
      if (m_rules.Mandatory) return false;
      digits = 1;
    } else if (separators == 1 && (*sep == '.' ? m_dotSeparates : m_commaSeparates)) {
      fraction = int(last - sep - 1);
    } else if (separators > 0 && !ReadDigits(first, last, digits, fraction)) {
      return false;
    }
    Float x = static_cast<Float>(digits) / m_scale[fraction];
    if (digits >= 1000000000000000000u) fraction = -1;  // a digit as separator makes 19 digits
    if (suffix == u'M') {
      x *= 1000000;
      fraction = -1;
    } else if (suffix == u'k') {
      x *= 1000;
      fraction = -1;
    }
    if (detail::IsCurrency(tag) && m_rules.Rates[detail::CurrencyIndex(tag)] == 0) return false;
    v.Tag = tag;
    v.X = x;
    return true;
  }

 private:
  static bool IsValueAt(const unsigned char* p, const unsigned char* end) {
    const TByte c = Classes.Of[*p];
    if (c == TByte::Lead) {
      int n = 0;
      const char16_t s = SequenceAt(p, end, n);
      return s && detail::IsCurrency(s);
    }
    return c == TByte::Digit || c == TByte::Dot || c == TByte::Comma || c == TByte::Percent ||
           c == TByte::Metric || c == TByte::Dollar;
  }

  // The number part character by character, as the plain reading goes.
  bool ReadDigits(const unsigned char* first, const unsigned char* last, uint64_t& digits,
                  int& fraction) const {
    const unsigned char* dot = nullptr;
    for (const unsigned char* s = first; s < last && !dot; ++s)
      if (*s == '.') dot = s;
    for (const unsigned char* s = first; s < last && !dot; ++s)
      if (*s == ',') dot = s;
    if (int(last - first) - (dot ? 1 : 0) > 18) return false;
    digits = 0;
    fraction = 0;
    bool seen = false;
    for (const unsigned char* s = first; s < last; ++s) {
      const char16_t c = (s == dot && !m_rules.StrictSeparator) ? m_rules.Separator : char16_t(*s);
      if (detail::IsDigit(c)) {
        digits = digits * 10 + unsigned(c - u'0');
        fraction += seen;
      } else if (c == m_rules.Separator && !seen) {
        seen = true;
      } else {
        return false;
      }
    }
    return true;
  }

  // The rest of the token, then the whole of it read by ParseValueInto from its UTF-16 text.
  bool ReadOdd(const unsigned char* start, const unsigned char*& p, const unsigned char* end, TScalar& v,
               int& fraction) const {
    char16_t units[22];
    int n = 0;
    for (p = start; p < end && IsValueAt(p, end);) {
      if (n == 21) return false;  // a longer token is too long, whatever it holds
      if (*p < 0x80) {
        units[n++] = char16_t(*p++);
      } else {
        int length = 0;
        units[n++] = SequenceAt(p, end, length);
        p += length;
      }
    }
    TValue read;
    if (detail::ParseValueInto(units, n, read) ||
        (detail::IsCurrency(read.Tag) && m_rules.Rates[detail::CurrencyIndex(read.Tag)] == 0))
      return false;
    v.Tag = read.Tag;
    v.X = read.Float;
    fraction = -1;
    return true;
  }

  const TRules& m_rules;
  // Whether a lone "." or "," in a number is read as the separator; otherwise (a digit as
  // separator, or the strict rule) the number is read character by character.
  const bool m_dotSeparates, m_commaSeparates;
  Float m_scale[19];
};

// The formula as the evaluation writes it, in UTF-8.
class TFormula {
 public:
  explicit TFormula(std::string* out, bool signAfter) : m_out(out), m_signAfter(signAfter) {}
  bool On() const { return m_out != nullptr; }
  void Operator(char c) { *m_out += c; }
  // A token's text: for a value that is exactly Digits / 10^Fraction, its digits as the number
  // renderer writes them (at most 18 of them: 18 significant digits give the decimal back).
  void Value(const TScalar& v, uint64_t digits, int fraction, char16_t separator) {
    const bool money = detail::IsCurrency(v.Tag);
    if (fraction < 0) {
      String text;
      detail::AppendTokenText(text, detail::Value(v.Tag, v.X));
      for (const char16_t c : text) AppendUtf8(*m_out, c);
      return;
    }
    if (money && !m_signAfter) AppendUtf8(*m_out, v.Tag);
    while (fraction > 0 && digits % 10 == 0) {
      digits /= 10;
      --fraction;
    }
    // Written from the right into a buffer, then appended at once.
    char text[32];
    char* const right = text + sizeof text;
    char* d = right;
    for (int i = 0; digits > 0 || i <= fraction; ++i) {
      if (i == fraction && fraction > 0) {
        if (separator < 0x80) {
          *--d = char(separator);
        } else {
          std::string bytes;
          AppendUtf8(bytes, separator);
          for (size_t k = bytes.size(); k-- > 0;) *--d = bytes[k];
        }
      }
      *--d = char('0' + digits % 10);
      digits /= 10;
    }
    m_out->append(d, size_t(right - d));
    if (v.Tag == PercentTag)
      *m_out += '%';
    else if (money && m_signAfter)
      AppendUtf8(*m_out, v.Tag);
  }

 private:
  std::string* m_out;
  bool m_signAfter;
};

}  // namespace

bool EvaluateFlatText(const char* data, std::size_t size, TValue& result, std::string* formula) {
  if (size > size_t(std::numeric_limits<int32_t>::max())) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  // The break at the very end only ends the last line.
  if (end > p && end[-1] == '\n') {
    --end;
    if (end > p && end[-1] == '\r') --end;
  } else if (end > p && end[-1] == '\r') {
    --end;
  } else if (end - p >= 3 && end[-3] == 0xE2 && end[-2] == 0x80 && (end[-1] == 0xA8 || end[-1] == 0xA9)) {
    end -= 3;
  }
  const TRules rules;
  const TValueReader reader(rules);
  const bool dotSeparates = reader.DotSeparates(), commaSeparates = reader.CommaSeparates();
  // Where the rules let a currency sign stand.
  const bool leadSigns = !(rules.StrictCurrency && rules.SignAfter);
  const bool tailSigns = rules.SignAfter || !rules.StrictCurrency;
  Float scale[19];
  for (int k = 0; k < 19; ++k) scale[k] = detail::Pow10(k);
  TFormula text(formula, rules.SignAfter);
  if (formula) {
    formula->clear();
    formula->reserve(size + size / 8 + 16);
  }

  // A sum is a "+" chain of terms, each a value or "-" and a value, then "-" and a value any
  // number of times; a blank line is an empty term. The tree folds the terms from the left and
  // each term before it is added, as done here. A product is values joined by "*" and "/".
  enum class TMode { Unknown, Sum, Product } mode = TMode::Unknown;
  enum class TMinus { None, Unary, Binary } minus = TMinus::None;
  size_t tokens = 0;
  bool pending = false;  // a "*" or "/" of a product waits for its value
  char16_t productOp = 0;
  bool termHasValue = false, anyValue = false;
  bool termAdded = false;  // the term is in Total already: no "-" followed its last value
  TScalar total, term;
  try {
    for (;;) {
      while (p < end && Classes.Of[*p] == TByte::Skipped) ++p;
      if (p == end) break;
      TByte kind = Classes.Of[*p];
      int length = 1;
      if (kind == TByte::Lead) {
        const char16_t c = SequenceAt(p, end, length);
        if (!c) return false;
        if (IsLineBreak(c)) kind = TByte::Break;
      }
      if (kind == TByte::Plus || kind == TByte::Break) {
        if (mode == TMode::Product || minus != TMinus::None) return false;
        mode = TMode::Sum;
        if (!termHasValue) {
          if (rules.BothRequired) return false;  // an operand missing
          if (text.On()) text.Operator('0');
        } else if (!termAdded) {
          Fold<u'+'>(total, term, rules, AddValues);
        }
        termHasValue = false;
        if (text.On()) text.Operator('+');
        ++tokens;
        if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;  // the LF of a CR LF is skipped anyway
        p += length;
        continue;
      }
      if (kind == TByte::Minus) {
        if (mode == TMode::Product || minus != TMinus::None) return false;
        mode = TMode::Sum;
        minus = termHasValue ? TMinus::Binary : TMinus::Unary;
        if (text.On()) text.Operator('-');
        ++tokens;
        ++p;
        continue;
      }
      if (kind == TByte::Times) {
        if (mode == TMode::Sum || pending || !anyValue) return false;  // the running product is Total
        mode = TMode::Product;
        pending = true;
        productOp = char16_t(*p);
        if (text.On()) text.Operator(char(*p));
        ++tokens;
        ++p;
        continue;
      }
      if (kind == TByte::Skipped || kind == TByte::Other)
        return false;  // brackets, or characters the reading leaves out

      // The common line, an amount and its break, is read and added in one go: digits with at
      // most one separator, a sign before or after them by the rules, "k" or "M", "%". Any
      // other shape goes the general way below from the same byte.
      if (mode != TMode::Product && (minus == TMinus::Binary || !termHasValue)) {
        const unsigned char* q = p;
        char16_t tag = NumberTag;
        if (kind != TByte::Digit) {
          int n = 1;
          const char16_t sign = *q == '$' ? u'$' : kind == TByte::Lead ? SequenceAt(q, end, n) : 0;
          if (sign && leadSigns && detail::IsCurrency(sign)) {
            tag = sign;
            q += n;
          }
        }
        const unsigned char* const first = q;
        const unsigned char* sep = nullptr;
        uint64_t digits = 0;
        for (; q < end; ++q) {
          const unsigned d = unsigned(*q) - '0';
          if (d < 10) {
            digits = digits * 10 + d;
          } else if (!sep && ((*q == '.' && dotSeparates) || (*q == ',' && commaSeparates))) {
            sep = q;
          } else {
            break;
          }
        }
        const unsigned char* const last = q;
        int fraction = sep ? int(last - sep - 1) : 0;
        Float factor = 1;
        if (q < end && (*q == 'k' || *q == 'M')) {
          factor = *q++ == 'k' ? 1000 : 1000000;
          fraction = -1;  // the formula writes the product
        }
        if (q < end && tag == NumberTag) {
          int n = 1;
          const char16_t sign = *q == '%'                       ? u'%'
                                : *q == '$'                     ? u'$'
                                : Classes.Of[*q] == TByte::Lead ? SequenceAt(q, end, n)
                                                                : 0;
          if (sign == u'%' || (sign && tailSigns && detail::IsCurrency(sign))) {
            tag = sign;
            q += n;
          }
        }
        const bool rated = !detail::IsCurrency(tag) || rules.Rates[detail::CurrencyIndex(tag)] != 0;
        const bool fits = q < end && last > first && last - first - (sep ? 1 : 0) <= 18 && rated;
        const bool atBreak = fits && (*q == '\n' || *q == '\r');
        if (atBreak || (fits && *q == '-')) {
          TScalar v;
          v.Tag = tag;
          v.X = static_cast<Float>(digits) / scale[sep ? last - sep - 1 : 0];
          if (fraction < 0) v.X *= factor;
          if (text.On()) text.Value(v, digits, fraction, rules.Separator);
          anyValue = true;
          if (atBreak && minus != TMinus::Binary) {
            // A line of its own: added, and its break taken, at once.
            if (text.On()) text.Operator('+');
            if (minus == TMinus::Unary) v.X = -v.X;
            Fold<u'+'>(total, v, rules, AddValues);
            minus = TMinus::None;
            mode = TMode::Sum;
            tokens += 2;
            p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
            continue;
          }
          // In a run of "-": the term goes on, or ends at the break.
          ++tokens;
          p = q;
          if (minus == TMinus::Binary)
            Fold<u'-'>(term, v, rules, SubtractValues);
          else if (minus == TMinus::Unary)
            term.Tag = v.Tag, term.X = -v.X;
          else
            term = v;
          minus = TMinus::None;
          termHasValue = true;
          termAdded = false;
          continue;  // the break, if it is one, adds the term
        }
      }

      TScalar v;
      uint64_t digits = 0;
      int fraction = -1;
      if (!reader.Read(p, end, v, digits, fraction)) return false;
      ++tokens;
      if (text.On()) text.Value(v, digits, fraction, rules.Separator);
      if (mode == TMode::Product) {
        if (!pending) return false;
        FoldProduct(total, v, productOp);
        pending = false;
        continue;
      }
      // A term ends at its last value unless a "-" follows: then it is added at once, and a
      // plain line costs one addition.
      const unsigned char* next = p;
      while (next < end && Classes.Of[*next] == TByte::Skipped) ++next;
      const bool ends = next == end || *next != '-';
      if (minus == TMinus::None) {
        if (termHasValue) return false;  // two values side by side
        if (ends)
          Fold<u'+'>(total, v, rules, AddValues);
        else
          term = v;
      } else {
        if (minus == TMinus::Binary) {
          Fold<u'-'>(term, v, rules, SubtractValues);
        } else {
          term.Tag = v.Tag;
          term.X = -v.X;
        }
        if (ends) Fold<u'+'>(total, term, rules, AddValues);
      }
      minus = TMinus::None;
      termHasValue = true;
      termAdded = ends;
      anyValue = true;
    }
    // A shorter chain is evaluated as a tree; this fold gives what it gives, but need not.
    if (pending || minus != TMinus::None || !anyValue || tokens < detail::FlatChainTokens) return false;
    if (mode != TMode::Product && !termHasValue) {
      if (rules.BothRequired) return false;
      if (text.On()) text.Operator('0');
    }
  } catch (const ECalcError&) {
    return false;
  }
  result = detail::Value(total.Tag, total.X);
  return true;
}

}  // namespace Parser
