// The expression tree: shapes, and the fast build against the splitting rule taken literally.
#include "EngineTestSupport.h"

#include <QtTest>

#include <random>

using namespace Parser;
using namespace EngineTest;

namespace {

// Rank turns the token's precedence into an int for ReferenceTree's comparisons; a rank of 0 there
// ends the search for the splitting token.
int Rank(const TToken& t) { return static_cast<int>(t.Precedence()); }

// The splitting rule exactly as written, recursive and quadratic: the reference.
TNode* ReferenceTree(const std::vector<TToken>& tokens, int first, int last) {
  auto tag = [&](int i) { return tokens[static_cast<size_t>(i)].Value.Tag; };
  if (last < first) return nullptr;
  // Outer brackets are stripped only when the opening bracket at first closes at last: "((5))"
  // loses two pairs, while in "(1+2)*(3+4)" the first bracket closes at index 4, before last.
  while (tag(first) == u'(' && tag(last) == u')') {
    int depth = 0, j = first;
    for (; j <= last; ++j) {
      if (tag(j) == u'(')
        ++depth;
      else if (tag(j) == u')')
        --depth;
      if (depth == 0) break;
    }
    // Depth came back to zero before last, so the outer brackets are two separate groups and must
    // stay.
    if (j < last) break;
    ++first;
    --last;
  }
  // Stripping can empty the range, so "()" and "(())" give a null tree, shown as "_".
  if (last < first) return nullptr;
  // Scans right to left for the lowest rank outside any brackets; a ')' lowers depth, so tokens
  // inside brackets have depth below zero. The strict < keeps the rightmost of equal ranks, so
  // "1-2-3" splits at its second minus.
  int best = last, depth = 0;
  for (int i = last; i >= first; --i) {
    const char16_t t = tag(i);
    if (t == u')') {
      --depth;
    } else if (t == u'(') {
      ++depth;
    } else if (depth == 0) {
      // Once the current choice has rank 0 the scan stops, so "2 3 4" takes its last token as the
      // root: [4 [3 2 _] _].
      if (Rank(tokens[static_cast<size_t>(best)]) == 0) break;
      if (Rank(tokens[static_cast<size_t>(i)]) < Rank(tokens[static_cast<size_t>(best)])) best = i;
    }
  }
  // Nodes point into the given vector rather than copying tokens, which SameTree relies on.
  return new TNode(&tokens[static_cast<size_t>(best)], ReferenceTree(tokens, first, best - 1),
                   ReferenceTree(tokens, best + 1, last));
}

// Same shape and the very same token objects at every node.
bool SameTree(const TNode* a, const TNode* b) {
  // Two nulls are equal, and one null against a node is not.
  if (!a || !b) return a == b;
  // Tokens are compared by address, so both trees must be built over the same vector.
  return a->Token == b->Token && SameTree(a->Left, b->Left) && SameTree(a->Right, b->Right);
}

String RandomText(std::mt19937& random) {
  // The extra brackets and spaces make nesting and gaps common; the length is 0 to 39, so empty
  // texts occur too.
  static const char16_t alphabet[] = u"1234+-*/()((())  ";
  const int length = static_cast<int>(random() % 40);
  String text;
  // The array's byte size halved counts its elements, and minus one drops the terminating null.
  for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet / 2 - 1)];
  return text;
}

TToken Token(char16_t tag, int Pos) {
  TToken t;
  t.Pos = Pos;
  // A number token's value is its position, so equal tags still differ by value.
  t.Value = MakeValue(tag, tag == NumberTag ? Pos : 0);
  return t;
}

}  // namespace

class TreeTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test starts from a reset engine, since Tokenize and BuildTree work on the shared
  // ParserState.
  void init() { ResetEngine(); }
  void cleanupTestCase() { ResetEngine(); }

  void treeShapes_data();
  void treeShapes();
  void fastBuildMatchesTheRule();
  void untokenizedRangesFollowTheRule();
  void subrangesOfTheList();
};

