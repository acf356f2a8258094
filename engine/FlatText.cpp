// Folding a flat sum or chain straight from the UTF-8 bytes of a file.
#include "engine/FlatText.h"

#include "engine/EngineInternal.h"

namespace Parser {

namespace {

enum class TByte : unsigned char {
  Skipped, Digit, Dot, Comma, Percent, Metric, Dollar, Plus, Minus, Times, Break, Lead, Other
};

// The engine's character sets by byte: value characters by their part in a value token,
// operators, line breaks; a byte of no token is skipped, as the tokenizer skips it.
struct TByteClasses {
  TByte Of[256];
  TByteClasses() {
    for (int C = 0; C < 256; ++C) {
      if (C >= 0x80) Of[C] = (C == 0xC2 || C == 0xE2) ? TByte::Lead : TByte::Other;  // see SequenceAt
      else if (C >= '0' && C <= '9') Of[C] = TByte::Digit;
      else if (C == '.') Of[C] = TByte::Dot;
      else if (C == ',') Of[C] = TByte::Comma;
      else if (C == '%') Of[C] = TByte::Percent;
      else if (C == 'k' || C == 'M') Of[C] = TByte::Metric;
      else if (C == '$') Of[C] = TByte::Dollar;
      else if (C == '+') Of[C] = TByte::Plus;
      else if (C == '-') Of[C] = TByte::Minus;
      else if (C == '*' || C == '/') Of[C] = TByte::Times;
      else if (detail::IsOperator(char16_t(C))) Of[C] = TByte::Other;  // brackets
      else if (IsLineBreak(char16_t(C))) Of[C] = TByte::Break;
      else Of[C] = TByte::Skipped;
    }
  }
};
const TByteClasses Classes;

// The non-ASCII characters read here: the currency signs other than "$" and the two line
// breaks above ASCII. Any other one leaves the text to the evaluation, which also checks that
// it is UTF-8 at all. Returns the character's unit and sets Length, or returns 0.
inline char16_t SequenceAt(const unsigned char* P, const unsigned char* End, int& Length) {
  if (P[0] == 0xC2) {
    if (End - P < 2 || (P[1] != 0xA3 && P[1] != 0xA5)) return 0;
    Length = 2;
    return char16_t(P[1]);  // U+00A3, U+00A5
  }
  if (End - P < 3) return 0;
  Length = 3;
  if (P[1] == 0x82 && P[2] == 0xAC) return u'\u20AC';
  if (P[1] == 0x82 && P[2] == 0xBD) return u'\u20BD';
  if (P[1] == 0x80 && (P[2] == 0xA8 || P[2] == 0xA9)) return char16_t(0x2000 + (P[2] - 0x80));
  return 0;
}

void AppendUtf8(std::string& Out, char16_t C) {
  if (C >= 0xD800 && C <= 0xDFFF) C = 0xFFFD;  // a lone surrogate, as the output writes it
  if (C < 0x80) {
    Out += char(C);
  } else if (C < 0x800) {
    Out += char(0xC0 | (C >> 6));
    Out += char(0x80 | (C & 0x3F));
  } else {
    Out += char(0xE0 | (C >> 12));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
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
    for (size_t I = 0; I < CurrencyCount; ++I) Rates[I] = GetRate(CurrencySigns[I]);
  }
};

// L = Operation(L, R). Two numbers, or two amounts in one currency, are added or subtracted
// here, without the call, in the engine's own steps; anything else, an overflow included, is
// left to the engine's operation.
template <char16_t Op>
inline void Fold(TScalar& L, const TScalar& R, const TRules& Rules,
                 TValue (*Operation)(const TValue&, const TValue&)) {
  if (L.Tag == R.Tag) {
    Float X = L.X;
    if (L.Tag != NumberTag) {
      const int C = detail::CurrencyIndex(L.Tag);
      // The conversion runs within one currency too; a percentage has none.
      if (C >= 0) X = (Rules.Rates[C] * X) / Rules.Rates[C];
    }
    X = Op == u'-' ? X - R.X : X + R.X;
    if (L.Tag != EmptyTag && IsFinite(X)) {
      L.X = X;
      return;
    }
  }
  const TValue V = Operation(detail::Value(L.Tag, L.X), detail::Value(R.Tag, R.X));
  L.Tag = V.Tag;
  L.X = V.Float;
}

// L = L * R or L / R: two numbers here, as the engine's operation computes them; anything else,
// a division by zero or an overflow included, is left to the operation.
inline void FoldProduct(TScalar& L, const TScalar& R, char16_t Op) {
  if (L.Tag == NumberTag && R.Tag == NumberTag && (Op == u'*' || R.X != 0)) {
    const Float X = Op == u'*' ? L.X * R.X : L.X / R.X;
    if (IsFinite(X)) {
      L.X = X;
      return;
    }
  }
  const TValue V = (Op == u'*' ? MultiplyValues : DivideValues)(detail::Value(L.Tag, L.X),
                                                               detail::Value(R.Tag, R.X));
  L.Tag = V.Tag;
  L.X = V.Float;
}

// Reads one value token as ParseValueInto reads it; false for a token it does not convert or
// whose currency has no rate. Digits and Fraction are its digits when the value is exactly
// Digits / 10^Fraction, else Fraction is -1.
class TValueReader {
 public:
  explicit TValueReader(const TRules& Rules)
      : m_rules(Rules),
        m_dotSeparates(Rules.StrictSeparator ? Rules.Separator == u'.' : !detail::IsDigit(Rules.Separator)),
        m_commaSeparates(Rules.StrictSeparator ? Rules.Separator == u',' : !detail::IsDigit(Rules.Separator)) {
    for (int K = 0; K < 19; ++K) m_scale[K] = detail::Pow10(K);
  }

