// The fixed colours under light and dark palettes: the designed ones under a light palette,
// readable ones under a dark palette, measured from grabbed pixels, and a palette change
// while running.
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>

#include "InputFixture.h"
#include "main/Keypad.h"
#include "platform/PaletteColors.h"
#include "platform/SpeedButton.h"
#include "platform/StatusLabel.h"
#include "platform/SyntAnalyzer.h"

using namespace input_test;

namespace {

// Builds a dark palette that the tests install application-wide. The test assertions rely on two
// of its values: Base (30,30,30) is the colour an inactive Calc must take, and Text (220,220,220)
// is the colour values must take.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(220, 220, 220));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  p.setColor(QPalette::Text, QColor(220, 220, 220));
  p.setColor(QPalette::Button, QColor(53, 53, 53));
  p.setColor(QPalette::ButtonText, QColor(220, 220, 220));
  p.setColor(QPalette::Dark, QColor(25, 25, 25));
  p.setColor(QPalette::Mid, QColor(40, 40, 40));
  p.setColor(QPalette::Light, QColor(75, 75, 75));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

// WCAG 2 contrast, written out here rather than borrowed from the code under test.
double contrast(QRgb a, QRgb b) {
  // Relative luminance: each sRGB channel is linearised, then weighted 0.2126/0.7152/0.0722, so
  // white gives 1 and black gives 0.
  auto lum = [](QRgb c) {
    auto ch = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
  };
  const double la = lum(a), lb = lum(b);
  // The brighter luminance always goes on top, so the ratio is at least 1. White against black
  // gives 1.05/0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Contrast of the most distinct pixel in `r` (logical pixels) against the most common one,
// taken as the background.
double contrastIn(const QImage& image, const QRect& r) {
  // `r` is in logical pixels but the grabbed image holds device pixels, so the rectangle is
  // scaled. For example, at a ratio of 2, (10,5) with size 20x8 becomes (20,10) with size 40x16.
  const qreal dpr = image.devicePixelRatio();
  const QRect px(QPoint(qRound(r.left() * dpr), qRound(r.top() * dpr)),
                 QSize(qRound(r.width() * dpr), qRound(r.height() * dpr)));
  QHash<QRgb, int> counts;
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000];
  // The most frequent colour becomes the background. On a tie, the colour met first in hash order
  // wins.
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  // Starting at 1, the background's contrast with itself, means a single-colour area measures 1:1.
  // An empty rectangle also gives 1.
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) best = std::max(best, contrast(it.key(), background));
  return best;
}

// The span of line `line` from column `from` to `to` (-1: the end of the viewport).
QRect lineSpan(TSyntaxMemo* m, int line, int from, int to) {
  // The span starts at the top-left of column `from` and ends just before the left edge of column
  // `to`. For example, (0, 0, 2) covers "12" on the first line.
  const QPoint a = m->TextPosToPixels(from, line);
  const int right = to < 0 ? m->viewport()->width() - 1 : m->TextPosToPixels(to, line).x();
  return QRect(QPoint(a.x(), a.y()), QPoint(right, a.y() + m->LineHeight() - 1));
}

}  // namespace

class TestPalette : public QObject {
  Q_OBJECT

 private slots:
  // Fusion is fixed here so that cleanup's standardPalette always comes from the same style.
  void initTestCase() { QApplication::setStyle(QStyleFactory::create("Fusion")); }
  // Each test ends by shutting the app down and restoring the style's standard palette, so the
  // next one starts under a light palette.
  void cleanup() {
    ShutDown();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  void lightPaletteKeepsTheDesignedColours();
  void darkPaletteCalcsAreReadable_data();
  void darkPaletteCalcsAreReadable();
  void darkPaletteKeypadCaptionsAreReadable();
  void followsAPaletteChangeWhileRunning();
  void darkPaletteFormulaAfterAnErrorIsReadable();
};

void TestPalette::lightPaletteKeepsTheDesignedColours() {
  QVERIFY(startWith({"1", "2"}, 1));
  QVERIFY(!IsDarkPalette());
  // Colours are only reapplied through ActionList1Update, so it is called again after Action12
  // changes.
  Form1->ActionList1Update();
  QCOMPARE(memo(1)->Color(), QColor(247, 247, 247));
  QCOMPARE(memo(0)->Color(), QApplication::palette().color(QPalette::Base));
  // Action12 is the switch the later tests use for comment mode. Here it changes the active Calc's
  // colour.
  Form1->Action12->setChecked(true);
  Form1->ActionList1Update();
  QCOMPARE(memo(1)->Color(), QColor(250, 255, 230));
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Comment).FontColor, QColor(0, 0, 128));
  QCOMPARE(ButtonShadowColor(), QApplication::palette().color(QPalette::Dark));
  const QVector<TSpeedButton*>& b = Form1->Keypad->Buttons();
  // The indexes are zero-based: these are buttons 15, 20 and 28 in the numbering of
  // darkPaletteKeypadCaptionsAreReadable.
  QCOMPARE(b[14]->CaptionColor(), QColor(0, 128, 0));
  QCOMPARE(b[19]->CaptionColor(), QColor(0, 0, 128));
  QCOMPARE(b[27]->CaptionColor(), QColor(128, 0, 0));
}

