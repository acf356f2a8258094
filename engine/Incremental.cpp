// Evaluating a Calc again after an edit, from what the evaluation before learnt: the tokens,
// the value of every term and the running sum. Only the text between the operators around the
// edit is cut again, the terms from the one the edit falls in up to where the brackets stand as
// they did, and the sum is taken again from the first term that changed. An edit that changes
// how many "(" the tokenizer adds at the start is evaluated whole: they reach to the last ")"
// that closes nothing, which makes all the text before it one term.
#include "engine/EngineInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Parser {
namespace detail {

TNode* TermTree(const std::vector<TToken>& tokens, size_t first, size_t end) {
  if (end <= first) return nullptr;
  return BuildTreeOver(tokens, static_cast<int>(first), static_cast<int>(end) - 1);
}

}  // namespace detail

namespace {

using detail::TTerm;
using detail::TTermChain;

uint64_t NextStamp() {
  static uint64_t last = 0;
  return ++last;
}

// Host text beyond this many code units is evaluated whole: token and term indexes are int32.
constexpr size_t MaxLength = std::numeric_limits<int32_t>::max() / 4;

// The terms of a token list: where each starts, into Starts (emptied), the brackets the
// tokenizer added at the start and at the end, and those around all the rest.
void FindTerms(const std::vector<TToken>& tokens, std::vector<int32_t>& starts, int64_t& opened,
               int64_t& closed, int64_t& wrap) {
  const size_t n = tokens.size();
  size_t leading = 0, trailing = 0;
  while (leading < n && tokens[leading].Value.Tag == u'(') ++leading;
  while (trailing < n - leading && tokens[n - 1 - trailing].Value.Tag == u')') ++trailing;
  opened = closed = 0;
  int64_t depth = 0, lowest = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < n; ++i) {
    const TToken& t = tokens[i];
    if (t.Value.Tag == u'(') {
      if (t.Len == 0) ++opened;
      ++depth;
    } else if (t.Value.Tag == u')') {
      if (t.Len == 0) ++closed;
      --depth;
    }
    // The depth between the leading "(" and the trailing ")": brackets it never falls below
    // are around all the rest.
    if (i + 1 >= leading && i + trailing < n) lowest = std::min(lowest, depth);
  }
  // Those the tokenizer added for a ")" that closes nothing are left as they are, as few
  // edits are taken in while they stand.
  wrap = opened == 0 && leading > 0 && leading + trailing < n ? lowest : 0;
  starts.clear();
  starts.push_back(static_cast<int32_t>(wrap));
  depth = 0;
  for (size_t i = 0; i < n; ++i) {
    switch (tokens[i].Value.Tag) {
      case u'(': ++depth; break;
      case u')': --depth; break;
      case u'+':
        if (depth == wrap) starts.push_back(static_cast<int32_t>(i) + 1);
        break;
      default: break;
    }
  }
}

TToken AddedBracket(char16_t tag, size_t Pos) {
  TToken t;
  t.Pos = static_cast<int32_t>(Pos);
  t.Value = detail::Value(tag, 0);
  return t;
}

// The value of the term that the tokens [First, End) make, or the tag that says why it has none.
TValue TermValue(const std::vector<TToken>& tokens, size_t first, size_t end) {
  if (detail::IsLoneValue(tokens, first, end)) return tokens[first].Value;
  std::unique_ptr<TNode> tree(detail::TermTree(tokens, first, end));
  if (!tree) return detail::Value(detail::NullTerm, 0);
  try {
    return EvaluateNode(tree.get());
  } catch (const ECalcError&) {
    return detail::Value(detail::FaultTerm, 0);
  }
}

