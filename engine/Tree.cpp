// The expression tree: splitting a token range at its weakest operator outside brackets.
#include "engine/EngineInternal.h"

#include <memory>
#include <tuple>

namespace Parser {

TNode::TNode(const TToken* AToken, TNode* ALeft, TNode* ARight)
    : Token(AToken), Left(ALeft), Right(ARight) {}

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
      TSlot* S = Free;
      Free = S->Next;
      return S;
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
  void Give(void* P) {
    --Live;
    TSlot* S = static_cast<TSlot*>(P);
    S->Next = Free;
    Free = S;
  }
  // Gives the blocks back when no node is alive and they hold far more than Needed.
  void Trim(size_t Needed) {
    if (Live != 0 || Slots <= 4 * Needed + 65536) return;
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
  static TNodePool* P = new TNodePool;  // never destroyed: nodes may outlive static destructors
  return *P;
}

}  // namespace

void* TNode::operator new(std::size_t Size) {
  if (!UsePool) return ::operator new(Size);
  return Pool().Take();
}

void TNode::operator delete(void* P) noexcept {
  if (!P) return;
  if (!UsePool) {
    ::operator delete(P);
    return;
  }
  Pool().Give(P);
}

TNode::~TNode() {
  // The nodes freed below have no children left, so they return here and leave the stack be.
  if (!Left && !Right) return;
  // A Calc of n lines is a tree n levels deep: free it with an explicit stack.
  std::vector<TNode*>& Pending = detail::Reuse(detail::Scratch().FreePending);
  if (Left) Pending.push_back(Left);
  if (Right) Pending.push_back(Right);
  while (!Pending.empty()) {
    TNode* N = Pending.back();
    Pending.pop_back();
    if (N->Left) Pending.push_back(N->Left);
    if (N->Right) Pending.push_back(N->Right);
    N->Left = N->Right = nullptr;
    delete N;
  }
}

namespace detail {

void TrimNodePool(size_t Needed) {
  if (UsePool) Pool().Trim(Needed);
}

namespace {

// The fast build below relies on what Tokenize guarantees: the range is balanced and no "("
// directly follows a value or ")".
bool IsTokenizeShaped(const std::vector<TToken>& Tokens, int First, int Last) {
  int64_t Depth = 0;
  for (int I = First; I <= Last; ++I) {
    char16_t T = Tokens[static_cast<size_t>(I)].Value.Tag;
    if (T == u'(') {
      ++Depth;
      if (I > First) {
        char16_t Prev = Tokens[static_cast<size_t>(I - 1)].Value.Tag;
        if (Prev == u')' || IsValueTag(Prev)) return false;
      }
    } else if (T == u')' && --Depth < 0) {
      return false;
    }
  }
  return Depth == 0;
}

// Splitting at the rightmost lowest-ranked operator at depth 0, recursively, gives the
// Cartesian tree of each bracket level's elements keyed by (rank, -index), with every
// bracket group standing in for the tree of its contents. A stack builds it in one pass.
TNode* BuildFast(const std::vector<TToken>& Tokens, int First, int Last) {
  // (node, rank) pairs of the open right spine of each bracket level
  std::vector<std::pair<TNode*, int>>& Stack = Reuse(Scratch().TreeStack);
  std::vector<size_t>& LevelBase = Reuse(Scratch().TreeLevels);
  LevelBase.push_back(0);
  auto Push = [&](TNode* Node, int R, bool Group) {
    size_t Base = LevelBase.back();
    TNode* Last = nullptr;
    while (Stack.size() > Base && Stack.back().second >= R) {
      Last = Stack.back().first;
      Stack.pop_back();
    }
    if (!Group) Node->Left = Last;  // a group never pops anything on shaped input
    if (Stack.size() > Base) Stack.back().first->Right = Node;
    Stack.emplace_back(Node, R);
  };
  for (int I = First; I <= Last; ++I) {
    const TToken& T = Tokens[static_cast<size_t>(I)];
    char16_t Tag = T.Value.Tag;
    if (Tag == u'(') {
      LevelBase.push_back(Stack.size());
    } else if (Tag == u')') {
      size_t Base = LevelBase.back();
      LevelBase.pop_back();
      TNode* Inner = Stack.size() > Base ? Stack[Base].first : nullptr;
      Stack.resize(Base);
      Push(Inner, 3, true);
    } else {
      Push(new TNode(&T, nullptr, nullptr), Rank(Tag), false);
    }
  }
  return Stack.empty() ? nullptr : Stack.front().first;
}

// The splitting rule applied literally, for ranges that Tokenize cannot produce. It runs
// on an explicit work list, so depth costs no stack.
TNode* BuildLiteral(const std::vector<TToken>& Tokens, int First, int Last) {
  auto Tag = [&](int I) { return Tokens[static_cast<size_t>(I)].Value.Tag; };
  TNode* Root = nullptr;
  std::vector<std::tuple<int, int, TNode**>> Work{{First, Last, &Root}};
  while (!Work.empty()) {
    auto [F, L, Slot] = Work.back();
    Work.pop_back();
    while (F < L && Tag(F) == u'(' && Tag(L) == u')') {
      int Depth = 0, J = F;
      for (; J <= L; ++J) {
        if (Tag(J) == u'(') ++Depth;
        else if (Tag(J) == u')') --Depth;
        if (Depth == 0) break;
      }
      if (J < L) break;  // the first "(" closes early
      ++F;
      --L;
    }
    if (L < F) continue;
    int Best = L, Depth = 0;
    for (int I = L; I >= F; --I) {
      char16_t T = Tag(I);
      if (T == u')') {
        --Depth;
      } else if (T == u'(') {
        ++Depth;
      } else if (Depth == 0) {
        if (Rank(Tag(Best)) == 0) break;
        if (Rank(T) < Rank(Tag(Best))) Best = I;
      }
    }
    TNode* Node = new TNode(&Tokens[static_cast<size_t>(Best)], nullptr, nullptr);
    *Slot = Node;
    Work.emplace_back(Best + 1, L, &Node->Right);
    Work.emplace_back(F, Best - 1, &Node->Left);
  }
  return Root;
}

}  // namespace

TNode* BuildTreeOver(const std::vector<TToken>& Tokens, int First, int Last) {
  if (First < 0) First = 0;
  if (Last >= static_cast<int>(Tokens.size())) Last = static_cast<int>(Tokens.size()) - 1;
  if (Last < First) return nullptr;
  if (IsTokenizeShaped(Tokens, First, Last)) return BuildFast(Tokens, First, Last);
  return BuildLiteral(Tokens, First, Last);
}

}  // namespace detail

TNode* BuildTree(int First, int Last) {
  if (!ParserState.Tokens) return nullptr;
  return detail::BuildTreeOver(*ParserState.Tokens, First, Last);
}

}  // namespace Parser