// Which part of a Calc, in which state, and the contrast it must reach. Text reaches 4.5:1;
// the grey marks and the result at least what the light palette gives them, about 2.5:1.
void TestPalette::darkPaletteCalcsAreReadable_data() {
  QTest::addColumn<bool>("active");
  QTest::addColumn<bool>("commentMode");
  QTest::addColumn<QString>("part");
  QTest::addColumn<double>("wanted");
  for (bool active : {true, false})
    for (bool comment : {false, true}) {
      // Comment mode is only tried on the active Calc, giving three states of four rows each, 12
      // rows in all.
      if (comment && !active) continue;
      const char* state = !active ? "inactive" : comment ? "comment mode" : "active";
      QTest::addRow("%s typed", state) << active << comment << "typed" << 4.5;
      QTest::addRow("%s comment", state) << active << comment << "comment" << 4.5;
      QTest::addRow("%s plus mark", state) << active << comment << "plus" << 2.5;
      QTest::addRow("%s result", state) << active << comment << "result" << 2.5;
    }
}

void TestPalette::darkPaletteCalcsAreReadable() {
  QFETCH(bool, active);
  QFETCH(bool, commentMode);
  QFETCH(QString, part);
  QFETCH(double, wanted);
  QApplication::setPalette(darkPalette());
  // Calc 0: "12" / "34 rent"; the result "46" follows the last line.
  QVERIFY(startWith({"12\r34 rent", ""}, active ? 0 : 1));
  Form1->Action12->setChecked(commentMode);
  Form1->ActionList1Update();
  TSyntaxMemo* m = memo(0);
  const QImage shot = m->viewport()->grab().toImage();
  QRect r;
  if (part == "typed") r = lineSpan(m, 0, 0, 2);
  if (part == "comment") r = lineSpan(m, 1, 3, 7);
  if (part == "plus") r = lineSpan(m, 0, 2, -1);
  if (part == "result") r = lineSpan(m, 1, 7, -1);
  const double measured = contrastIn(shot, r);
  // On failure, the message shows the measured ratio to two decimals, for example "3.21:1".
  QVERIFY2(measured >= wanted, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
}

void TestPalette::darkPaletteKeypadCaptionsAreReadable() {
  QApplication::setPalette(darkPalette());
  QVERIFY(startWith({""}));
  for (int n : {15, 19, 20, 22, 28}) {
    // The numbers are one-based, hence `n - 1`.
    TSpeedButton* b = Form1->Keypad->Buttons().at(n - 1);
    const QImage shot = b->grab().toImage();
    // Insetting by 2 pixels keeps the button frame out, so the caption is measured against the
    // face.
    const double measured = contrastIn(shot, b->rect().adjusted(2, 2, -2, -2));
    QVERIFY2(measured >= 4.5, qPrintable(QString("button %1: %2:1").arg(n).arg(measured, 0, 'f', 2)));
  }
}

void TestPalette::followsAPaletteChangeWhileRunning() {
  QVERIFY(startWith({"1 a", "2"}, 1));
  Form1->ActionList1Update();
  const QColor lightBase = QApplication::palette().color(QPalette::Base);
  // Index 17 is button 18, whose caption is green under the light palette, as checked at the end.
  TSpeedButton* euro = Form1->Keypad->Buttons().at(17);

  QApplication::setPalette(darkPalette());
  // QTRY waits for the palette change to reach the form. The checks after it can then be
  // immediate.
  QTRY_COMPARE(memo(1)->Color(), ActiveCalcColor());
  QCOMPARE(memo(0)->Color(), QColor(30, 30, 30));
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Comment).FontColor, CommentTextColor());
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Value).FontColor, QColor(220, 220, 220));
  QCOMPARE(Form1->SyntStyles1->Style(TSyntStyles::Empty).FontColor, ButtonShadowColor());
  QVERIFY(euro->CaptionColor() != QColor(0, 128, 0));

  // Going back to the standard palette must restore every designed colour, not keep the dark ones.
  QApplication::setPalette(QApplication::style()->standardPalette());
  QTRY_COMPARE(memo(1)->Color(), QColor(247, 247, 247));
  QCOMPARE(memo(0)->Color(), lightBase);
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Comment).FontColor, QColor(0, 0, 128));
  QCOMPARE(euro->CaptionColor(), QColor(0, 128, 0));
}

// The message field turns red for an error and back to the palette's text colour after it.
void TestPalette::darkPaletteFormulaAfterAnErrorIsReadable() {
  QApplication::setPalette(darkPalette());
  QVERIFY(startWith({"5/0"}));
  Form1->ActionList1Update();
  TStatusLabel* field = Form1->SpTBXLabelItem5;
  // "5/0" leaves an error message that turns the field red. Setting "5/2" clears it, and the field
  // must then read against the dark background.
  QVERIFY(!Form1->ActiveFrame()->Message.isEmpty());
  memo(0)->SetText("5/2");
  Form1->ActionList1Update();
  QVERIFY(Form1->ActiveFrame()->Message.isEmpty());
  const double measured = contrastIn(field->grab().toImage(), field->rect());
  QVERIFY2(measured >= 4.5, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