  bool DotSeparates() const { return m_dotSeparates; }
  bool CommaSeparates() const { return m_commaSeparates; }

  // P points at a value character; moves it past the token.
  bool Read(const unsigned char*& P, const unsigned char* End, TScalar& V, uint64_t& Digits,
            int& Fraction) const {
    const unsigned char* const Start = P;
    char16_t Lead = 0;
    int Length = 1;
    if (*P == '$') {
      Lead = u'$';
      ++P;
    } else if (Classes.Of[*P] == TByte::Lead) {
      Lead = SequenceAt(P, End, Length);
      if (!detail::IsCurrency(Lead)) return false;
      P += Length;
    }
    const unsigned char* const First = P;
    const unsigned char* Sep = nullptr;  // the last "." or ","
    unsigned Separators = 0;
    Digits = 0;
    for (; P < End; ++P) {
      const unsigned D = unsigned(*P) - '0';
      if (D < 10) {
        Digits = Digits * 10 + D;
      } else if (*P == '.' || *P == ',') {
        ++Separators;
        Sep = P;
      } else {
        break;
      }
    }
    const unsigned char* const Last = P;  // the number part ends here
    char16_t Suffix = 0, Tail = 0;
    if (P < End && Classes.Of[*P] == TByte::Metric) Suffix = char16_t(*P++);
    if (P < End) {
      const TByte C = Classes.Of[*P];
      if (C == TByte::Percent || C == TByte::Dollar) {
        Tail = char16_t(*P++);
      } else if (C == TByte::Lead) {
        int N = 0;
        const char16_t S = SequenceAt(P, End, N);
        if (S && detail::IsCurrency(S)) {
          Tail = S;
          P += N;
        }
      }
    }
    // Too long, whatever the digits are; the check comes before the digits are read.
    if (int(Last - First) - (Separators ? 1 : 0) > 18) return false;
    // Anything else still in the token: the plain reading of its text decides.
    if ((P < End && IsValueAt(P, End)) || (Lead && Tail)) return ReadOdd(Start, P, End, V, Fraction);

    // The kind, by the reading's order of rules.
    char16_t Tag = NumberTag;
    if (Tail == u'%') {
      Tag = PercentTag;
    } else if (Lead && !(m_rules.StrictCurrency && m_rules.SignAfter)) {
      Tag = Lead;
    } else if (Tail && (m_rules.SignAfter || !m_rules.StrictCurrency)) {
      Tag = Tail;
    } else if (Lead || Tail) {
      return false;  // a sign the rules refuse stays in the text
    }
    Fraction = 0;
    if (First == Last) {
      if (m_rules.Mandatory) return false;
      Digits = 1;
    } else if (Separators == 1 && (*Sep == '.' ? m_dotSeparates : m_commaSeparates)) {
      Fraction = int(Last - Sep - 1);
    } else if (Separators > 0 && !ReadDigits(First, Last, Digits, Fraction)) {
      return false;
    }
    Float X = static_cast<Float>(Digits) / m_scale[Fraction];
    if (Digits >= 1000000000000000000u) Fraction = -1;  // a digit as separator makes 19 digits
    if (Suffix == u'M') {
      X *= 1000000;
      Fraction = -1;
    } else if (Suffix == u'k') {
      X *= 1000;
      Fraction = -1;
    }
    if (detail::IsCurrency(Tag) && m_rules.Rates[detail::CurrencyIndex(Tag)] == 0) return false;
    V.Tag = Tag;
    V.X = X;
    return true;
  }