// The left fold of "+" over the terms, from term From on, as the tree of the whole computes it:
// the first term, then for each "+" its right term and the sum, each fault on its own token.
TValue Fold(TTermChain& c, const std::vector<TToken>& tokens, size_t from) {
  TTerm* const terms = c.Terms.data();
  const size_t m = c.Terms.size();
  const size_t stride = detail::TotalStride;
  c.Totals.resize(m / stride + 1);
  size_t i = std::min(from, c.Folded) / stride * stride;
  // The sum is kept as tag and number apart: a number added to a number, the usual step, then
  // needs no call and no trip through memory.
  char16_t tag = EmptyTag;
  Float x = 0;
  if (i > 0) {
    const TValue start = c.Totals[i / stride];
    tag = start.Tag;
    x = start.Float;
  }
  try {
    for (; i < m; ++i) {
      if (i % stride == 0 && i > 0) c.Totals[i / stride] = detail::Value(tag, x);
      if (i > 0 && tag == NumberTag) {
        // A run of numbers up to the next stored total, in a loop that keeps the sum in a
        // register. Sums of finite numbers stay infinite once they overflow, so one test at the
        // end tells whether a step failed; the steps are then taken one by one below.
        const size_t stop = std::min(m, (i / stride + 1) * stride);
        Float sum = x;
        size_t j = i;
        for (; j < stop && terms[j].Tag == NumberTag; ++j) sum += terms[j].X();
        if (j > i && IsFinite(sum)) {
          x = sum;
          i = j - 1;
          continue;
        }
      }
      TTerm& t = terms[i];
      const size_t end = detail::TermEnd(terms, m, i, tokens.size() - static_cast<size_t>(c.Wrap));
      if (t.Tag == detail::UnknownTerm) t.Set(TermValue(tokens, static_cast<size_t>(t.First), end));
      // The "+" whose right operand this term is; the first term is the left one of the first "+".
      const TToken* op = i > 0   ? &tokens[static_cast<size_t>(t.First) - 1]
                         : m > 1 ? &tokens[static_cast<size_t>(terms[1].First) - 1]
                                 : nullptr;
      TValue v;
      switch (t.Tag) {
        case detail::NullTerm:
          if (op && BothArgumentsRequired) op->Error("Missing argument");
          break;
        case detail::FaultTerm: {
          std::unique_ptr<TNode> tree(detail::TermTree(tokens, static_cast<size_t>(t.First), end));
          v = EvaluateNode(tree.get());  // raises its fault
          break;
        }
        default: v = t.Get();
      }
      if (i > 0) {
        try {
          v = AddValues(detail::Value(tag, x), v);
        } catch (const ECalcError& e) {
          op->Error(e.Message);
        }
      }
      tag = v.Tag;
      x = v.Float;
    }
  } catch (...) {
    c.Folded = i;
    throw;
  }
  c.Folded = m;
  return detail::Value(tag, x);
}

// Makes room for Count items in place of V[From, To) and moves the items after them, each
// adjusted by Move on the way: one pass over the tail, which for a million-line Calc is most
// of what an edit at its top costs.
template <typename T, typename TMove>
void Splice(std::vector<T>& v, size_t from, size_t to, size_t count, bool moves, TMove move) {
  const size_t size = v.size(), tail = size - to, newTo = from + count;
  if (newTo == to && !moves) return;
  if (newTo > to) {
    if (size + (newTo - to) > v.capacity()) v.reserve(size + size / 8 + (newTo - to));
    v.resize(size + (newTo - to));
    for (size_t k = tail; k-- > 0;) {
      v[newTo + k] = v[to + k];
      move(v[newTo + k]);
    }
    return;
  }
  for (size_t k = 0; k < tail; ++k) {
    v[newTo + k] = v[to + k];
    move(v[newTo + k]);
  }
  v.resize(size - (to - newTo));
}

bool IsChainable(std::u16string_view Text, char16_t lineBreak) {
  return lineBreak != 0 && !detail::IsOperator(lineBreak) && !detail::IsValue(lineBreak) && !Text.empty() &&
         Text.size() <= MaxLength;
}

// The code units after which, and before which, the tokenizer starts afresh: no value runs on
// past them and no "*" is implied beside them; none after "(", none before ")".
bool IsCutAfter(char16_t c, char16_t lineBreak) {
  return c == lineBreak || c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'(';
}
bool IsCutBefore(char16_t c, char16_t lineBreak) {
  return c == lineBreak || c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u')';
}

// Makes the learnt terms those of the whole list Tokens, cut from Text, and gives the
// evaluation its stamp.
void LearnTerms(TParserState& State, TTermChain& c, std::u16string_view Text, char16_t lineBreak) {
  std::vector<int32_t>& starts = c.Starts;
  std::vector<TTerm>& terms = detail::Reuse(c.Terms);
  terms.reserve(starts.size() + starts.size() / 16 + 64);  // as the tokens: the next keys' room
  terms.resize(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    terms[i].First = starts[i];
    terms[i].Tag = detail::UnknownTerm;
  }
  detail::Reuse(c.Starts);
  detail::Reuse(c.Totals);
  c.LineBreak = lineBreak;
  c.Length = Text.size();
  c.Settings = TEngineSettings::Current();
  c.Folded = 0;
  c.Active = true;
  State.Stamp = NextStamp();
}

