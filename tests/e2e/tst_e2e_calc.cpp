// The Calcs end to end: typing, the title, the error underline, applying a font size with many
// Calcs, the active Calc's highlight and the status message.
#include <QGuiApplication>
#include <QtTest>

#include "E2e.h"

using namespace E2e;

namespace {

const QColor ActiveCalc(247, 247, 247);

// Types the lines of one Calc; "\n" is Enter (the digit row's equals key would also do).
void TypeLines(const QString& text) {
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0) Keys({"Return"});
    if (!lines[i].isEmpty()) Type(lines[i]);
  }
}

// The rows of the active Calc's editor: the longest run of highlighted rows in column x.
QPair<int, int> HighlightedRows(const QImage& image, int x) {
  QPair<int, int> best{-1, -2}, run{-1, -2};
  for (int y = 0; y < image.height(); ++y) {
    if (Near(image.pixel(x, y), ActiveCalc)) {
      run = run.first < 0 ? qMakePair(y, y) : qMakePair(run.first, y);
      if (run.second - run.first > best.second - best.first) best = run;
    } else {
      run = {-1, -2};
    }
  }
  return best;
}

}  // namespace

class TestCalcE2e : public QObject {
  Q_OBJECT

 private slots:
  void typedLinesShowTheResultInTheTitle_data();
  void typedLinesShowTheResultInTheTitle();
  void errorUnderlinesOnlyItsOwnSpan();
  void fontSizeChangeLaysOutEveryCalcAgain();
  void activeCalcIsHighlightedAboveItsText();
  void longStatusMessageIsElidedWithTooltip();
};

void TestCalcE2e::typedLinesShowTheResultInTheTitle_data() {
  QTest::addColumn<QString>("lines");
  QTest::addColumn<QString>("title");
  QTest::newRow("line breaks add") << "100\n200" << "300";
  QTest::newRow("an expression over two lines") << "2*3\n4" << "10";
  QTest::newRow("percent of the amount before it") << "100+10%" << "110";
  QTest::newRow("thousands grouped") << "1000\n550.5" << "1,550.5";
  QTest::newRow("brackets imply a product") << "2(3+4)" << "14";
}

void TestCalcE2e::typedLinesShowTheResultInTheTitle() {
  QFETCH(QString, lines);
  QFETCH(QString, title);
  E2E_START(app);
  TypeLines(lines);
  QVERIFY2(app.WaitTitle(title), qPrintable("title: " + app.Title()));
}

// The error of the second line is underlined there, and nowhere on the first line (not under
// its grey "+" either); horizontally it covers the "/" only.
void TestCalcE2e::errorUnderlinesOnlyItsOwnSpan() {
  E2E_START(app);
  // A result first, so that "Ventrel" afterwards says the error arrived.
  Type("100$");
  QVERIFY(WaitFor([&] { return app.Title() != "Ventrel"; }));
  TypeLines("\n5/0");
  QVERIFY2(app.WaitTitle("Ventrel"), qPrintable(app.Title()));

  // The text passes through other errors on its way ("100$+5" mixes money and a number), so
  // the check is polled; a wrong underline stays wrong.
  QString why;
  auto underlinedRight = [&] {
    const QImage shot = GrabSettled(app.Geometry());
    const QPair<int, int> calc = HighlightedRows(shot, shot.width() - Px(30));
    if (calc.second - calc.first < Px(20)) {
      why = "the active Calc was not found by its highlight";
      return false;
    }
    const QImage calcImage = shot.copy(0, calc.first, shot.width(), calc.second - calc.first + 1);
    const QList<QPair<int, int>> red = Bands(RowsWith(calcImage, IsRed), Px(3));
    // Two lines of equal height: the underline belongs to the lower half, and only there.
    if (red.size() != 1 || red.first().first < calcImage.height() / 2) {
      why = QString("%1 underlined band(s) in a Calc %2 rows high, the first at row %3")
                .arg(red.size())
                .arg(calcImage.height())
                .arg(red.isEmpty() ? -1 : red.first().first);
      return false;
    }
    // "5/0" is three characters; the underline of the middle one is well under half their width.
    const QImage line2 = calcImage.copy(0, calcImage.height() / 2, calcImage.width(), calcImage.height() / 2);
    const auto text = ColumnSpan(line2, [](QRgb c) { return qGray(c) < 90; });
    const auto underline = ColumnSpan(line2, IsRed);
    why = QString("underline at columns %1..%2, text at %3..%4")
              .arg(underline.first)
              .arg(underline.second)
              .arg(text.first)
              .arg(text.second);
    return underline.second - underline.first < (text.second - text.first) / 2 &&
           underline.first > text.first && underline.second < text.second;
  };
  QVERIFY2(WaitFor(underlinedRight), qPrintable(why));
}