 private:
  static bool IsValueAt(const unsigned char* P, const unsigned char* End) {
    const TByte C = Classes.Of[*P];
    if (C == TByte::Lead) {
      int N = 0;
      const char16_t S = SequenceAt(P, End, N);
      return S && detail::IsCurrency(S);
    }
    return C == TByte::Digit || C == TByte::Dot || C == TByte::Comma || C == TByte::Percent ||
           C == TByte::Metric || C == TByte::Dollar;
  }

  // The number part character by character, as the plain reading goes.
  bool ReadDigits(const unsigned char* First, const unsigned char* Last, uint64_t& Digits,
                  int& Fraction) const {
    const unsigned char* Dot = nullptr;
    for (const unsigned char* S = First; S < Last && !Dot; ++S)
      if (*S == '.') Dot = S;
    for (const unsigned char* S = First; S < Last && !Dot; ++S)
      if (*S == ',') Dot = S;
    if (int(Last - First) - (Dot ? 1 : 0) > 18) return false;
    Digits = 0;
    Fraction = 0;
    bool Seen = false;
    for (const unsigned char* S = First; S < Last; ++S) {
      const char16_t C = (S == Dot && !m_rules.StrictSeparator) ? m_rules.Separator : char16_t(*S);
      if (detail::IsDigit(C)) {
        Digits = Digits * 10 + unsigned(C - u'0');
        Fraction += Seen;
      } else if (C == m_rules.Separator && !Seen) {
        Seen = true;
      } else {
        return false;
      }
    }
    return true;
  }

