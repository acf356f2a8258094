// The expression tree: shapes, and the fast build against the splitting rule taken literally.
#include "EngineTestSupport.h"

#include <QtTest>

#include <random>

using namespace Parser;
using namespace EngineTest;

namespace {

int Rank(const TToken& T) { return static_cast<int>(T.Precedence()); }

// The splitting rule exactly as written, recursive and quadratic: the reference.
TNode* ReferenceTree(const std::vector<TToken>& Tokens, int First, int Last) {
  auto Tag = [&](int I) { return Tokens[static_cast<size_t>(I)].Value.Tag; };
  if (Last < First) return nullptr;
  while (Tag(First) == u'(' && Tag(Last) == u')') {
    int Depth = 0, J = First;
    for (; J <= Last; ++J) {
      if (Tag(J) == u'(') ++Depth;
      else if (Tag(J) == u')') --Depth;
      if (Depth == 0) break;
    }
    if (J < Last) break;
    ++First;
    --Last;
  }
  if (Last < First) return nullptr;
  int Best = Last, Depth = 0;
  for (int I = Last; I >= First; --I) {
    const char16_t T = Tag(I);
    if (T == u')') {
      --Depth;
    } else if (T == u'(') {
      ++Depth;
    } else if (Depth == 0) {
      if (Rank(Tokens[static_cast<size_t>(Best)]) == 0) break;
      if (Rank(Tokens[static_cast<size_t>(I)]) < Rank(Tokens[static_cast<size_t>(Best)])) Best = I;
    }
  }
  return new TNode(&Tokens[static_cast<size_t>(Best)], ReferenceTree(Tokens, First, Best - 1),
                   ReferenceTree(Tokens, Best + 1, Last));
}

// Same shape and the very same token objects at every node.
bool SameTree(const TNode* A, const TNode* B) {
  if (!A || !B) return A == B;
  return A->Token == B->Token && SameTree(A->Left, B->Left) && SameTree(A->Right, B->Right);
}

String RandomText(std::mt19937& Random) {
  static const char16_t Alphabet[] = u"1234+-*/()((())  ";
  const int Length = static_cast<int>(Random() % 40);
  String Text;
  for (int I = 0; I < Length; ++I) Text += Alphabet[Random() % (sizeof Alphabet / 2 - 1)];
  return Text;
}

TToken Token(char16_t Tag, int Pos) {
  TToken T;
  T.Pos = Pos;
  T.Value = MakeValue(Tag, Tag == NumberTag ? Pos : 0);
  return T;
}

}  // namespace

class TreeTest : public QObject {
  Q_OBJECT

 private slots:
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
    Evaluate(ParserState, U16(text));
  } catch (const ECalcError&) {
  }
  QCOMPARE(DumpTree(ParserState.Root), tree);
}

void TreeTest::fastBuildMatchesTheRule() {
  std::mt19937 Random(2024);
  for (int I = 0; I < 30000; ++I) {
    const String Text = RandomText(Random);
    Tokenize(Text);
    if (!ParserState.Tokens) continue;
    const std::vector<TToken>& Tokens = *ParserState.Tokens;
    const int Last = static_cast<int>(Tokens.size()) - 1;
    std::unique_ptr<TNode> Fast(BuildTree(0, Last));
    std::unique_ptr<TNode> Reference(ReferenceTree(Tokens, 0, Last));
    if (!SameTree(Fast.get(), Reference.get()))
      QFAIL(qPrintable(QStringLiteral("%1: %2 vs %3")
                           .arg(QString::fromStdU16String(Text), DumpTree(Fast.get()),
                                DumpTree(Reference.get()))));
  }
}

// Lists that Tokenize never makes (brackets next to values, unbalanced) still follow the rule.
void TreeTest::untokenizedRangesFollowTheRule() {
  static const char16_t Tags[] = {NumberTag, u'+', u'-', u'*', u'/', u'(', u')'};
  std::mt19937 Random(7);
  for (int I = 0; I < 20000; ++I) {
    auto List = std::make_unique<std::vector<TToken>>();
    const int Length = 1 + static_cast<int>(Random() % 16);
    for (int P = 0; P < Length; ++P) List->push_back(Token(Tags[Random() % 7], P));
    ParserState.Clear();
    ParserState.Tokens = std::move(List);
    const std::vector<TToken>& Tokens = *ParserState.Tokens;
    std::unique_ptr<TNode> Fast(BuildTree(0, Length - 1));
    std::unique_ptr<TNode> Reference(ReferenceTree(Tokens, 0, Length - 1));
    QVERIFY(SameTree(Fast.get(), Reference.get()));
    try {
      EvaluateNode(Fast.get());
    } catch (const ECalcError&) {
    }
  }
  ParserState.Clear();
}

void TreeTest::subrangesOfTheList() {
  std::mt19937 Random(99);
  for (int I = 0; I < 3000; ++I) {
    Tokenize(RandomText(Random));
    if (!ParserState.Tokens || ParserState.Tokens->empty()) continue;
    const int Count = static_cast<int>(ParserState.Tokens->size());
    const int First = static_cast<int>(Random() % Count);
    const int Last = First + static_cast<int>(Random() % (Count - First));
    std::unique_ptr<TNode> Fast(BuildTree(First, Last));
    std::unique_ptr<TNode> Reference(ReferenceTree(*ParserState.Tokens, First, Last));
    QVERIFY(SameTree(Fast.get(), Reference.get()));
  }
}

QTEST_APPLESS_MAIN(TreeTest)
#include "TreeTest.moc"