// After the tokenizer refused a value of Text: learns the whole list and the terms all the
// same, so that the next edits, which mostly leave the value as it is, take the short way too.
// Nothing is learnt when the text has a fault of another kind as well.
void LearnRefused(TParserState& State, std::u16string_view Text, char16_t lineBreak) {
  if (!State.Chain) State.Chain = std::make_unique<TTermChain>();
  TTermChain& c = *State.Chain;
  std::vector<TToken>& full = c.Full;
  if (!detail::CutTokens(full, Text, lineBreak, 0, c.Bad) || c.Bad.empty()) {
    c.Bad.clear();
    std::vector<TToken>().swap(full);
    return;
  }
  int64_t depth = 0, unopened = 0;
  for (const TToken& t : full) {
    if (t.Value.Tag == u'(') {
      ++depth;
    } else if (t.Value.Tag == u')' && --depth < 0) {
      ++unopened;
      depth = 0;
    }
  }
  if ((depth > 0 || unopened > 0) && DisableUnmatchedBrackets) {
    c.Bad.clear();
    std::vector<TToken>().swap(full);
    return;
  }
  full.insert(full.begin(), static_cast<size_t>(unopened), AddedBracket(u'(', 0));
  full.insert(full.end(), static_cast<size_t>(depth), AddedBracket(u')', Text.size()));
  FindTerms(full, c.Starts, c.OpenedAtStart, c.ClosedAtEnd, c.Wrap);
  LearnTerms(State, c, Text, lineBreak);
}

// Evaluates the whole text, and learns its terms.
TValue EvaluateWhole(TParserState& State, std::u16string_view Text, char16_t lineBreak) {
  if (State.Chain) {
    State.Chain->Bad.clear();
    std::vector<TToken>().swap(State.Chain->Full);
  }
  try {
    detail::TokenizeAnew(State, Text, lineBreak);
  } catch (const ECalcError&) {
    if (IsChainable(Text, lineBreak)) LearnRefused(State, Text, lineBreak);
    throw;
  }
  if (!IsChainable(Text, lineBreak) || !State.Tokens) return detail::EvaluateTokens(State);
  if (!State.Chain) State.Chain = std::make_unique<TTermChain>();
  TTermChain& c = *State.Chain;
  FindTerms(*State.Tokens, detail::Reuse(c.Starts), c.OpenedAtStart, c.ClosedAtEnd, c.Wrap);
  LearnTerms(State, c, Text, lineBreak);
  return Fold(c, *State.Tokens, 0);
}

// Raises what the tokenizer raises on the whole text while it refuses values: the last one,
// with the tokens right of it that it cut from the text.
[[noreturn]] void RaiseRefused(TParserState& State, const TTermChain& c) {
  const detail::TBadValue& last = c.Bad.back();
  const std::vector<TToken>& full = c.Full;
  size_t i = static_cast<size_t>(std::lower_bound(full.begin(), full.end(), last.Pos,
                                                  [](const TToken& t, int32_t p) { return t.Pos < p; }) -
                                 full.begin());
  while (full[i].Len == 0) ++i;  // an implied "*" stands at the place of the value after it
  std::vector<TToken>& shown = *State.Tokens;
  shown.clear();
  for (++i; i < full.size(); ++i)
    if (full[i].Len != 0) shown.push_back(full[i]);
  throw ECalcError(last.Message, last.Pos, last.Len);
}

