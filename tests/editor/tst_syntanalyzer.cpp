/*
 * Tests the syntax analyzer: its four formats and their fonts, how a line splits into tokens, the
 * expression matcher, lookup of formats and styles by name, font size changes, and incremental
 * relayout against a whole layout. The class hooks are globals shared by every analyzer, so
 * initTestCase installs them once before any test runs. classesNeedTheHooks clears them and calls
 * initTestCase again to put them back.
 */
#include "editor/SyntAnalyzer.h"

#include <QtTest>

using Tokens = QVector<TSyntToken>;
// Registering the vector type lets QTest use it as a data column and compare it in tokensOfLine.
Q_DECLARE_METATYPE(Tokens)

class TestSyntAnalyzer : public QObject {
  Q_OBJECT
 private slots:
  // Installed the way the main window installs them.
  void initTestCase() {
    // These hooks are process-wide, so clearing them in one test affects every analyzer made
    // afterwards until they are set again.
    SyntClassLetterHook = IsCalcClass;
    SyntClassMemberHook = CalcClassContains;
  }

  void formatsInOrder() {
    TSyntAnalyzer A;
    // Format indices follow the names below: 0 is Marked block, 1 Value, 2 Operator and 3 Comment,
    // the same values the TSyntAnalyzer constants give.
    QCOMPARE(A.FormatCount(), 4);
    const QStringList Names{"Marked block", "Value", "Operator", "Comment"};
    for (int I = 0; I < Names.size(); ++I) QCOMPARE(A.Format(I).DisplayName, Names.at(I));
    QCOMPARE(A.DefaultStyleName(), QStringLiteral("Operator"));
    QCOMPARE(A.Format(TSyntAnalyzer::Comment).VertAlignment, TVertAlignment::Bottom);
    QCOMPARE(A.Format(TSyntAnalyzer::Comment).FontColor, QColor(0, 0, 128));
    QVERIFY(A.Format(TSyntAnalyzer::Operator).Font.bold());
    QCOMPARE(A.FontSize(TSyntAnalyzer::Value), 16);  // 21 px at 96 dpi
    QCOMPARE(A.FontSize(TSyntAnalyzer::Comment), 8);
  }

