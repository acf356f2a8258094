// The expression tree: splitting a token range at its weakest operator outside brackets.
#include "engine/EngineInternal.h"

#include <memory>
#include <tuple>

namespace Parser {

TNode::TNode(const TToken* aToken, TNode* aLeft, TNode* aRight) : Token(aToken), Left(aLeft), Right(aRight) {}

namespace {

// Free slots are chained through their first bytes; blocks are never given back, a Calc being
// re-evaluated on every key press reuses them. Sanitizer builds use the plain allocator so
// that misuse of a node stays visible.
struct TNodePool {
  union TSlot {
    TSlot* Next;
    alignas(TNode) unsigned char Bytes[sizeof(TNode)];
  };
  TSlot* Free = nullptr;
  TSlot* Fresh = nullptr;  // untouched slots of the newest block, handed out in order
  TSlot* FreshEnd = nullptr;
  std::vector<std::unique_ptr<TSlot[]>> Blocks;
  size_t NextBlockSize = 256;
  size_t Slots = 0;  // in all blocks
  size_t Live = 0;   // taken and not given back

  void* Take() {
    ++Live;
    if (Free) {
      TSlot* s = Free;
      Free = s->Next;
      return s;
    }
    if (Fresh == FreshEnd) {
      Blocks.emplace_back(new TSlot[NextBlockSize]);
      Fresh = Blocks.back().get();
      FreshEnd = Fresh + NextBlockSize;
      Slots += NextBlockSize;
      if (NextBlockSize < (size_t{1} << 20)) NextBlockSize *= 2;
    }
    return Fresh++;
  }
  void Give(void* p) {
    --Live;
    TSlot* s = static_cast<TSlot*>(p);
    s->Next = Free;
    Free = s;
  }
  // Gives the blocks back when no node is alive and they hold far more than Needed.
  void Trim(size_t needed) {
    if (Live != 0 || Slots <= 4 * needed + 65536) return;
    Blocks.clear();
    Free = Fresh = FreshEnd = nullptr;
    NextBlockSize = 256;
    Slots = 0;
  }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UsePool = false;
#else
constexpr bool UsePool = true;
#endif

TNodePool& Pool() {
  static TNodePool* p = new TNodePool;  // never destroyed: nodes may outlive static destructors
  return *p;
}

}  // namespace

void* TNode::operator new(std::size_t size) {
  if (!UsePool) return ::operator new(size);
  return Pool().Take();
}

void TNode::operator delete(void* p) noexcept {
  if (!p) return;
  if (!UsePool) {
    ::operator delete(p);
    return;
  }
  Pool().Give(p);
}

TNode::~TNode() {
  // The nodes freed below have no children left, so they return here and leave the stack be.
  if (!Left && !Right) return;
  // A Calc of n lines is a tree n levels deep: free it with an explicit stack.
  std::vector<TNode*>& pending = detail::Reuse(detail::Scratch().FreePending);
  if (Left) pending.push_back(Left);
  if (Right) pending.push_back(Right);
  while (!pending.empty()) {
    TNode* n = pending.back();
    pending.pop_back();
    if (n->Left) pending.push_back(n->Left);
    if (n->Right) pending.push_back(n->Right);
    n->Left = n->Right = nullptr;
    delete n;
  }
}

namespace detail {

void TrimNodePool(size_t needed) {
  if (UsePool) Pool().Trim(needed);
}

namespace {

// The fast build below relies on what Tokenize guarantees: the range is balanced and no "("
// directly follows a value or ")".
bool IsTokenizeShaped(const std::vector<TToken>& tokens, int first, int last) {
  int64_t depth = 0;
  for (int i = first; i <= last; ++i) {
    char16_t t = tokens[static_cast<size_t>(i)].Value.Tag;
    if (t == u'(') {
      ++depth;
      if (i > first) {
        char16_t prev = tokens[static_cast<size_t>(i - 1)].Value.Tag;
        if (prev == u')' || IsValueTag(prev)) return false;
      }
    } else if (t == u')' && --depth < 0) {
      return false;
    }
  }
  return depth == 0;
}

// Splitting at the rightmost lowest-ranked operator at depth 0, recursively, gives the
// Cartesian tree of each bracket level's elements keyed by (rank, -index), with every
// bracket group standing in for the tree of its contents. A stack builds it in one pass.
TNode* BuildFast(const std::vector<TToken>& tokens, int first, int last) {
  // (node, rank) pairs of the open right spine of each bracket level
  std::vector<std::pair<TNode*, int>>& stack = Reuse(Scratch().TreeStack);
  std::vector<size_t>& levelBase = Reuse(Scratch().TreeLevels);
  levelBase.push_back(0);
  auto push = [&](TNode* Node, int r, bool group) {
    size_t base = levelBase.back();
    TNode* last = nullptr;
    while (stack.size() > base && stack.back().second >= r) {
      last = stack.back().first;
      stack.pop_back();
    }
    if (!group) Node->Left = last;  // a group never pops anything on shaped input
    if (stack.size() > base) stack.back().first->Right = Node;
    stack.emplace_back(Node, r);
  };
  for (int i = first; i <= last; ++i) {
    const TToken& t = tokens[static_cast<size_t>(i)];
    char16_t tag = t.Value.Tag;
    if (tag == u'(') {
      levelBase.push_back(stack.size());
    } else if (tag == u')') {
      size_t base = levelBase.back();
      levelBase.pop_back();
      TNode* inner = stack.size() > base ? stack[base].first : nullptr;
      stack.resize(base);
      push(inner, 3, true);
    } else {
      push(new TNode(&t, nullptr, nullptr), Rank(tag), false);
    }
  }
  return stack.empty() ? nullptr : stack.front().first;
}

// The splitting rule applied literally, for ranges that Tokenize cannot produce. It runs
// on an explicit work list, so depth costs no stack.
TNode* BuildLiteral(const std::vector<TToken>& tokens, int first, int last) {
  auto tag = [&](int i) { return tokens[static_cast<size_t>(i)].Value.Tag; };
  TNode* root = nullptr;
  std::vector<std::tuple<int, int, TNode**>> work{{first, last, &root}};
  while (!work.empty()) {
    auto [F, L, Slot] = work.back();
    work.pop_back();
    while (F < L && tag(F) == u'(' && tag(L) == u')') {
      int depth = 0, j = F;
      for (; j <= L; ++j) {
        if (tag(j) == u'(')
          ++depth;
        else if (tag(j) == u')')
          --depth;
        if (depth == 0) break;
      }
      if (j < L) break;  // the first "(" closes early
      ++F;
      --L;
    }
    if (L < F) continue;
    int best = L, depth = 0;
    for (int i = L; i >= F; --i) {
      char16_t t = tag(i);
      if (t == u')') {
        --depth;
      } else if (t == u'(') {
        ++depth;
      } else if (depth == 0) {
        if (Rank(tag(best)) == 0) break;
        if (Rank(t) < Rank(tag(best))) best = i;
      }
    }
    TNode* node = new TNode(&tokens[static_cast<size_t>(best)], nullptr, nullptr);
    *Slot = node;
    work.emplace_back(best + 1, L, &node->Right);
    work.emplace_back(F, best - 1, &node->Left);
  }
  return root;
}

}  // namespace

TNode* BuildTreeOver(const std::vector<TToken>& tokens, int first, int last) {
  if (first < 0) first = 0;
  if (last >= static_cast<int>(tokens.size())) last = static_cast<int>(tokens.size()) - 1;
  if (last < first) return nullptr;
  if (IsTokenizeShaped(tokens, first, last)) return BuildFast(tokens, first, last);
  return BuildLiteral(tokens, first, last);
}

}  // namespace detail

TNode* BuildTree(int first, int last) {
  if (!ParserState.Tokens) return nullptr;
  return detail::BuildTreeOver(*ParserState.Tokens, first, last);
}

}  // namespace Parser