void TreeTest::treeShapes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("tree");
  QTest::newRow("leaf") << "5" << "5";
  QTest::newRow("unary minus") << "-5" << "[- _ 5]";
  QTest::newRow("5-") << "5-" << "[- 5 _]";
  QTest::newRow("*5") << "*5" << "[* _ 5]";
  QTest::newRow("2*-3") << "2*-3" << "[- [* 2 _] 3]";
  QTest::newRow("1-2-3") << "1-2-3" << "[- [- 1 2] 3]";
  QTest::newRow("12/2*3") << "12/2*3" << "[* [/ 12 2] 3]";
  QTest::newRow("1+2-3") << "1+2-3" << "[+ 1 [- 2 3]]";
  QTest::newRow("1-2+3") << "1-2+3" << "[+ [- 1 2] 3]";
  QTest::newRow("1+2*3-4") << "1+2*3-4" << "[+ 1 [- [* 2 3] 4]]";
  QTest::newRow("((5))") << "((5))" << "5";
  QTest::newRow("()") << "()" << "_";
  QTest::newRow("(())") << "(())" << "_";
  QTest::newRow("()*5") << "()*5" << "[* _ 5]";
  QTest::newRow("(1+2)*(3+4)") << "(1+2)*(3+4)" << "[* [+ 1 2] [+ 3 4]]";
  QTest::newRow("(1+2)+(3)") << "(1+2)+(3)" << "[+ [+ 1 2] 3]";
  QTest::newRow("2 3 4") << "2 3 4" << "[4 [3 2 _] _]";
  QTest::newRow("implied star") << "2(3+4)5" << "[* [* 2 [+ 3 4]] 5]";
}

void TreeTest::treeShapes() {
  QFETCH(QString, text);
  QFETCH(QString, tree);
  try {
    // Calculation errors are ignored because the tree is compared whether or not evaluation
    // throws.
    Evaluate(ParserState, U16(text));
  } catch (const ECalcError&) {
  }
  QCOMPARE(DumpTree(ParserState.Root), tree);
}

void TreeTest::fastBuildMatchesTheRule() {
  // The fixed seed makes every run test the same texts.
  std::mt19937 random(2024);
  for (int i = 0; i < 30000; ++i) {
    const String text = RandomText(random);
    Tokenize(text);
    if (!ParserState.Tokens) continue;
    const std::vector<TToken>& tokens = *ParserState.Tokens;
    // An empty list gives last = -1, for which both builds must give null.
    const int last = static_cast<int>(tokens.size()) - 1;
    // BuildTree takes only indices and reads ParserState's list, the same vector handed to
    // ReferenceTree.
    std::unique_ptr<TNode> fast(BuildTree(0, last));
    std::unique_ptr<TNode> reference(ReferenceTree(tokens, 0, last));
    if (!SameTree(fast.get(), reference.get()))
      QFAIL(qPrintable(
          QStringLiteral("%1: %2 vs %3")
              .arg(QString::fromStdU16String(text), DumpTree(fast.get()), DumpTree(reference.get()))));
  }
}

// Lists that Tokenize never makes (brackets next to values, unbalanced) still follow the rule.
void TreeTest::untokenizedRangesFollowTheRule() {
  static const char16_t tags[] = {NumberTag, u'+', u'-', u'*', u'/', u'(', u')'};
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    auto list = std::make_unique<std::vector<TToken>>();
    const int length = 1 + static_cast<int>(random() % 16);
    for (int p = 0; p < length; ++p) list->push_back(Token(tags[random() % 7], p));
    // The hand-made list replaces whatever the last test left, so BuildTree reads it.
    ParserState.Clear();
    ParserState.Tokens = std::move(list);
    const std::vector<TToken>& tokens = *ParserState.Tokens;
    std::unique_ptr<TNode> fast(BuildTree(0, length - 1));
    std::unique_ptr<TNode> reference(ReferenceTree(tokens, 0, length - 1));
    QVERIFY(SameTree(fast.get(), reference.get()));
    try {
      // Trees from malformed lists are evaluated too, and only calculation errors are caught.
      EvaluateNode(fast.get());
    } catch (const ECalcError&) {
    }
  }
  ParserState.Clear();
}

void TreeTest::subrangesOfTheList() {
  std::mt19937 random(99);
  for (int i = 0; i < 3000; ++i) {
    Tokenize(RandomText(random));
    if (!ParserState.Tokens || ParserState.Tokens->empty()) continue;
    const int count = static_cast<int>(ParserState.Tokens->size());
    const int first = static_cast<int>(random() % count);
    // first falls in 0..count-1 and last in first..count-1: with count 5 and first 3, last is 3 or
    // 4.
    const int last = first + static_cast<int>(random() % (count - first));
    std::unique_ptr<TNode> fast(BuildTree(first, last));
    std::unique_ptr<TNode> reference(ReferenceTree(*ParserState.Tokens, first, last));
    QVERIFY(SameTree(fast.get(), reference.get()));
  }
}

QTEST_APPLESS_MAIN(TreeTest)
#include "TreeTest.moc"