  void tokensOfLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<Tokens>("tokens");
    // Each token reads as start, length and format. In "12.5k$ + 3" the six characters "12.5k$"
    // form one value, each space is a comment, and "+" is an operator.
    constexpr int V = TSyntAnalyzer::Value, O = TSyntAnalyzer::Operator, C = TSyntAnalyzer::Comment;
    QTest::newRow("12.5k$ + 3") << QStringLiteral("12.5k$ + 3")
                                << Tokens{{0, 6, V}, {6, 1, C}, {7, 1, O}, {8, 1, C}, {9, 1, V}};
    QTest::newRow("(2+3)*4") << QStringLiteral("(2+3)*4")
                             << Tokens{{0, 1, O}, {1, 1, V}, {2, 1, O}, {3, 1, V}, {4, 2, O}, {6, 1, V}};
    QTest::newRow("1 000") << QStringLiteral("1 000") << Tokens{{0, 1, V}, {1, 1, C}, {2, 3, V}};
    // Unlike the lowercase k in the first row, the uppercase K is not taken into the value. Only
    // "12" is a value, and K, the space and m each become a one-character comment.
    QTest::newRow("12K m") << QStringLiteral("12K m") << Tokens{{0, 2, V}, {2, 1, C}, {3, 1, C}, {4, 1, C}};
    QTest::newRow("times divide minus")
        << QString::fromUtf8("×÷−") << Tokens{{0, 1, C}, {1, 1, C}, {2, 1, C}};
    QTest::newRow("signs") << QString::fromUtf8("×÷−€") << Tokens{{0, 1, C}, {1, 1, C}, {2, 1, C}, {3, 1, V}};
    QTest::newRow("currencies") << QString::fromUtf8("€5₽") << Tokens{{0, 3, V}};
    QTest::newRow("empty") << QString() << Tokens{};
  }
  void tokensOfLine() {
    QFETCH(QString, line);
    QFETCH(Tokens, tokens);
    TSyntAnalyzer A;
    QCOMPARE(A.Tokens(line), tokens);
  }

  // Without the hooks the class escapes fall back, so nothing is a value or an operator.
  void classesNeedTheHooks() {
    SyntClassLetterHook = nullptr;
    SyntClassMemberHook = nullptr;
    TSyntAnalyzer A;
    const Tokens T = A.Tokens(QStringLiteral("1+"));
    // Restores the hooks before the compare. A failing QCOMPARE returns at once and would
    // otherwise leave later tests without them.
    initTestCase();
    QCOMPARE(T, (Tokens{{0, 1, TSyntAnalyzer::Comment}, {1, 1, TSyntAnalyzer::Comment}}));
  }

  void matcherAtoms_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("length");
    QTest::newRow("digits") << "\\d+" << "ab123c" << 2 << 3;
    QTest::newRow("no match") << "\\d+" << "abc" << 0 << 0;
    QTest::newRow("optional") << "a?b" << "b" << 0 << 1;
    QTest::newRow("star") << "x*y" << "xxxy" << 0 << 4;
    QTest::newRow("literal escape") << "\\+\\+" << "++" << 0 << 2;
    // \v and \o are escapes of the matcher itself. Here they match the whole of "1,5k+", five
    // characters.
    QTest::newRow("custom") << "\\v+\\o" << "1,5k+" << 0 << 5;
    QTest::newRow("dot") << "." << "\xC3\x97" << 0 << 1;
  }
  void matcherAtoms() {
    QFETCH(QString, expr);
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, length);
    // Match gives the length matched at pos, and 0 when nothing matches there.
    QCOMPARE(TSyntExpression(expr).Match(text, pos), length);
  }

  void formatByName() {
    TSyntAnalyzer A;
    QCOMPARE(A.FormatByName(QStringLiteral("Value")).DisplayName, QStringLiteral("Value"));
    // Lookup is exact: a wrong case, a plural and an empty name each throw std::logic_error.
    for (const char* Name : {"value", "Values", ""}) {
      try {
        A.FormatByName(QString::fromLatin1(Name));
        QFAIL("no error");
      } catch (const std::logic_error& E) {
        QCOMPARE(QString::fromLatin1(E.what()), QStringLiteral("Style-by-name not found"));
      }
    }
  }

  void fontSizeChangesLineHeightAndAnnounces() {
    TSyntAnalyzer A;
    QSignalSpy Spy(&A, &TSyntAnalyzer::Changed);
    const int Before = A.LineHeight();
    A.SetFontSize(TSyntAnalyzer::Value, 28);
    A.SetFontSize(TSyntAnalyzer::Operator, 28);
    QCOMPARE(A.FontSize(TSyntAnalyzer::Value), 28);
    // Each SetFontSize call emits Changed once, so two calls give two signals.
    QCOMPARE(Spy.count(), 2);
    QVERIFY(A.LineHeight() > Before);
    // Widths follow the new font at once.
    QVERIFY(A.CharWidth(TSyntAnalyzer::Value, u'8') >
            QFontMetricsF(TSyntAnalyzer().Format(TSyntAnalyzer::Value).Font).horizontalAdvance(u'8'));
  }

  // Laying out again only around an edit gives what laying out the whole new line gives, for
  // random edits of a line of values, operators and comment characters.
  void relayoutEqualsAWholeLayout() {
    TSyntAnalyzer A;
    // A fixed seed makes the 3000 edits the same on every run, so a failure can be repeated.
    QRandomGenerator Random(5);
    const QString Chars = QStringLiteral("1234.5,k$+-*/() aM%x\u20AC");
    QString Line;
    TSyntLine Kept;
    A.Layout(Line, Kept);
    for (int Step = 0; Step < 3000; ++Step) {
      const int Pos = Random.bounded(Line.size() + 1);
      // Removes at most four characters and never runs past the end. At Pos == size, nothing is
      // removed.
      const int Removed = Random.bounded(std::min<int>(4, Line.size() - Pos) + 1);
      QString Inserted;
      // Every fiftieth step inserts up to 199 characters, so long insertions get tested too. Other
      // steps insert at most three.
      for (int I = Random.bounded(Step % 50 == 0 ? 200 : 4); I > 0; --I)
        Inserted += Chars.at(Random.bounded(Chars.size()));
      Line.replace(Pos, Removed, Inserted);
      A.Relayout(Line, Pos, Removed, Inserted.size(), Kept);
      TSyntLine Whole;
      A.Layout(Line, Whole);
      QCOMPARE(Kept.Tokens, Whole.Tokens);
      QCOMPARE(Kept.Xs, Whole.Xs);
      QCOMPARE(Kept.Reach.size(), Whole.Reach.size());
      // Tokens and x positions must match exactly. A kept reach may be wider than a fresh layout's
      // but never narrower.
      for (int I = 0; I < Whole.Reach.size(); ++I) QVERIFY(Kept.Reach.at(I) >= Whole.Reach.at(I));
    }
  }

  void styles() {
    TSyntStyles S;
    QCOMPARE(S.Count(), 2);
    QCOMPARE(S.Style(TSyntStyles::Error).DisplayName, QStringLiteral("Error"));
    QCOMPARE(S.Style(TSyntStyles::Error).UnderlineColor, QColor(Qt::red));
    QCOMPARE(S.Style(TSyntStyles::Empty).DisplayName, QStringLiteral("Empty"));
    QVERIFY(S.Style(TSyntStyles::Empty).Font.italic());
    QCOMPARE(S.IndexOf(QStringLiteral("Empty")), 1);
    // Style lookup by name is case-sensitive as well: "error" throws EStyleNotFound even though
    // "Error" exists.
    QVERIFY_THROWS_EXCEPTION(EStyleNotFound, S.StyleByName(QStringLiteral("error")));
  }
};

QTEST_MAIN(TestSyntAnalyzer)
#include "tst_syntanalyzer.moc"
