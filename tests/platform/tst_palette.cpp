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
#include "editor/SyntAnalyzer.h"

using namespace input_test;

namespace {

// Only the roles the tests depend on are set. followsAPaletteChangeWhileRunning expects Base (30,
// 30, 30) as the inactive memo colour and Text (220, 220, 220) as the value font colour.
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

// Black with white text and a cyan highlight, as high-contrast desktop themes have it.
QPalette highContrastPalette() {
  // The two-colour constructor derives every role from a white button and a black window; the
  // loops below then override the roles explicitly.
  QPalette p(Qt::white, Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
    p.setColor(role, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Light})
    p.setColor(role, Qt::white);
  p.setColor(QPalette::Dark, QColor(128, 128, 128));
  p.setColor(QPalette::Mid, QColor(160, 160, 160));
  p.setColor(QPalette::Highlight, QColor(26, 235, 255));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}

// Any other name, "light" included, gives the standard palette of the style set in initTestCase.
QPalette paletteNamed(const QString& name) {
  if (name == "dark") return darkPalette();
  if (name == "high contrast") return highContrastPalette();
  return QApplication::style()->standardPalette();
}

// WCAG 2 contrast, written out here rather than borrowed from the code under test.
double contrast(QRgb a, QRgb b) {
  auto lum = [](QRgb c) {
    auto ch = [](int v) {
      // sRGB channel linearisation; values up to 0.04045 fall on the linear segment.
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
  };
  const double la = lum(a), lb = lum(b);
  // The ratio runs from 1 to 21. For example, white against black gives (1 + 0.05) / (0 + 0.05) =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Contrast of the most distinct pixel in `r` (logical pixels) against the most common one,
// taken as the background.
double contrastIn(const QImage& image, const QRect& r) {
  const qreal dpr = image.devicePixelRatio();
  // Logical coordinates are scaled to device pixels. At a ratio of 2, a 10 × 4 rectangle covers 20
  // × 8 pixels of the grabbed image.
  const QRect px(QPoint(qRound(r.left() * dpr), qRound(r.top() * dpr)),
                 QSize(qRound(r.width() * dpr), qRound(r.height() * dpr)));
  QHash<QRgb, int> counts;
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  // Starts at 1, a colour's contrast with itself, so an area of one colour measures 1.
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = std::max(best, contrast(it.key(), background));
  return best;
}

// The span of line `line` from column `from` to `to` (-1: the end of the viewport).
QRect lineSpan(TSyntaxMemo* m, int line, int from, int to) {
  const QPoint a = m->TextPosToPixels(from, line);
  // With -1 the span reaches the last viewport column; otherwise it ends at the x of column `to`.
  // The height is one line, from the top of the line down.
  const int right = to < 0 ? m->viewport()->width() - 1 : m->TextPosToPixels(to, line).x();
  return QRect(QPoint(a.x(), a.y()), QPoint(right, a.y() + m->LineHeight() - 1));
}

}  // namespace

class TestPalette : public QObject {
  Q_OBJECT

 private slots:
  // Fusion for every test, so the standard palette comes from the same style on every platform.
  void initTestCase() { QApplication::setStyle(QStyleFactory::create("Fusion")); }
  // Restores the standard palette after shutting down, so the next test starts light unless it
  // sets a palette itself.
  void cleanup() {
    ShutDown();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  void lightPaletteKeepsTheDesignedColours();
  void calcsAreReadable_data();
  void calcsAreReadable();
  void activeCalcIsMarked_data();
  void activeCalcIsMarked();
  // These three tests share the one-column palette table of activeCalcIsMarked.
  void errorMessageIsReadable_data() { activeCalcIsMarked_data(); }
  void errorMessageIsReadable();
  void keypadCaptionsAreReadable_data() { activeCalcIsMarked_data(); }
  void keypadCaptionsAreReadable();
  void hintIsReadable_data() { activeCalcIsMarked_data(); }
  void hintIsReadable();
  void followsAPaletteChangeWhileRunning();
  void darkPaletteFormulaAfterAnErrorIsReadable();
};

void TestPalette::lightPaletteKeepsTheDesignedColours() {
  // Two Calcs, with Calc 1 active, as the second argument chooses throughout these tests.
  QVERIFY(startWith({"1", "2"}, 1));
  QVERIFY(!IsDarkPalette());
  Form1->ActionList1Update();
  // The active memo takes a designed colour, while the inactive one follows the palette's Base.
  QCOMPARE(memo(1)->Color(), QColor(247, 247, 247));
  QCOMPARE(memo(0)->Color(), QApplication::palette().color(QPalette::Base));
  // Action12 is the switch that calcsAreReadable sets for comment mode; checked, the active memo
  // turns to another designed colour.
  Form1->Action12->setChecked(true);
  Form1->ActionList1Update();
  QCOMPARE(memo(1)->Color(), QColor(250, 255, 230));
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Comment).FontColor, QColor(0, 0, 128));
  // The marks are grey, the result a darker grey, what is typed black.
  const QColor shadow = ButtonShadowColor(), result = ResultTextColor();
  QVERIFY(shadow.red() == shadow.green() && shadow.green() == shadow.blue());
  QVERIFY(result.red() == result.green() && result.green() == result.blue());
  QVERIFY(shadow.red() <= QApplication::palette().color(QPalette::Dark).red());
  QVERIFY2(result.red() < shadow.red() && result.red() > 64, qPrintable(result.name()));
  // Indices 14, 19 and 27 are the keypad buttons numbered 15, 20 and 28 in
  // keypadCaptionsAreReadable, which subtracts one. They get green, navy and maroon respectively.
  const QVector<TSpeedButton*>& b = Form1->Keypad->Buttons();
  QCOMPARE(b[14]->CaptionColor(), QColor(0, 128, 0));
  QCOMPARE(b[19]->CaptionColor(), QColor(0, 0, 128));
  QCOMPARE(b[27]->CaptionColor(), QColor(128, 0, 0));
}

// Which part of a Calc, in which state, and the contrast it must reach: text (what is typed,
// comments, the result) 4.5:1, the grey marks and the separator dots 3:1.
void TestPalette::calcsAreReadable_data() {
  QTest::addColumn<QString>("palette");
  QTest::addColumn<bool>("active");
  QTest::addColumn<bool>("commentMode");
  QTest::addColumn<QString>("part");
  QTest::addColumn<double>("wanted");
  // Comment mode is tried only on an active Calc. That gives 3 palettes × 3 states × 5 parts = 45
  // rows.
  for (const char* palette : {"light", "dark", "high contrast"})
    for (bool active : {true, false})
      for (bool comment : {false, true}) {
        if (comment && !active) continue;
        const char* state = !active ? "inactive" : comment ? "comment mode" : "active";
        QTest::addRow("%s, %s, typed", palette, state) << palette << active << comment << "typed" << 4.5;
        QTest::addRow("%s, %s, comment", palette, state) << palette << active << comment << "comment" << 4.5;
        QTest::addRow("%s, %s, plus mark", palette, state) << palette << active << comment << "plus" << 3.0;
        QTest::addRow("%s, %s, result", palette, state) << palette << active << comment << "result" << 4.5;
        QTest::addRow("%s, %s, separator", palette, state)
            << palette << active << comment << "separator" << 3.0;
      }
}

void TestPalette::calcsAreReadable() {
  QFETCH(QString, palette);
  QFETCH(bool, active);
  QFETCH(bool, commentMode);
  QFETCH(QString, part);
  QFETCH(double, wanted);
  QApplication::setPalette(paletteNamed(palette));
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
  if (part == "result") r = lineSpan(m, 1, 10, -1);  // after "34 rent = "
  // The separator dots are measured on the frame's panel rather than on the memo grab.
  if (part == "separator") {
    QWidget* panel = Form1->FrameByIndex(0)->SpTBXPanel1;
    const double measured = contrastIn(panel->grab().toImage(), panel->rect());
    QVERIFY2(measured >= wanted, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
    return;
  }
  const double measured = contrastIn(shot, r);
  QVERIFY2(measured >= wanted, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
  // The result is read as secondary to what was typed.
  if (part == "result") QVERIFY(measured < contrastIn(shot, lineSpan(m, 0, 0, 2)));
}

void TestPalette::activeCalcIsMarked_data() {
  QTest::addColumn<QString>("palette");
  for (const char* palette : {"light", "dark", "high contrast"}) QTest::newRow(palette) << palette;
}

// The bar beside the active Calc stands out at 3:1 from its background and from the window
// colour of the other Calcs; the others have none.
void TestPalette::activeCalcIsMarked() {
  QFETCH(QString, palette);
  QApplication::setPalette(paletteNamed(palette));
  QVERIFY(startWith({"1", "2"}, 1));
  for (bool comment : {false, true}) {
    Form1->Action12->setChecked(comment);
    Form1->ActionList1Update();
    const QImage active = Form1->FrameByIndex(1)->grab().toImage();
    const QImage inactive = Form1->FrameByIndex(0)->grab().toImage();
    const qreal dpr = active.devicePixelRatio();
    // In device pixels, logical (1, 10) is taken as the bar and (20, 2) as the Calc's own
    // background.
    const QRgb bar = active.pixel(qRound(1 * dpr), qRound(10 * dpr));
    const QRgb background = active.pixel(qRound(20 * dpr), qRound(2 * dpr));
    const QRgb window = inactive.pixel(qRound(20 * dpr), qRound(2 * dpr));
    // At the bar's place the inactive Calc shows only its window colour, so it has no bar.
    QCOMPARE(inactive.pixel(qRound(1 * dpr), qRound(10 * dpr)), window);
    QVERIFY2(contrast(bar, background) >= 3.0, qPrintable(QString::number(contrast(bar, background))));
    QVERIFY2(contrast(bar, window) >= 3.0, qPrintable(QString::number(contrast(bar, window))));
  }
}

void TestPalette::errorMessageIsReadable() {
  QFETCH(QString, palette);
  QApplication::setPalette(paletteNamed(palette));
  // "5/0" puts the division error into the status field that is measured here.
  QVERIFY(startWith({"5/0"}));
  Form1->ActionList1Update();
  TStatusLabel* field = Form1->SpTBXLabelItem5;
  QCOMPARE(field->Caption(), QStringLiteral("Division by zero"));
  const double measured = contrastIn(field->grab().toImage(), field->rect());
  QVERIFY2(measured >= 4.5, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
}

// Every tinted caption at 4.5:1 on its face; under a light palette in the designed colours,
// which the face is lightened for.
void TestPalette::keypadCaptionsAreReadable() {
  QFETCH(QString, palette);
  QApplication::setPalette(paletteNamed(palette));
  QVERIFY(startWith({""}));
  // Keypad numbers count from 1, hence the n - 1 index. They cover the three designed caption
  // colours.
  for (int n : {15, 19, 20, 22, 28}) {
    TSpeedButton* b = Form1->Keypad->Buttons().at(n - 1);
    const QImage shot = b->grab().toImage();
    // Inset 2 px so the button border does not enter the pixel count.
    const double measured = contrastIn(shot, b->rect().adjusted(2, 2, -2, -2));
    QVERIFY2(measured >= 4.5, qPrintable(QString("button %1: %2:1").arg(n).arg(measured, 0, 'f', 2)));
    if (palette == "light") {
      QVERIFY2(contrast(b->CaptionColor().rgb(), b->FaceColor().rgb()) >= 4.5,
               qPrintable(b->FaceColor().name()));
      // Below 20 green, from 20 to 27 navy, 28 maroon, matching the indices checked in
      // lightPaletteKeepsTheDesignedColours.
      const QColor designed = n < 20 ? QColor(0, 128, 0) : n < 28 ? QColor(0, 0, 128) : QColor(128, 0, 0);
      QCOMPARE(b->CaptionColor(), designed);
    }
  }
}

// The hint of an empty Calc without the focus is text: 4.5:1.
void TestPalette::hintIsReadable() {
  QFETCH(QString, palette);
  QApplication::setPalette(paletteNamed(palette));
  QVERIFY(startWith({"1", ""}, 0));
  Form1->ActionList1Update();
  TSyntaxMemo* m = memo(1);
  const double measured = contrastIn(m->viewport()->grab().toImage(), lineSpan(m, 0, 0, -1));
  QVERIFY2(measured >= 4.5, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
}

void TestPalette::followsAPaletteChangeWhileRunning() {
  QVERIFY(startWith({"1 a", "2"}, 1));
  Form1->ActionList1Update();
  const QColor lightBase = QApplication::palette().color(QPalette::Base);
  // Index 17, keypad number 18, has a green caption under the light palette.
  TSpeedButton* euro = Form1->Keypad->Buttons().at(17);

  QApplication::setPalette(darkPalette());
  // QTRY waits while events are processed, since widgets see the palette change through events
  // rather than at once.
  QTRY_COMPARE(memo(1)->Color(), ActiveCalcColor());
  // The inactive memo takes the dark palette's Base, and values take its Text colour.
  QCOMPARE(memo(0)->Color(), QColor(30, 30, 30));
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Comment).FontColor, CommentTextColor());
  QCOMPARE(Form1->SyntAnalyzer1->Format(TSyntAnalyzer::Value).FontColor, QColor(220, 220, 220));
  QCOMPARE(Form1->SyntStyles1->Style(TSyntStyles::Empty).FontColor, HintTextColor());
  QVERIFY(euro->CaptionColor() != QColor(0, 128, 0));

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
  // The division by zero leaves a message. Replacing the text with "5/2" clears it, and the field
  // must then be readable again in its normal colour.
  QVERIFY(!Form1->ActiveFrame()->Message.isEmpty());
  memo(0)->SetText("5/2");
  Form1->ActionList1Update();
  QVERIFY(Form1->ActiveFrame()->Message.isEmpty());
  const double measured = contrastIn(field->grab().toImage(), field->rect());
  QVERIFY2(measured >= 4.5, qPrintable(QString("%1:1").arg(measured, 0, 'f', 2)));
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