// Eleven one-line Calcs in a 700 x 600 window: after Font Size 24, and again after 10, every
// separator stands the same distance below the previous one, none is missing, and the error
// underline of the sixth Calc is still drawn. At 24 the scroll bar appears during the apply.
void TestCalcE2e::fontSizeChangeLaysOutEveryCalcAgain() {
  E2E_START(app);
  Xdo({"windowsize", app.Main(), QString::number(Px(700)), QString::number(Px(600))});
  QVERIFY(WaitFor([&] { return app.Geometry().size() == QSize(Px(700), Px(600)); }));
  for (int i = 1; i <= 11; ++i) {
    if (i > 1) Keys({"ctrl+Return"});
    Type(i == 6 ? QStringLiteral("5/0") : QString::number(i));
  }
  QVERIFY2(app.WaitTitle("11"), qPrintable(app.Title()));

  Keys({"F9"});
  QString options;
  QVERIFY(WaitFor([&] { return !(options = app.WindowNamed("Options")).isEmpty(); }));
  // Out of the way of the main window, and kept open so the font list keeps the focus.
  const QRect main = app.Geometry();
  Xdo({"windowmove", options, QString::number(main.right() + Px(40)), "0"});
  QTest::qWait(300);

  // The spacing of the separators when there are `atLeast` to `atMost` of them, evenly
  // spaced, with the sixth Calc's underline among them; otherwise -1 and why in `why`.
  QString why;
  auto evenSpacing = [&](int atLeast, int atMost) -> int {
    const QImage shot = GrabSettled(app.Geometry());
    const QList<QPair<int, int>> rows = Bands(DashedRows(shot), 1);
    QString at;
    for (const auto& r : rows) at += QString(" %1").arg(r.first);
    shot.save(QDir::tempPath() + "/e2e-separators.png");
    if (rows.size() < atLeast || rows.size() > atMost) {
      why = QString("%1 separators, at%2").arg(rows.size()).arg(at);
      return -1;
    }
    const int spacing = rows[1].first - rows[0].first;
    for (int i = 2; i < rows.size(); ++i)
      if (std::abs(rows[i].first - rows[i - 1].first - spacing) > 1) {
        why = "uneven separators, at" + at;
        return -1;
      }
    const QImage between =
        shot.copy(0, rows.first().first, shot.width(), rows.last().first - rows.first().first);
    if (RowsWith(between, IsRed).isEmpty()) {
      why = "the sixth Calc's error underline is not drawn";
      return -1;
    }
    return spacing;
  };
  // The apply runs once the key arrives; a stale layout stays stale, so waiting cannot hide it.
  int at18 = -1, at24 = -1, at10 = -1;
  QVERIFY2(WaitFor([&] { return (at18 = evenSpacing(11, 11)) > 0; }), qPrintable("at 18: " + why));
  Keys({"Tab", "End"});  // the dialog opens on its tab bar; Tab reaches Font Size
  QVERIFY2(WaitFor([&] { return (at24 = evenSpacing(8, 11)) > at18; }),
           qPrintable("at 24 (chosen with Tab, End from the dialog's tab bar): " + why));
  Keys({"Home"});
  QVERIFY2(WaitFor([&] { return (at10 = evenSpacing(11, 11)) > 0 && at10 < at18; }),
           qPrintable("back at 10: " + why));
  Keys({"Escape"});
}

// Two Calcs, the second active: its highlight starts right under the first Calc's separator,
// so the 4-pixel strip above its text is highlighted too.
void TestCalcE2e::activeCalcIsHighlightedAboveItsText() {
  E2E_START(app);
  Type("1");
  Keys({"ctrl+Return"});
  Type("2");
  QVERIFY(app.WaitTitle("2"));
  const QImage shot = GrabSettled(app.Geometry());
  const QList<QPair<int, int>> separators = Bands(DashedRows(shot), 1);
  QCOMPARE(separators.size(), 2);
  const int x = shot.width() - Px(30);
  const QPair<int, int> active = HighlightedRows(shot, x);
  QVERIFY2(active.first > separators[0].second && active.second < separators[1].first,
           "the highlight is not the second Calc's");
  // (At a scale of 2 a dash may cover only the upper of its two device rows.)
  QVERIFY2(active.first - separators[0].second <= Px(1),
           qPrintable(QString("highlight starts %1 rows below the separator; the strip above the text is %2")
                          .arg(active.first - separators[0].second - 1)
                          .arg(QColor(shot.pixel(x, separators[0].second + 1)).name())));
  // The separator under the active Calc stays unhighlighted.
  QVERIFY(!Near(shot.pixel(x, separators[1].first - 1), ActiveCalc));
}

// At the opening width a long error message does not fit its status field: it ends in "…",
// and hovering it shows the whole message as a tooltip.
void TestCalcE2e::longStatusMessageIsElidedWithTooltip() {
  E2E_START(app);
  Type("1");
  QVERIFY(app.WaitTitle("1"));
  Type(" 2");  // "Missing operator between values"
  QVERIFY(app.WaitTitle("Ventrel"));
  const QRect window = app.Geometry();
  const int statusHeight = Px(24);
  const QRect statusArea(window.left(), window.bottom() - statusHeight, window.width(), statusHeight);
  const QImage status = GrabSettled(statusArea);
  status.save(QDir::tempPath() + "/e2e-status.png");
  const QList<int> redRows = RowsWith(status, IsReddish);
  QVERIFY2(!redRows.isEmpty(), "no red message in the status bar");
  // The message is the rightmost red text; the icons further left have red in them too.
  QPair<int, int> span = ColumnSpan(status, IsReddish);
  for (int x = span.second, gap = 0; x >= 0 && gap <= Px(10); --x) {
    bool any = false;
    for (int y = 0; y < status.height() && !any; ++y) any = IsReddish(status.pixel(x, y));
    gap = any ? 0 : gap + 1;
    if (any) span.first = x;
  }

  QVERIFY2(EndsWithEllipsis(status, IsReddish), "the message does not end in an ellipsis");

  // The tooltip is a window of its own that shows the whole message, so it is wider than
  // the cut text.
  const QStringList before = VisibleWindows(app.Pid());
  MouseMove(statusArea.topLeft() +
            QPoint((span.first + span.second) / 2, (redRows.first() + redRows.last()) / 2));
  const bool tip = WaitFor(
      [&] {
        for (const QString& w : VisibleWindows(app.Pid()))
          if (!before.contains(w) && Geometry(w).width() > span.second - span.first) return true;
        return false;
      },
      10000);
  QVERIFY2(tip, "no tooltip with the whole message over the status field");
}

E2E_MAIN(TestCalcE2e)

#include "tst_e2e_calc.moc"
