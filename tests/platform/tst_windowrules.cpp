// The window-system rules that are plain arithmetic on rectangles.
#include <QtTest>

#include "platform/WindowRules.h"

class TestWindowRules : public QObject {
  Q_OBJECT

 private slots:
  void windowIsMovedOrShrunkOnlyToBeWhollyVisible_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect Big(0, 0, 1280, 900), Small(0, 0, 640, 450);
    // The frame lies inside the available area, so it is returned unchanged.
    QTest::newRow("fits: kept") << QRect(439, 165, 380, 420) << Big << QRect(439, 165, 380, 420);
    // The right edge 819 and the bottom 585 exceed 640 by 450. The frame moves to x = 640 − 380 =
    // 260 and y = 450 − 420 = 30, keeping its size.
    QTest::newRow("sticks out: moved") << QRect(439, 165, 380, 420) << Small << QRect(260, 30, 380, 420);
    // A height of 500 cannot fit in 450, so the frame is cut to 450 and placed at the top.
    QTest::newRow("too tall: moved and shrunk")
        << QRect(439, 165, 380, 500) << Small << QRect(260, 0, 380, 450);
    // x = 439 lies left of the screen starting at 1280, so only x moves. The width and y already
    // fit.
    QTest::newRow("second screen") << QRect(439, 165, 380, 420) << QRect(1280, 0, 1280, 900)
                                   << QRect(1280, 165, 380, 420);
  }
  void windowIsMovedOrShrunkOnlyToBeWhollyVisible() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(FitOnScreen(frame, available), fitted);
  }

  // A keypad of 340 x 64 whose strip is its top 13 rows, on a screen of 1600 x 1000.
  void stripStaysInReach_data() {
    QTest::addColumn<QPoint>("asked");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on the screen: kept") << QPoint(400, 300) << QPoint(400, 300);
    // The pad's lower part hangs off the screen, but its strip (960 to 973) is still on it.
    QTest::newRow("pad below the bottom: kept") << QPoint(400, 960) << QPoint(400, 960);
    // The strip would end at 995 + 13 = 1008, so y becomes 1000 − 13 = 987.
    QTest::newRow("strip past the bottom") << QPoint(400, 995) << QPoint(400, 987);
    QTest::newRow("above the top") << QPoint(400, -20) << QPoint(400, 0);
    QTest::newRow("less than half past the left: kept") << QPoint(-150, 300) << QPoint(-150, 300);
    // Past the left edge, x is limited to −170, half of the 340 width, so half the strip stays
    // visible.
    QTest::newRow("more than half past the left") << QPoint(-300, 300) << QPoint(-170, 300);
    // Likewise 1600 − 170 = 1430 on the right.
    QTest::newRow("more than half past the right") << QPoint(1500, 300) << QPoint(1430, 300);
    // Both limits apply at once: x = 1430 and y = 987.
    QTest::newRow("the corner") << QPoint(1900, 1200) << QPoint(1430, 987);
  }
  void stripStaysInReach() {
    QFETCH(QPoint, asked);
    QFETCH(QPoint, placed);
    const QRect Screen(0, 0, 1600, 1000);
    QCOMPARE(KeepHandleOnScreen(QRect(asked, QSize(340, 64)), QRect(0, 0, 340, 13), Screen), placed);
  }
};

QTEST_APPLESS_MAIN(TestWindowRules)

#include "tst_windowrules.moc"