// Takes the edit into the learnt tokens and terms and sums again; false when it cannot, and
// the text is then evaluated whole.
bool EvaluateEdit(TParserState& State, std::u16string_view Text, char16_t lineBreak, const TTextEdit& edit,
                  TValue& result) {
  if (!State.Chain || !State.Chain->Active || !State.Tokens || edit.Since == 0 || edit.Since != State.Stamp)
    return false;
  TTermChain& c = *State.Chain;
  const size_t n = Text.size();
  if (lineBreak != c.LineBreak || !IsChainable(Text, lineBreak) || edit.Pos > c.Length ||
      edit.Removed > c.Length - edit.Pos || n != c.Length - edit.Removed + edit.Inserted ||
      edit.Pos + edit.Inserted > n || !(TEngineSettings::Current() == c.Settings))
    return false;

  // The text the edit touched, from the operator before it to the one after it, in the new
  // text: no token crosses an operator, and no "*" is implied beside those, so it is cut as a
  // text of its own.
  size_t from = edit.Pos;
  while (from > 0 && !IsCutAfter(Text[from - 1], lineBreak)) --from;
  size_t to = edit.Pos + edit.Inserted;
  while (to < n && !IsCutBefore(Text[to], lineBreak)) ++to;
  std::vector<TToken>& cut = c.Lines;
  std::vector<detail::TBadValue>& newBad = c.NewBad;
  newBad.clear();
  if (!detail::CutTokens(cut, Text.substr(from, to - from), lineBreak, static_cast<int32_t>(from), newBad))
    return false;  // the whole text reports it, with the tokens it leaves

  // Its tokens before the edit, in the whole list (the one the terms are cut from), which is
  // in text order between the brackets the tokenizer added.
  const bool wasRefused = !c.Bad.empty();
  std::vector<TToken>& tokens = wasRefused ? c.Full : *State.Tokens;
  const size_t oldTo = to - edit.Inserted + edit.Removed;
  const auto byPos = [](const TToken& t, size_t p) { return static_cast<size_t>(t.Pos) < p; };
  const auto cutEnd = tokens.end() - c.ClosedAtEnd;
  const size_t tokenFrom = static_cast<size_t>(
      std::lower_bound(tokens.begin() + c.OpenedAtStart, cutEnd, from, byPos) - tokens.begin());
  const size_t tokenTo = static_cast<size_t>(
      std::lower_bound(tokens.begin() + static_cast<ptrdiff_t>(tokenFrom), cutEnd, oldTo, byPos) -
      tokens.begin());
  if (tokens.size() - (tokenTo - tokenFrom) + cut.size() > MaxLength) return false;
  // An edit of the brackets around all the rest (the ")" of them that were typed come last
  // before those the tokenizer added) has every term cut again, from the first token.
  const size_t typedClosers = static_cast<size_t>(std::max<int64_t>(0, c.Wrap - c.ClosedAtEnd));
  const bool anew = tokenFrom < static_cast<size_t>(c.Wrap) ||
                    tokenTo + typedClosers > static_cast<size_t>(cutEnd - tokens.begin());
  const int64_t wrap = anew ? 0 : c.Wrap;
  const size_t closers = anew ? 0 : typedClosers;

  // Tokens: the new ones in place of the old, those after them moved; the closing brackets
  // come again once it is known how many.
  tokens.resize(tokens.size() - static_cast<size_t>(c.ClosedAtEnd));
  const int32_t shift = static_cast<int32_t>(edit.Inserted) - static_cast<int32_t>(edit.Removed);
  Splice(tokens, tokenFrom, tokenTo, cut.size(), shift != 0, [shift](TToken& t) { t.Pos += shift; });
  std::copy(cut.begin(), cut.end(), tokens.begin() + static_cast<ptrdiff_t>(tokenFrom));
  const int32_t grow = static_cast<int32_t>(cut.size()) - static_cast<int32_t>(tokenTo - tokenFrom);
  const size_t newEnd = tokenFrom + cut.size();
  // A key touches a few tokens; what a long paste took is not kept for them.
  if (cut.capacity() > 65536) std::vector<TToken>().swap(cut);

  // Terms: cut again from the one the edit falls in, until a "+" outside brackets after the
  // new tokens is one that started a term before: from there on the brackets, and so the
  // terms, are as they were. The brackets added at the start belong to the first term; they
  // stay as many while the depth after them comes down to 0, and to no less.
  std::vector<TTerm>& terms = c.Terms;
  const size_t termFrom =
      anew ? 0
           : static_cast<size_t>(
                 std::upper_bound(terms.begin(), terms.end(), tokenFrom,
                                  [](size_t i, const TTerm& t) { return i < static_cast<size_t>(t.First); }) -
                 terms.begin()) -
                 1;
  const size_t scanFrom = anew ? 0 : static_cast<size_t>(terms[termFrom].First);
  std::vector<int32_t>& starts = c.Starts;
  starts.clear();
  starts.push_back(static_cast<int32_t>(scanFrom));
  size_t termTo = terms.size(), old = termFrom + 1;
  int64_t depth = wrap, lowest = termFrom == 0 ? c.OpenedAtStart : 0, closed = -1;
  for (size_t i = scanFrom; i < tokens.size() - closers; ++i) {
    const char16_t tag = tokens[i].Value.Tag;
    if (tag == u'(') {
      ++depth;
    } else if (tag == u')') {
      // One "(" more at the start, or the brackets around all end early.
      if (--depth < wrap) return false;
      lowest = std::min(lowest, depth);
    } else if (tag == u'+' && depth == wrap) {
      if (i >= newEnd && !anew) {
        const int64_t was = static_cast<int64_t>(i) + 1 - grow;
        while (old < terms.size() && terms[old].First < was) ++old;
        if (old < terms.size() && terms[old].First == was) {
          termTo = old;
          closed = c.ClosedAtEnd;
          break;
        }
      }
      starts.push_back(static_cast<int32_t>(i) + 1);
    }
  }
  if (lowest > 0) return false;  // one "(" fewer at the start
  if (closed < 0) closed = depth - static_cast<int64_t>(closers);
  if (closed > 0 && DisableUnmatchedBrackets) return false;
  c.ClosedAtEnd = closed;
  tokens.insert(tokens.end(), static_cast<size_t>(closed), AddedBracket(u')', n));
  if (termFrom == 0 && termTo == terms.size()) {
    // Every term cut again, as after a "(" typed at the top: there may be brackets around all
    // of them now, inside which the terms are many again. Those after the edit that are made
    // of the same tokens as before keep their values.
    FindTerms(tokens, starts, c.OpenedAtStart, c.ClosedAtEnd, c.Wrap);
    std::vector<TTerm>& recut = c.Recut;
    recut.clear();
    recut.reserve(starts.size());
    for (size_t i = 0, old = 0; i < starts.size(); ++i) {
      TTerm& t = recut.emplace_back();
      t.First = starts[i];
      t.Tag = detail::UnknownTerm;
      if (i + 1 == starts.size() || static_cast<size_t>(starts[i]) < newEnd) continue;
      const int64_t was = starts[i] - grow, nextWas = starts[i + 1] - grow;
      while (old < terms.size() && terms[old].First < was) ++old;
      if (old + 1 < terms.size() && terms[old].First == was && terms[old + 1].First == nextWas) {
        std::memcpy(t.Bytes, terms[old].Bytes, sizeof t.Bytes);
        t.Tag = terms[old].Tag;
      }
    }
    terms.swap(recut);
    detail::Reuse(recut);
  } else {
    Splice(terms, termFrom, termTo, starts.size(), grow != 0, [grow](TTerm& t) { t.First += grow; });
    for (size_t i = 0; i < starts.size(); ++i) {
      TTerm& t = terms[termFrom + i];
      t.First = starts[i];
      t.Tag = detail::UnknownTerm;
    }
  }
  c.Folded = std::min(c.Folded, termFrom);

  // The refused values: those of the new text in place of the old.
  std::vector<detail::TBadValue>& bad = c.Bad;
  const auto badPos = [](const detail::TBadValue& b, size_t p) { return static_cast<size_t>(b.Pos) < p; };
  const auto badFrom = std::lower_bound(bad.begin(), bad.end(), from, badPos);
  const auto badTo = std::lower_bound(badFrom, bad.end(), oldTo, badPos);
  for (auto b = badTo; b != bad.end(); ++b) b->Pos += shift;
  bad.insert(bad.erase(badFrom, badTo), newBad.begin(), newBad.end());

  c.Length = n;
  ++c.EditsTakenIn;
  detail::Scratch().Expected = tokens.size();
  State.Stamp = NextStamp();
  if (!bad.empty()) {
    if (!wasRefused) State.Tokens->swap(c.Full);
    RaiseRefused(State, c);
  }
  if (wasRefused) {
    State.Tokens->swap(c.Full);
    std::vector<TToken>().swap(c.Full);
  }
  result = Fold(c, *State.Tokens, termFrom);
  return true;
}

}  // namespace

TValue Evaluate(TParserState& State, std::u16string_view Text, char16_t lineBreak, const TTextEdit& edit) {
  TValue result;
  if (EvaluateEdit(State, Text, lineBreak, edit, result)) return result;
  return EvaluateWhole(State, Text, lineBreak);
}

}  // namespace Parser