  // The rest of the token, then the whole of it read by ParseValueInto from its UTF-16 text.
  bool ReadOdd(const unsigned char* Start, const unsigned char*& P, const unsigned char* End,
               TScalar& V, int& Fraction) const {
    char16_t Units[22];
    int N = 0;
    for (P = Start; P < End && IsValueAt(P, End);) {
      if (N == 21) return false;  // a longer token is too long, whatever it holds
      if (*P < 0x80) {
        Units[N++] = char16_t(*P++);
      } else {
        int Length = 0;
        Units[N++] = SequenceAt(P, End, Length);
        P += Length;
      }
    }
    TValue Read;
    if (detail::ParseValueInto(Units, N, Read) ||
        (detail::IsCurrency(Read.Tag) && m_rules.Rates[detail::CurrencyIndex(Read.Tag)] == 0))
      return false;
    V.Tag = Read.Tag;
    V.X = Read.Float;
    Fraction = -1;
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
  explicit TFormula(std::string* Out, bool SignAfter) : m_out(Out), m_signAfter(SignAfter) {}
  bool On() const { return m_out != nullptr; }
  void Operator(char C) { *m_out += C; }
  // A token's text: for a value that is exactly Digits / 10^Fraction, its digits as the number
  // renderer writes them (at most 18 of them: 18 significant digits give the decimal back).
  void Value(const TScalar& V, uint64_t Digits, int Fraction, char16_t Separator) {
    const bool Money = detail::IsCurrency(V.Tag);
    if (Fraction < 0) {
      String Text;
      detail::AppendTokenText(Text, detail::Value(V.Tag, V.X));
      for (const char16_t C : Text) AppendUtf8(*m_out, C);
      return;
    }
    if (Money && !m_signAfter) AppendUtf8(*m_out, V.Tag);
    while (Fraction > 0 && Digits % 10 == 0) {
      Digits /= 10;
      --Fraction;
    }
    // Written from the right into a buffer, then appended at once.
    char Text[32];
    char* const Right = Text + sizeof Text;
    char* D = Right;
    for (int I = 0; Digits > 0 || I <= Fraction; ++I) {
      if (I == Fraction && Fraction > 0) {
        if (Separator < 0x80) {
          *--D = char(Separator);
        } else {
          std::string Bytes;
          AppendUtf8(Bytes, Separator);
          for (size_t K = Bytes.size(); K-- > 0;) *--D = Bytes[K];
        }
      }
      *--D = char('0' + Digits % 10);
      Digits /= 10;
    }
    m_out->append(D, size_t(Right - D));
    if (V.Tag == PercentTag) *m_out += '%';
    else if (Money && m_signAfter) AppendUtf8(*m_out, V.Tag);
  }

 private:
  std::string* m_out;
  bool m_signAfter;
};

}  // namespace

bool EvaluateFlatText(const char* Data, std::size_t Size, TValue& Result, std::string* Formula) {
  if (Size > size_t(std::numeric_limits<int32_t>::max())) return false;
  const auto* P = reinterpret_cast<const unsigned char*>(Data);
  const unsigned char* End = P + Size;
  // The break at the very end only ends the last line.
  if (End > P && End[-1] == '\n') {
    --End;
    if (End > P && End[-1] == '\r') --End;
  } else if (End > P && End[-1] == '\r') {
    --End;
  } else if (End - P >= 3 && End[-3] == 0xE2 && End[-2] == 0x80 && (End[-1] == 0xA8 || End[-1] == 0xA9)) {
    End -= 3;
  }
  const TRules Rules;
  const TValueReader Reader(Rules);
  const bool DotSeparates = Reader.DotSeparates(), CommaSeparates = Reader.CommaSeparates();
  // Where the rules let a currency sign stand.
  const bool LeadSigns = !(Rules.StrictCurrency && Rules.SignAfter);
  const bool TailSigns = Rules.SignAfter || !Rules.StrictCurrency;
  Float Scale[19];
  for (int K = 0; K < 19; ++K) Scale[K] = detail::Pow10(K);
  TFormula Text(Formula, Rules.SignAfter);
  if (Formula) {
    Formula->clear();
    Formula->reserve(Size + Size / 8 + 16);
  }

  // A sum is a "+" chain of terms, each a value or "-" and a value, then "-" and a value any
  // number of times; a blank line is an empty term. The tree folds the terms from the left and
  // each term before it is added, as done here. A product is values joined by "*" and "/".
  enum class TMode { Unknown, Sum, Product } Mode = TMode::Unknown;
  enum class TMinus { None, Unary, Binary } Minus = TMinus::None;
  size_t Tokens = 0;
  bool Pending = false;  // a "*" or "/" of a product waits for its value
  char16_t ProductOp = 0;
  bool TermHasValue = false, AnyValue = false;
  bool TermAdded = false;  // the term is in Total already: no "-" followed its last value
  TScalar Total, Term;
  try {
    for (;;) {
      while (P < End && Classes.Of[*P] == TByte::Skipped) ++P;
      if (P == End) break;
      TByte Class = Classes.Of[*P];
      int Length = 1;
      if (Class == TByte::Lead) {
        const char16_t C = SequenceAt(P, End, Length);
        if (!C) return false;
        if (IsLineBreak(C)) Class = TByte::Break;
      }
      if (Class == TByte::Plus || Class == TByte::Break) {
        if (Mode == TMode::Product || Minus != TMinus::None) return false;
        Mode = TMode::Sum;
        if (!TermHasValue) {
          if (Rules.BothRequired) return false;  // an operand missing
          if (Text.On()) Text.Operator('0');
        } else if (!TermAdded) {
          Fold<u'+'>(Total, Term, Rules, AddValues);
        }
        TermHasValue = false;
        if (Text.On()) Text.Operator('+');
        ++Tokens;
        if (*P == '\r' && P + 1 < End && P[1] == '\n') ++P;  // the LF of a CR LF is skipped anyway
        P += Length;
        continue;
      }
      if (Class == TByte::Minus) {
        if (Mode == TMode::Product || Minus != TMinus::None) return false;
        Mode = TMode::Sum;
        Minus = TermHasValue ? TMinus::Binary : TMinus::Unary;
        if (Text.On()) Text.Operator('-');
        ++Tokens;
        ++P;
        continue;
      }
      if (Class == TByte::Times) {
        if (Mode == TMode::Sum || Pending || !AnyValue) return false;  // the running product is Total
        Mode = TMode::Product;
        Pending = true;
        ProductOp = char16_t(*P);
        if (Text.On()) Text.Operator(char(*P));
        ++Tokens;
        ++P;
        continue;
      }
      if (Class == TByte::Skipped || Class == TByte::Other) return false;  // brackets, or characters the reading leaves out

      // The common line, an amount and its break, is read and added in one go: digits with at
      // most one separator, a sign before or after them by the rules, "k" or "M", "%". Any
      // other shape goes the general way below from the same byte.
      if (Mode != TMode::Product && (Minus == TMinus::Binary || !TermHasValue)) {
        const unsigned char* Q = P;
        char16_t Tag = NumberTag;
        if (Class != TByte::Digit) {
          int N = 1;
          const char16_t Sign = *Q == '$' ? u'$' : Class == TByte::Lead ? SequenceAt(Q, End, N) : 0;
          if (Sign && LeadSigns && detail::IsCurrency(Sign)) {
            Tag = Sign;
            Q += N;
          }
        }
        const unsigned char* const First = Q;
        const unsigned char* Sep = nullptr;
        uint64_t Digits = 0;
        for (; Q < End; ++Q) {
          const unsigned D = unsigned(*Q) - '0';
          if (D < 10) {
            Digits = Digits * 10 + D;
          } else if (!Sep && ((*Q == '.' && DotSeparates) || (*Q == ',' && CommaSeparates))) {
            Sep = Q;
          } else {
            break;
          }
        }
        const unsigned char* const Last = Q;
        int Fraction = Sep ? int(Last - Sep - 1) : 0;
        Float Factor = 1;
        if (Q < End && (*Q == 'k' || *Q == 'M')) {
          Factor = *Q++ == 'k' ? 1000 : 1000000;
          Fraction = -1;  // the formula writes the product
        }
        if (Q < End && Tag == NumberTag) {
          int N = 1;
          const char16_t Sign = *Q == '%' ? u'%' : *Q == '$' ? u'$' : Classes.Of[*Q] == TByte::Lead ? SequenceAt(Q, End, N) : 0;
          if (Sign == u'%' || (Sign && TailSigns && detail::IsCurrency(Sign))) {
            Tag = Sign;
            Q += N;
          }
        }
        const bool Rated = !detail::IsCurrency(Tag) || Rules.Rates[detail::CurrencyIndex(Tag)] != 0;
        const bool Fits = Q < End && Last > First && Last - First - (Sep ? 1 : 0) <= 18 && Rated;
        const bool AtBreak = Fits && (*Q == '\n' || *Q == '\r');
        if (AtBreak || (Fits && *Q == '-')) {
          TScalar V;
          V.Tag = Tag;
          V.X = static_cast<Float>(Digits) / Scale[Sep ? Last - Sep - 1 : 0];
          if (Fraction < 0) V.X *= Factor;
          if (Text.On()) Text.Value(V, Digits, Fraction, Rules.Separator);
          AnyValue = true;
          if (AtBreak && Minus != TMinus::Binary) {
            // A line of its own: added, and its break taken, at once.
            if (Text.On()) Text.Operator('+');
            if (Minus == TMinus::Unary) V.X = -V.X;
            Fold<u'+'>(Total, V, Rules, AddValues);
            Minus = TMinus::None;
            Mode = TMode::Sum;
            Tokens += 2;
            P = Q + ((*Q == '\r' && Q + 1 < End && Q[1] == '\n') ? 2 : 1);
            continue;
          }
          // In a run of "-": the term goes on, or ends at the break.
          ++Tokens;
          P = Q;
          if (Minus == TMinus::Binary) Fold<u'-'>(Term, V, Rules, SubtractValues);
          else if (Minus == TMinus::Unary) Term.Tag = V.Tag, Term.X = -V.X;
          else Term = V;
          Minus = TMinus::None;
          TermHasValue = true;
          TermAdded = false;
          continue;  // the break, if it is one, adds the term
        }
      }

      TScalar V;
      uint64_t Digits = 0;
      int Fraction = -1;
      if (!Reader.Read(P, End, V, Digits, Fraction)) return false;
      ++Tokens;
      if (Text.On()) Text.Value(V, Digits, Fraction, Rules.Separator);
      if (Mode == TMode::Product) {
        if (!Pending) return false;
        FoldProduct(Total, V, ProductOp);
        Pending = false;
        continue;
      }
      // A term ends at its last value unless a "-" follows: then it is added at once, and a
      // plain line costs one addition.
      const unsigned char* Next = P;
      while (Next < End && Classes.Of[*Next] == TByte::Skipped) ++Next;
      const bool Ends = Next == End || *Next != '-';
      if (Minus == TMinus::None) {
        if (TermHasValue) return false;  // two values side by side
        if (Ends) Fold<u'+'>(Total, V, Rules, AddValues);
        else Term = V;
      } else {
        if (Minus == TMinus::Binary) {
          Fold<u'-'>(Term, V, Rules, SubtractValues);
        } else {
          Term.Tag = V.Tag;
          Term.X = -V.X;
        }
        if (Ends) Fold<u'+'>(Total, Term, Rules, AddValues);
      }
      Minus = TMinus::None;
      TermHasValue = true;
      TermAdded = Ends;
      AnyValue = true;
    }
    // A shorter chain is evaluated as a tree; this fold gives what it gives, but need not.
    if (Pending || Minus != TMinus::None || !AnyValue || Tokens < detail::FlatChainTokens) return false;
    if (Mode != TMode::Product && !TermHasValue) {
      if (Rules.BothRequired) return false;
      if (Text.On()) Text.Operator('0');
    }
  } catch (const ECalcError&) {
    return false;
  }
  Result = detail::Value(Total.Tag, Total.X);
  return true;
}

}  // namespace Parser
